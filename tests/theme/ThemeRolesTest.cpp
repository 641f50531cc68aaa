/*
 * Pins the theme's colour roles for both variants against a table of hex values, and checks the
 * HSL conversion at its edge cases. It also checks that the font roles and text styles resolve to
 * the packed families at the expected pixel sizes and weights. QFontInfo reports the font actually
 * matched, so these checks fail if a packed font did not load and a fallback stood in.
 */
#include "Theme.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

struct RoleCase
{
    Theme::Role role;
    const char *dark;
    const char *light;
};

TEST(ThemeRoles, BothVariantsGiveTheTableColours)
{
    // The bar, its ink and brandShade keep one colour in both variants; every other role listed
    // differs between them.
    const RoleCase cases[] = {
        {Theme::Role::accent, "#8474f1", "#6854e8"},       {Theme::Role::background, "#090e1a", "#f8fafc"},
        {Theme::Role::bar, "#0f1729", "#0f1729"},          {Theme::Role::barInk, "#f8fafc", "#f8fafc"},
        {Theme::Role::surface, "#0c1322", "#ffffff"},      {Theme::Role::ink, "#f8fafc", "#020817"},
        {Theme::Role::muted, "#94a3b8", "#64748b"},        {Theme::Role::border, "#1d283a", "#e2e8f0"},
        {Theme::Role::mutedBackground, "#1d283a", "#f1f5f9"}, {Theme::Role::brandShade, "#181434", "#181434"},
    };
    for (const RoleCase &c : cases) {
        EXPECT_EQ(Theme::role(c.role, true).name(), QLatin1String(c.dark)) << int(c.role);
        EXPECT_EQ(Theme::role(c.role, false).name(), QLatin1String(c.light)) << int(c.role);
    }
    // The roles the views draw are the light ones.
    EXPECT_EQ(Theme::accent().name(), "#6854e8");
    EXPECT_EQ(Theme::surface(), QColor(Qt::white));
}

TEST(ThemeRoles, HslEdgeCases)
{
    // Grey needs no special case; 0 and 360 degrees are the same hue.
    EXPECT_EQ(Theme::hslColor(123, 0, 50).name(), "#808080");
    EXPECT_EQ(Theme::hslColor(0, 100, 50).name(), "#ff0000");
    EXPECT_EQ(Theme::hslColor(360, 100, 50).name(), "#ff0000");
    // Lightness below 50 darkens a fully saturated hue toward black and above 50 lightens it
    // toward white, as the green at 25 and the blue at 75 show.
    EXPECT_EQ(Theme::hslColor(120, 100, 25).name(), "#008000");
    EXPECT_EQ(Theme::hslColor(240, 100, 75).name(), "#8080ff");
    EXPECT_EQ(Theme::hslColor(0, 0, 100), QColor(Qt::white));
    // Colours built from HSL are fully opaque.
    EXPECT_EQ(Theme::hslColor(10, 20, 30).alphaF(), 1.0f);
}

TEST(ThemeFonts, RolesResolveToThePackedFamilies)
{
    EXPECT_EQ(QFontInfo(Theme::bodyFont()).family(), "Inter");
    EXPECT_EQ(QFontInfo(Theme::smallFont()).family(), "Inter");
    EXPECT_EQ(QFontInfo(Theme::interFont(12, QFont::DemiBold)).family(), "Inter");
    EXPECT_EQ(QFontInfo(Theme::displayFont(26)).family(), "Fraunces");
    // pixelSize is read from the requested QFont, while family and weight come from the matched
    // font through QFontInfo.
    EXPECT_EQ(Theme::bodyFont().pixelSize(), 13);
    EXPECT_EQ(Theme::smallFont().pixelSize(), 11);
    EXPECT_EQ(QFontInfo(Theme::interFont(12, QFont::Medium)).weight(), int(QFont::Medium));
    // The display family comes out DemiBold even at a small size.
    EXPECT_EQ(QFontInfo(Theme::displayFont(15)).weight(), int(QFont::DemiBold));
}

TEST(ThemeFonts, TextStylesHaveTheDesignsSizesAndWeights)
{
    using Theme::TextStyle;
    const struct
    {
        TextStyle style;
        int pixels;
        QFont::Weight weight;
    } styles[] = {
        {TextStyle::largeTitle, 26, QFont::Normal}, {TextStyle::title1, 22, QFont::Normal},
        {TextStyle::title2, 17, QFont::Normal},     {TextStyle::title3, 15, QFont::Normal},
        {TextStyle::headline, 13, QFont::Bold},     {TextStyle::body, 13, QFont::Normal},
        {TextStyle::callout, 12, QFont::Normal},    {TextStyle::subheadline, 11, QFont::Normal},
        {TextStyle::footnote, 10, QFont::Normal},   {TextStyle::caption, 10, QFont::Normal},
        {TextStyle::caption2, 10, QFont::Medium},
    };
    for (const auto &s : styles) {
        const QFontInfo font(Theme::textStyle(s.style));
        EXPECT_EQ(font.family(), "Inter") << int(s.style);
        EXPECT_EQ(font.pixelSize(), s.pixels) << int(s.style);
        EXPECT_EQ(font.weight(), int(s.weight)) << int(s.style);
    }
}

TEST(ThemeFonts, TheBodyFontAskedForEarlyIsTheBodyFont)
{
    // bodyFontRequest must compare equal to bodyFont and must also resolve to the packed family.
    const QFont early = Theme::bodyFontRequest();
    EXPECT_EQ(early, Theme::bodyFont());
    EXPECT_EQ(QFontInfo(early).family(), "Inter");
}

} // namespace
