/*
 * Checks the small theme pieces that turn data into text and colour: tag palette picking, tag
 * chips with an optional remove button, group headings, due chips, one-line meta bits and the
 * hour-based greeting. Each piece is built directly and read through its text, colours or size
 * hints; a click is used only where a callback must fire.
 */
#include "DueChip.h"
#include "Greeting.h"
#include "HandButton.h"
#include "MetaBit.h"
#include "SystemColor.h"
#include "TagChip.h"
#include "TagColor.h"
#include "TagGroupHeading.h"
#include "Theme.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(TagColor, SumsUnicodeScalarsModuloEight)
{
    // Each index is the sum of code points modulo 8: "eng" gives 101 + 110 + 103 = 314 and 314 mod
    // 8 = 2, while the hash in "#eng" adds 35 to make 349, which gives 5.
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
        // The colour lookup must agree with indexing the eight-entry palette by the same number.
        EXPECT_EQ(TagColor::tagColor(tag), TagColor::tagPalette().at(index));
    }
    ASSERT_EQ(TagColor::tagPalette().size(), 8);
    EXPECT_EQ(TagColor::tagPalette().at(6), QColor::fromRgbF(0.98f, 0.45f, 0.09f));
}

TEST(TagChip, ShowsHashAndTagAndARemoveButtonOnlyWithAnAction)
{
    TagChip plain(QStringLiteral("eng"));
    EXPECT_EQ(plain.text(), "#eng");
    EXPECT_EQ(plain.removeButton(), nullptr);

    int removed = 0;
    // The tag is kept verbatim after the hash, markup characters included; passing a callback is
    // what adds the remove button and makes the chip wider.
    TagChip removable(QStringLiteral("<b>ops</b>"), [&] { ++removed; });
    EXPECT_EQ(removable.text(), "#<b>ops</b>");
    removable.resize(removable.sizeHint());
    removable.show();
    ASSERT_NE(removable.removeButton(), nullptr);
    EXPECT_GT(removable.sizeHint().width(), plain.sizeHint().width());
    QTest::mouseClick(removable.removeButton(), Qt::LeftButton);
    EXPECT_EQ(removed, 1);
}

TEST(TagGroupHeading, NamesTheTagOrNoTag)
{
    EXPECT_EQ(TagGroupHeading(QStringLiteral("eng"), 3).title(), "#eng");
    const TagGroupHeading none(std::nullopt, 0);
    EXPECT_EQ(none.title(), "No tag");
    EXPECT_EQ(none.count(), 0);
}

TEST(DueChip, LabelsTheDayAndTurnsRedWhenOverdue)
{
    const DueChip today(QStringLiteral("2026-03-10"), false);
    EXPECT_EQ(today.label(), "Today");
    EXPECT_EQ(today.textColor(), Theme::muted());
    EXPECT_EQ(today.outlineColor(), Theme::border());
    EXPECT_EQ(DueChip(QStringLiteral("2026-03-11"), false).label(), "Tomorrow");
    // A string that is not a date comes back unchanged as the label.
    EXPECT_EQ(DueChip(QStringLiteral("someday"), false).label(), "someday");

    const DueChip late(QStringLiteral("2026-03-09"), true);
    EXPECT_EQ(late.textColor(), SystemColor::red());
    EXPECT_EQ(late.outlineColor().rgb(), SystemColor::red().rgb());
    // Overdue keeps red's RGB for the outline but draws it at about 40 % alpha.
    EXPECT_NEAR(late.outlineColor().alphaF(), 0.4, 0.01);
}

TEST(MetaBit, KeepsLongTextToOneLine)
{
    MetaBit bit(QStringLiteral("target"), QStringLiteral("A very long key result label that goes on"), Theme::muted());
    const int ideal = bit.sizeHint().width();
    EXPECT_EQ(bit.sizeHint().height(), QFontMetrics(Theme::interFont(11)).height());
    // At half its ideal width the bit keeps one line's height, and its minimum width lets it
    // shrink below the ideal.
    bit.resize(ideal / 2, bit.sizeHint().height());
    EXPECT_EQ(bit.height(), bit.sizeHint().height());
    EXPECT_LT(bit.minimumSizeHint().width(), ideal);
}

TEST(Greeting, FollowsTheHour)
{
    const std::pair<QTime, const char *> cases[] = {
        {QTime(4, 59), "Still up"},  {QTime(5, 0), "Good morning"}, {QTime(11, 59), "Good morning"},
        {QTime(12, 0), "Afternoon"}, {QTime(16, 59), "Afternoon"},  {QTime(17, 0), "Evening"},
        {QTime(21, 59), "Evening"},  {QTime(22, 0), "Still up"},    {QTime(0, 0), "Still up"},
    };
    // Boundaries: 5:00 to 11:59 is morning, 12:00 to 16:59 afternoon, 17:00 to 21:59 evening, and
    // 22:00 through 4:59 "Still up".
    for (const auto &[time, expected] : cases)
        EXPECT_EQ(Greeting::greeting(std::nullopt, QDateTime(QDate(2026, 3, 10), time)), expected)
            << time.toString().toStdString();
    const QDateTime nine(QDate(2026, 3, 10), QTime(9, 0));
    EXPECT_EQ(Greeting::greeting(QStringLiteral("Ada"), nine), "Good morning, Ada");
    // An empty name is treated like no name, so no comma is added.
    EXPECT_EQ(Greeting::greeting(QString(), nine), "Good morning");
}

} // namespace
