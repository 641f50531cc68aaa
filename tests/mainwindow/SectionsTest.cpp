// The sections of each list view and of a search, for a pinned day and clock:
// which sections exist, in which order, with which ids, and the order in which
// their rows are drawn and walked.
#include "WindowFixtures.h"

#include "Clock.h"
#include "DateISO.h"
#include "Icons.h"
#include "SectionStyle.h"
#include "SystemColor.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using View = MainWindow::ListView;

// Pins the locale for each test and resets both the locale and the clock afterwards, so one test's
// day, month names or pinned time never leak into the next.
class Sections : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override
    {
        Clock::reset();
        QLocale::setDefault(QLocale::c());
    }
    // Pins the app clock to a local day, at 10:00 unless a time is given.
    static void setNow(int y, int m, int d, QTime time = QTime(10, 0)) { Clock::set(QDateTime(QDate(y, m, d), time)); }
};

// Builds an instant from a UTC wall time, whatever the local zone, so the completed-days test can
// place tasks on either side of local midnight.
qint64 utcMillis(int y, int m, int d, int hour, int minute)
{
    return QDateTime(QDate(y, m, d), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

TEST_F(Sections, DateViewWeeksEndOnSunday)
{
    // Tasks with a due day, a listed day (.today), both, or only a listed day. Within each section
    // rows keep this input order, as in nextWeek: mon16 sun22 tue17.
    const QList<MTask> open = openTasks({
        {.id = "late", .due = day("2026-03-14")},
        {.id = "lateButListed", .due = day("2026-03-14"), .today = day("2026-03-15")},
        {.id = "listedDueLater", .due = day("2026-04-20"), .today = day("2026-03-15")},
        {.id = "sun15", .due = day("2026-03-15")},
        {.id = "mon16", .due = day("2026-03-16")},
        {.id = "sun22", .due = day("2026-03-22")},
        {.id = "tue17", .due = day("2026-03-17")},
        {.id = "mon23", .due = day("2026-03-23")},
        {.id = "sun29", .due = day("2026-03-29")},
        {.id = "mon30", .due = day("2026-03-30")},
        {.id = "oldList", .today = day("2026-03-13")},
    });
    struct Case
    {
        QDate now;
        QStringList expected;
    } cases[] = {
        // A Sunday: the next day already belongs to next week, so there is no "This week".
        {QDate(2026, 3, 15),
         {"overdue: late lateButListed", "today: listedDueLater sun15", "nextWeek: mon16 sun22 tue17",
          "later: mon23 sun29 mon30", "noDate: oldList"}},
        // A Monday: Tuesday to Sunday are this week, the following Monday next week.
        {QDate(2026, 3, 16),
         {"overdue: late lateButListed sun15", "today: mon16", "thisWeek: sun22 tue17", "nextWeek: mon23 sun29",
          "later: listedDueLater mon30", "noDate: oldList"}},
    };
    // On the Sunday, lateButListed stays overdue although it is listed for that day, and
    // listedDueLater is in today. On the Monday its listed day has passed, so it goes by its April
    // due day and lands in later, while sun15 turns overdue. oldList, listed on a past day with no
    // due day, stays in noDate both times.
    for (const Case &c : cases) {
        Clock::set(QDateTime(c.now, QTime(10, 0)));
        const auto sections = MainWindow::sections(open, {}, View::dates, {}, DateISO::today());
        EXPECT_EQ(outline(sections), c.expected) << c.now.toString(Qt::ISODate).toStdString();
        // Every date section groups its rows by tag and stands for no single tag.
        for (const MainWindow::Section &section : sections) {
            EXPECT_TRUE(section.groupByTag) << section.id.toStdString();
            EXPECT_FALSE(section.tag) << section.id.toStdString();
        }
    }
}

TEST_F(Sections, DateSectionsCarryTheirLabelsAndLooks)
{
    setNow(2026, 3, 11);
    const auto sections = MainWindow::dateSections(openTasks({{.id = "a", .due = day("2026-03-01")},
                                                              {.id = "b", .due = day("2026-03-11")},
                                                              {.id = "c"}}),
                                                   DateISO::today());
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].label, "Overdue");
    EXPECT_EQ(sections[0].style.icon, "alarm");
    EXPECT_EQ(sections[0].style.labelTint, SystemColor::red()) << "only the overdue label is tinted";
    EXPECT_EQ(sections[1].label, "Today");
    EXPECT_EQ(sections[1].style.icon, "sunrise");
    EXPECT_EQ(sections[1].style.labelTint, std::nullopt);
    EXPECT_EQ(sections[2].label, "No date");
    EXPECT_EQ(sections[2].style.hue, SystemColor::gray());
}

TEST_F(Sections, ADayTakenYesterdayStillDecidesOverdueAndToday)
{
    // The clock is on Wednesday; the day the view was given is Tuesday.
    setNow(2026, 3, 11);
    const QList<MTask> open = openTasks({
        {.id = "dueTuesday", .due = day("2026-03-10")},
        {.id = "dueWednesday", .due = day("2026-03-11")},
        {.id = "dueMonday", .due = day("2026-03-09")},
    });
    // Given the 10th, dueTuesday is today and dueWednesday this week. Given the clock's own day,
    // the 11th, dueTuesday turns overdue and dueWednesday is today.
    EXPECT_EQ(outline(MainWindow::sections(open, {}, View::dates, {}, QStringLiteral("2026-03-10"))),
              (QStringList{"overdue: dueMonday", "today: dueTuesday", "thisWeek: dueWednesday"}));
    EXPECT_EQ(outline(MainWindow::sections(open, {}, View::dates, {}, DateISO::today())),
              (QStringList{"overdue: dueTuesday dueMonday", "today: dueWednesday"}));
}

TEST_F(Sections, DateSectionRowsAreDrawnAndWalkedByFirstTag)
{
    setNow(2026, 3, 11);
    const QList<MTask> open = openTasks({
        {.id = "t1", .due = day("2026-03-11"), .tags = {"eng", "design"}},
        {.id = "t2", .due = day("2026-03-11")},
        {.id = "t3", .due = day("2026-03-11"), .tags = {"design"}},
        {.id = "t4", .due = day("2026-03-11"), .tags = {"eng"}},
        {.id = "n1"},
    });
    const auto sections = MainWindow::dateSections(open, DateISO::today());
    ASSERT_EQ(sections.size(), 2);
    // The section itself keeps input order; only the grouping reorders it.
    EXPECT_EQ(MainWindow::taskIds(sections[0].items), (QStringList{"t1", "t2", "t3", "t4"}));
    // Each task joins the group of its first tag, so t1 goes under eng, not design. Groups sort by
    // tag, with the untagged group last.
    const auto groups = MainWindow::groupByTag(sections[0].items);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].tag, "design");
    EXPECT_EQ(groups[1].tag, "eng");
    EXPECT_EQ(groups[2].tag, std::nullopt);
    // The walk follows the drawn groups: design (t3), eng (t1 t4), untagged (t2), then the next
    // section (n1).
    EXPECT_EQ(MainWindow::visibleTaskIds(sections), (QStringList{"t3", "t1", "t4", "t2", "n1"}));
    // A section whose tasks have no tag at all is one untagged group.
    const auto single = MainWindow::groupByTag(sections[1].items);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].key, MainWindow::untaggedId);
    // Collapsed sections drop out of the walk, whatever else they hold.
    EXPECT_EQ(MainWindow::visibleTaskIds(MainWindow::visibleSections(sections, {QStringLiteral("today")})),
              QStringList{"n1"});
}

TEST_F(Sections, TagViewSortsByCodePointsOfComposedText)
{
    const QString decomposedE = QStringLiteral("e\u0301");
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // Task 5 appears only under b, its first tag, and tasks 1 and 10 share tag_f in input order.
    const QList<MTask> open = openTasks({
        {.id = "1", .tags = {"f"}},
        {.id = "2", .tags = {decomposedE}},
        {.id = "3", .tags = {emoji}},
        {.id = "4", .tags = {QStringLiteral("\uFF21")}}, // fullwidth A, after every surrogate in UTF-16
        {.id = "5", .tags = {"b", "a"}},
        {.id = "6"},
        {.id = "7", .tags = {"Z"}},
        {.id = "8", .tags = {QStringLiteral("日本")}},
        {.id = "9", .tags = {QStringLiteral("ω")}},
        {.id = "10", .tags = {"f"}},
    });
    const auto sections = MainWindow::sections(open, {}, View::tags, {}, DateISO::today());
    // Sorting is by code point after composing. e plus U+0301 composes to U+00E9, so it follows f
    // (U+0066), though a bare e would precede it. U+FF21 sorts before U+1F600, which as UTF-16
    // units (lead surrogate 0xD83D) would come first. Uppercase Z (U+005A) leads, and the untagged
    // section comes last.
    EXPECT_EQ(outline(sections), (QStringList{"tag_Z: 7", "tag_b: 5", "tag_f: 1 10", "tag_" + decomposedE + ": 2",
                                              QStringLiteral("tag_ω: 9"), QStringLiteral("tag_日本: 8"),
                                              QStringLiteral("tag_\uFF21: 4"), "tag_" + emoji + ": 3",
                                              "untagged: 6"}));
    EXPECT_EQ(sections[1].label, "#b");
    EXPECT_EQ(sections[1].tag, "b");
    EXPECT_EQ(sections[1].style.icon, "number");
    EXPECT_FALSE(sections[1].groupByTag);
    EXPECT_EQ(sections.last().label, "No tag");
    EXPECT_EQ(sections.last().tag, std::nullopt);
}

TEST_F(Sections, AMembersTagNeverTakesAReservedId)
{
    const QList<MTask> open = openTasks({
        {.id = "none", .tags = {"_none"}},
        {.id = "untaggedWord", .tags = {"untagged"}},
        {.id = "underscored", .tags = {"__untagged"}},
        {.id = "bare"},
    });
    const auto sections = MainWindow::tagSections(open);
    // Tag ids are the tag after a tag_ prefix, so even the tag untagged becomes tag_untagged and
    // cannot meet the reserved untagged id. The sort puts underscore (0x5F) before n and u.
    EXPECT_EQ(outline(sections), (QStringList{"tag___untagged: underscored", "tag__none: none",
                                              "tag_untagged: untaggedWord", "untagged: bare"}));
    // Collapsing the untagged section leaves every tag section open.
    EXPECT_EQ(outline(MainWindow::visibleSections(sections, {MainWindow::untaggedId})),
              (QStringList{"tag___untagged: underscored", "tag__none: none", "tag_untagged: untaggedWord"}));

    QStringList keys;
    for (const MainWindow::TagGroup &group : MainWindow::groupByTag(open))
        keys.append(group.key);
    // groupByTag builds its keys the same way as the tag sections build their ids.
    EXPECT_EQ(keys, (QStringList{"tag___untagged", "tag__none", "tag_untagged", "untagged"}));

    // No id of one view is the id of another view's section.
    setNow(2026, 3, 11);
    QSet<QString> ids;
    qsizetype count = 0;
    // One open list and one task finished now go through each view. Counting sections apart from
    // the set catches any id shared between views.
    for (View view : {View::dates, View::tags, View::completed}) {
        const QList<MTask> done = doneTasks({{.id = "d", .doneAt = Clock::nowMillis()}});
        for (const auto &section : MainWindow::sections(open, done, view, {}, DateISO::today())) {
            ids.insert(section.id);
            ++count;
        }
    }
    EXPECT_EQ(ids.size(), count);
}

TEST_F(Sections, CompletedDaysAreLocalDaysWestOfUtc)
{
    // New York is four hours behind UTC in March 2026.
    setNow(2026, 3, 11, QTime(10, 0));
    const QList<MTask> done = doneTasks({
        {.id = "lateEvening", .doneAt = utcMillis(2026, 3, 11, 3, 30)},
        {.id = "pastMidnight", .doneAt = utcMillis(2026, 3, 11, 4, 30)},
        {.id = "afternoon", .doneAt = utcMillis(2026, 3, 10, 20, 0)},
        {.id = "undated"},
    });
    const auto sections = MainWindow::sections({}, done, View::completed, {}, DateISO::today());
    // At 10:00 local the 11th is today. 03:30 UTC on the 11th is 23:30 on the 10th in New York,
    // and 04:30 UTC is 00:30 on the 11th. Days run newest first, and a task with no finish time
    // falls on the local day of time zero, Dec 31 1969.
    EXPECT_EQ(outline(sections), (QStringList{"done_2026-03-11: pastMidnight", "done_2026-03-10: lateEvening afternoon",
                                              "done_1969-12-31: undated"}));
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].label, "Today");
    EXPECT_EQ(sections[1].label, "Mar 10");
    EXPECT_EQ(sections[2].label, "Dec 31");
    EXPECT_EQ(sections[0].style.icon, SectionStyle::completed().icon);
}

TEST_F(Sections, SearchMatchesTextNotesStoredTagsAndLinkLabels)
{
    setNow(2026, 3, 11);
    const QList<MTask> open = openTasks({
        {.id = "milk", .text = "buy milk"},
        {.id = "milkToday", .text = "Buy MILK today"},
        {.id = "notes", .text = "plan", .description = "call the Milkman"},
        {.id = "tagged", .text = "standup", .tags = {"eng"}},
        {.id = "linked", .text = "review", .linkLabel = QStringLiteral("Q2 Growth #eng")},
        {.id = "upperTag", .text = "notes", .tags = {"Eng"}},
        {.id = "umlaut", .text = QStringLiteral("Großer ÄRGER mit dem Drucker")},
        {.id = "accent", .text = QStringLiteral("CAFÉ MILK order")},
    });
    // "milk" is also in the finished list while it is being reopened.
    const QList<MTask> done = doneTasks({{.id = "run", .text = "milk run"}, {.id = "milk", .text = "buy milk"}});
    // Each query runs in both the dates and the completed view and must give the same single
    // Results section, or none.
    struct Case
    {
        QString query;
        QStringList expected;
    } cases[] = {
        {"Milk", {"results: milk milkToday notes accent run"}},
        {QStringLiteral("ÄRGER mit"), {"results: umlaut"}},
        {QStringLiteral("é m"), {"results: accent"}},
        {"milk ", {"results: milkToday accent run"}},
        {"#eng", {"results: linked"}},
        {"ENG", {"results: tagged linked"}}, // tags are compared as stored
        {"zzz", {}},
    };
    // Matching ignores case, also for É and Ä, and looks at text, description and link label. The
    // query is not trimmed: "milk " needs a following space, so buy milk (which ends there) and
    // the Milkman note drop out. #eng matches only the link label, since stored tags carry no #;
    // ENG finds tag eng but not Eng. Finished tasks follow the open ones.
    for (const Case &c : cases) {
        for (View view : {View::dates, View::completed}) {
            const auto sections = MainWindow::sections(open, done, view, c.query, DateISO::today());
            EXPECT_EQ(outline(sections), c.expected) << c.query.toStdString();
            if (!sections.isEmpty()) {
                EXPECT_EQ(sections[0].label, "Results");
                EXPECT_FALSE(sections[0].groupByTag);
            }
        }
    }
    // milk is in both lists; the result holds it once, taken from the open list.
    const auto results = MainWindow::searchSections(open, done, QStringLiteral("Milk"));
    ASSERT_EQ(results.size(), 1);
    ASSERT_EQ(results[0].items[0].id, "milk");
    EXPECT_FALSE(results[0].items[0].done) << "the open copy is the one listed";
}

TEST_F(Sections, OnlyBlanksOtherThanLineBreaksLeaveTheSearchOff)
{
    // Spaces, tabs and the no-break, em and ideographic spaces count as blank. A newline, U+2028
    // and the zero-width space U+200B each turn searching on.
    const struct
    {
        QString query;
        bool searching;
    } cases[] = {
        {"", false},
        {"   ", false},
        {"\t ", false},
        {QStringLiteral("\u00A0\u2003\u3000"), false},
        {" a ", true},
        {"\n", true},
        {QStringLiteral("\u2028"), true},
        {QStringLiteral("\u200B"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MainWindow::isSearching(c.query), c.searching) << c.query.toStdString();

    // A blank query leaves the view as it is: the tags view still gives its untagged section
    // rather than Results.
    setNow(2026, 3, 11);
    const QList<MTask> open = openTasks({{.id = "a"}});
    EXPECT_EQ(outline(MainWindow::sections(open, {}, View::tags, QStringLiteral("  \t"), DateISO::today())),
              QStringList{"untagged: a"});
}

TEST_F(Sections, EmptyListsGiveNoSections)
{
    setNow(2026, 3, 11);
    // With no open or finished tasks, every view gives an empty list rather than empty sections.
    for (View view : {View::dates, View::tags, View::completed})
        EXPECT_TRUE(MainWindow::sections({}, {}, view, {}, DateISO::today()).isEmpty());
}

TEST_F(Sections, EverySectionSymbolIsInTheIconTable)
{
    setNow(2026, 3, 11);
    // One task per date section. On Wednesday the 11th, the 13th falls this week, the 17th next
    // week and May later.
    const QList<MTask> open = openTasks({
        {.id = "o", .due = day("2026-03-01")},
        {.id = "t", .due = day("2026-03-11")},
        {.id = "w", .due = day("2026-03-13")},
        {.id = "n", .due = day("2026-03-17"), .tags = {"eng"}},
        {.id = "l", .due = day("2026-05-01")},
        {.id = "u"},
    });
    const QList<MTask> done = doneTasks({{.id = "d", .doneAt = Clock::nowMillis()}});
    QList<MainWindow::Section> all;
    for (View view : {View::dates, View::tags, View::completed})
        all += MainWindow::sections(open, done, view, {}, DateISO::today());
    all += MainWindow::sections(open, done, View::dates, QStringLiteral("task"), DateISO::today());
    // Six date sections, eng and untagged in the tags view, one finished day, and one Results
    // section for the search.
    ASSERT_EQ(all.size(), 6 + 2 + 1 + 1);
    for (const MainWindow::Section &section : all)
        EXPECT_TRUE(Icons::has(section.style.icon)) << section.id.toStdString() << " " << section.style.icon.toStdString();
}
