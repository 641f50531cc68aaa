#pragma once

#include <QColor>
#include <QString>

#include <optional>

// How a list section looks: the symbol at the head of its tab, the hue of the
// symbol and the tab's background, and an optional tint for its label (ink
// when absent).
struct SectionStyle
{
    QString icon;
    QColor hue;
    std::optional<QColor> labelTint;

    bool operator==(const SectionStyle &) const = default;

    // Completed days: "party.popper" in green.
    static const SectionStyle &completed();
    // Search results: "magnifyingglass" in gray.
    static const SectionStyle &search();
};
