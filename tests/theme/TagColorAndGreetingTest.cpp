/*
 * Checks two small helpers against tables of inputs and expected results. The tag colour picks one
 * of eight palette entries by the sum of a tag's Unicode scalars modulo eight. The greeting picks
 * a phrase from the hour and adds a name when one is given.
 */
#include "Greeting.h"
#include "TagColor.h"

#include <gtest/gtest.h>

namespace {

TEST(TagColor, SumsUnicodeScalarsModuloEight)
{
    // Worked sums: "eng" is 101 + 110 + 103 = 314, and 314 mod 8 = 2. The decomposed é is 101 +
    // 769 = 870, which gives 6. The rocket's scalar 0x1F680 is 128640, a multiple of eight, so it
    // gives 0.
    const std::pair<QString, int> cases[] = {
        {QString(), 0},
        {QStringLiteral("a"), 1},
        {QStringLiteral("eng"), 2},
        {QStringLiteral("Eng"), 2},
        {QStringLiteral("#eng"), 5},
        {QString(QChar(0x00E9)), 1},                                // é as one scalar, not its UTF-8 bytes
        {QStringLiteral("e") + QChar(0x0301), 6},                   // e + combining accent
        {QString::fromUcs4(std::u32string(1, U'\U0001F680').c_str()), 0}, // one scalar, two UTF-16 units
    };
    for (const auto &[tag, index] : cases) {
        EXPECT_EQ(TagColor::paletteIndex(tag), index) << tag.toStdString();
        EXPECT_EQ(TagColor::tagColor(tag), TagColor::tagPalette().at(index));
    }
    ASSERT_EQ(TagColor::tagPalette().size(), 8);
    EXPECT_EQ(TagColor::tagPalette().at(6), QColor::fromRgbF(0.98f, 0.45f, 0.09f));
}

TEST(Greeting, FollowsTheHour)
{
    // The boundaries fix four ranges: 5:00 to 11:59, 12:00 to 16:59, 17:00 to 21:59, and 22:00
    // wrapping through midnight to 4:59.
    const std::pair<QTime, const char *> cases[] = {
        {QTime(4, 59), "Still up"},  {QTime(5, 0), "Good morning"}, {QTime(11, 59), "Good morning"},
        {QTime(12, 0), "Afternoon"}, {QTime(16, 59), "Afternoon"},  {QTime(17, 0), "Evening"},
        {QTime(21, 59), "Evening"},  {QTime(22, 0), "Still up"},    {QTime(0, 0), "Still up"},
    };
    for (const auto &[time, expected] : cases)
        EXPECT_EQ(Greeting::greeting(std::nullopt, QDateTime(QDate(2026, 3, 10), time)), expected)
            << time.toString().toStdString();
    const QDateTime nine(QDate(2026, 3, 10), QTime(9, 0));
    EXPECT_EQ(Greeting::greeting(QStringLiteral("Ada"), nine), "Good morning, Ada");
    // An empty name counts as no name, so no comma is added.
    EXPECT_EQ(Greeting::greeting(QString(), nine), "Good morning");
}

} // namespace
