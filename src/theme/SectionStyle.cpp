/*
 * Each style is built once on first use and shared. It pairs a symbol name with a system colour
 * and leaves its last field empty.
 */
#include "SectionStyle.h"

#include "SystemColor.h"

const SectionStyle &SectionStyle::completed()
{
    static const SectionStyle style{QStringLiteral("party.popper"), SystemColor::green(), std::nullopt};
    return style;
}

const SectionStyle &SectionStyle::search()
{
    static const SectionStyle style{QStringLiteral("magnifyingglass"), SystemColor::gray(), std::nullopt};
    return style;
}
