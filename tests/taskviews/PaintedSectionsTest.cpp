// The parts around and inside the tasks as a painted list draws them: the
// sections' tabs (which toggle, their chevron and count), the card under a
// section's rows, the tag groups' headings and each row's check box, checked
// on the list's own pixels, its cursor and what its clicks run.
#include "FakeTaskActions.h"
#include "PictureChecks.h"

#include "ReduceMotion.h"
#include "SectionStyle.h"
#include "SystemColor.h"
#include "TagColor.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"
#include "TaskRowPainter.h"
#include "Theme.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

MTask task(const QString &id, const QString &text, bool done = false)
{
    MTask t;
    t.id = id;
    t.text = text;
    t.done = done;
    return t;
}

TaskItem tabItem(const QString &group, const QString &label, int count, bool toggles, bool collapsed = false,
                 const SectionStyle &style = SectionStyle::search())
{
    TaskItem item;
    item.kind = TaskItem::Kind::tab;
    item.key = QStringLiteral("tab:") + group;
    item.group = group;
    item.label = label;
    item.count = count;
    item.toggles = toggles;
    item.collapsed = collapsed;
    item.style = style;
    return item;
}

TaskItem headingItem(const QString &group, const std::optional<QString> &tag, int count)
{
    TaskItem item;
    item.kind = TaskItem::Kind::heading;
    item.key = QStringLiteral("heading:") + group + QLatin1Char(':') + tag.value_or(QStringLiteral("-"));
    item.group = group;
    item.tag = tag;
    item.count = count;
    return item;
}

TaskItem taskItem(const QString &group, const MTask *record)
{
    TaskItem item;
    item.key = record->id;
    item.group = group;
    item.task = record;
    return item;
}

// The overdue red the date view gives its first section.
const SectionStyle &overdue()
{
    static const SectionStyle style{QStringLiteral("alarm"), SystemColor::red(), SystemColor::red()};
    return style;
}

// A shown list, 480 pixels wide, of one section: "Overdue" (a tab that
// toggles), the "#eng" heading over an open task, the "No tag" heading over a
// done one; then a "Pinned" tab without a toggle, over nothing.
class PaintedSections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        records->append({task("a", QStringLiteral("Send the invoice")), task("b", QStringLiteral("Renew the domain"), true)});
        view.setItemModel(&model);
        view.onToggle = [this](const QString &group) { toggled << group; };
        view.onOpen = [](const MTask &) {};
        apply();
        view.resize(480, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The pointer below the rows: none is hovered.
        QTest::mouseMove(view.viewport(), QPoint(view.width() / 2, view.height() - 2));
    }

    // Each call a delivery: records of its own, as the stores give them.
    void apply(int overdueCount = 2, bool overdueCollapsed = false)
    {
        records = std::make_shared<QList<MTask>>(*records);
        QList<TaskItem> items{tabItem("overdue", QStringLiteral("Overdue"), overdueCount, true, overdueCollapsed, overdue())};
        if (!overdueCollapsed)
            items << headingItem("overdue", QStringLiteral("eng"), 1) << taskItem("overdue", &records->at(0))
                  << headingItem("overdue", std::nullopt, 1) << taskItem("overdue", &records->at(1));
        items << tabItem("pinned", QStringLiteral("Pinned"), 0, false);
        model.setItems(items, records);
    }

    QImage picture() const { return view.viewport()->grab().toImage(); }
    QRect tab(const QString &group) const { return view.tabRect(model.rowOf(QStringLiteral("tab:") + group)); }
    // The row's check box's centre in the viewport.
    QPoint boxCentre(const QString &key) const
    {
        const QRect row = view.itemRect(key);
        return row.topLeft() + view.taskPainter(key)->geometry(row.width()).check.center().toPoint();
    }

    std::shared_ptr<QList<MTask>> records = std::make_shared<QList<MTask>>();
    FakeTaskActions actions;
    TaskItemModel model;
    TaskItemView view{&actions};
    QStringList toggled;
};

// The bounds of what is drawn in `rect` apart from its most common colour.
QRect inkBounds(const QImage &image, const QRect &rect)
{
    const QColor under = PictureChecks::dominantColor(image, rect);
    QRect bounds;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (PictureChecks::contrast(image.pixelColor(x, y), under) > 1.5)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST_F(PaintedSections, OnlyATabThatTogglesShowsTheHandAndAChevronAndAClickTogglesItOnce)
{
    struct Case
    {
        const char *name;
        const char *group;
        Qt::CursorShape cursor;
        QStringList toggled;
    };
    const Case cases[] = {
        {"a section that collapses", "overdue", Qt::PointingHandCursor, {"overdue"}},
        {"a section that cannot collapse", "pinned", Qt::ArrowCursor, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toggled.clear();
        const QPoint point = tab(c.group).center();
        QTest::mouseMove(view.viewport(), point);
        EXPECT_EQ(view.viewport()->cursor().shape(), c.cursor);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(toggled, c.toggled);
    }
    // The chevron takes room only on a tab that toggles: the same label and
    // count drawn without it make a narrower tab.
    const int fixed = tab("pinned").width();
    model.setItems({tabItem("pinned", QStringLiteral("Pinned"), 0, true)}, records);
    EXPECT_GT(tab("pinned").width(), fixed);
}

TEST_F(PaintedSections, TheChevronPointsDownOnAnOpenSectionAndRightOnAClosedOne)
{
    // The chevron sits at the tab's trailing end, before its padding.
    const auto chevron = [&] {
        const QRect t = tab("overdue");
        return inkBounds(picture(), QRect(t.right() - 24, t.top() + 4, 16, t.height() - 8));
    };
    const QRect open = chevron();
    ASSERT_FALSE(open.isEmpty());
    EXPECT_GT(open.width(), open.height()) << "open: a chevron pointing down is wider than tall";
    apply(2, true);
    const QRect closed = chevron();
    ASSERT_FALSE(closed.isEmpty());
    EXPECT_GT(closed.height(), closed.width()) << "collapsed: pointing right, taller than wide";
    apply(2, false);
    EXPECT_EQ(chevron(), open) << "open again, down again";
}

TEST_F(PaintedSections, ATabsNewCountIsDrawnAsATabMadeWithThatCount)
{
    // Two changes: the second rolls from a count the tab has shown.
    const QImage two = picture().copy(tab("overdue"));
    apply(3);
    const QImage three = picture().copy(tab("overdue"));
    EXPECT_NE(three, two);
    apply(4);
    const QImage four = picture().copy(tab("overdue"));
    EXPECT_NE(four, three);
    // Drawn as a list that had four from the start (Reduce Motion: the
    // digits do not roll).
    FakeTaskActions otherActions;
    TaskItemModel otherModel;
    TaskItemView other(&otherActions);
    other.setItemModel(&otherModel);
    otherModel.setItems(model.items(), records);
    other.resize(view.size());
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    EXPECT_EQ(four, other.viewport()->grab().toImage().copy(other.tabRect(otherModel.rowOf("tab:overdue"))));
}

TEST_F(PaintedSections, ATabsFirstCountChangeRollsWhicheverWayTheTabCame)
{
    ReduceMotion::setOverride(false);
    struct Restore
    {
        ~Restore() { ReduceMotion::setOverride(true); }
    } restore;
    // Forty tabs of a prefix; `counted` shows `count`, the others 1.
    const auto tabs = [](const char *prefix, const QString &counted, int count) {
        QList<TaskItem> items;
        for (int i = 0; i < 40; ++i) {
            const QString group = prefix + QString::number(i);
            items << tabItem(group, group, group == counted ? count : 1, false);
        }
        return items;
    };
    // Old and new tabs in turn: more places of change than the model moves
    // row by row, so it resets.
    const auto interleaved = [&](int count) {
        const QList<TaskItem> kept = tabs("k", {}, 1), fresh = tabs("n", QStringLiteral("n5"), count);
        QList<TaskItem> items;
        for (int i = 0; i < 40; ++i)
            items << kept[i] << fresh[i];
        return items;
    };
    struct Case
    {
        const char *name;
        std::function<void()> before;           // the list the tab comes in
        std::function<QList<TaskItem>(int)> list; // the list with the tab showing a count
        QString tab;
        bool reset;
    };
    const Case cases[] = {
        {"a tab of the list shown first", [] {}, [&](int count) { return tabs("t", QStringLiteral("t3"), count); },
         QStringLiteral("tab:t3"), false},
        {"a tab inserted into a shown list", [&] { model.setItems(tabs("k", {}, 1), records); },
         [&](int count) { return tabs("k", {}, 1) << tabItem("late", QStringLiteral("Late"), count, false); },
         QStringLiteral("tab:late"), false},
        {"a tab of a list that came as a new one", [&] { model.setItems(tabs("k", {}, 1), records); }, interleaved,
         QStringLiteral("tab:n5"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.setItems({}, records);
        c.before();
        model.setItems(c.list(2), records);
        EXPECT_EQ(model.lastChange().reset, c.reset) << "the way the tab came";
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.value("roll", c.tab) == 1; }, 5000));
        // The first change of its count rolls, as every later one does.
        model.setItems(c.list(3), records);
        EXPECT_LT(view.value("roll", c.tab), 1) << "2 -> 3";
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.value("roll", c.tab) == 1; }, 5000));
        model.setItems(c.list(4), records);
        EXPECT_LT(view.value("roll", c.tab), 1) << "3 -> 4";
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.value("roll", c.tab) == 1; }, 5000));
    }
}

TEST_F(PaintedSections, TheSectionsCardSpansTheListsWidth)
{
    const QImage image = picture();
    const QRect row = view.itemRect("a");
    const int y = row.center().y();
    const QRgb surface = Theme::surface().rgb();
    // Both edges of the card are its border; just inside them, the card's face.
    for (const int x : {0, image.width() - 1})
        EXPECT_NE(image.pixel(x, y), surface) << "edge at " << x;
    EXPECT_EQ(image.pixel(image.width() - 1, y), image.pixel(0, y)) << "the same border on both sides";
    EXPECT_EQ(image.pixel(1, y), surface);
    EXPECT_EQ(image.pixel(image.width() - 2, y), surface);
}

TEST_F(PaintedSections, EachHeadingIsNamedAndDrawnByItsTag)
{
    const QImage image = picture();
    struct Case
    {
        const char *name;
        std::optional<QString> tag;
        const char *title;
        const char *spoken;
        bool dot;
    };
    const Case cases[] = {
        {"a tag", QStringLiteral("eng"), "#eng", "#eng, 1 task", true},
        {"none", std::nullopt, "No tag", "No tag, 1 task", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QModelIndex index = model.index(model.rowOf(headingItem("overdue", c.tag, 1).key));
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), c.title);
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), c.spoken);
        // The heading's leading end: the tag's dot in its colour, or the
        // muted "No tag".
        const QRect heading = view.itemRect(index.row());
        const QRect lead(heading.left() + 8, heading.top(), 16, heading.height());
        const QColor ink = PictureChecks::inkIn(image, lead, Theme::surface());
        if (c.dot) {
            EXPECT_LE(std::abs(ink.hsvHue() - TagColor::tagColor(*c.tag).hsvHue()), 3) << ink.name().toStdString();
        } else {
            EXPECT_LT(ink.hsvSaturation(), 80) << "no coloured dot: " << ink.name().toStdString();
        }
    }
}

TEST_F(PaintedSections, TheBoxIsAGreyRingOpenAnAccentRingUnderThePointerAndAnAccentDiscDone)
{
    // Where the ring is drawn: the box's left edge; inside the box, below its mark.
    const auto ringInk = [&](const QString &key) {
        const QPoint c = boxCentre(key);
        return PictureChecks::inkIn(picture(), QRect(c.x() - 10, c.y() - 1, 3, 3), Theme::surface());
    };
    const auto inside = [&](const QString &key) {
        const QPoint c = boxCentre(key);
        return picture().pixelColor(c.x(), c.y() + 6);
    };
    const int accentHue = Theme::accent().hsvHue();

    const QColor rest = ringInk("a");
    EXPECT_LT(rest.hsvSaturation(), 60) << "grey: " << rest.name().toStdString();
    EXPECT_EQ(inside("a").rgb(), Theme::surface().rgb()) << "open: nothing inside";

    QTest::mouseMove(view.viewport(), boxCentre("a"));
    const QColor hovered = ringInk("a");
    EXPECT_LE(std::abs(hovered.hsvHue() - accentHue), 6) << hovered.name().toStdString();
    EXPECT_GT(hovered.hsvSaturation(), rest.hsvSaturation() + 60);
    QTest::mouseMove(view.viewport(), view.itemRect("b").center());
    EXPECT_EQ(ringInk("a"), rest) << "the pointer gone, grey again";

    // Done: filled with the accent, the white mark on it.
    const QColor fill = inside("b");
    EXPECT_LE(std::abs(fill.hsvHue() - accentHue), 2) << fill.name().toStdString();
    EXPECT_LE(std::abs(fill.value() - Theme::accent().value()), 3);
    const QPoint c = boxCentre("b");
    const QColor mark = PictureChecks::inkIn(picture(), QRect(c.x() - 4, c.y() - 4, 9, 9), fill);
    EXPECT_GE(PictureChecks::contrast(mark, fill), 3.0) << mark.name().toStdString();
}

TEST_F(PaintedSections, TheBoxSpringsToDoneAndBackAndPopsOnlyOnTheWayIn)
{
    ReduceMotion::setOverride(false);
    struct Restore
    {
        ~Restore() { ReduceMotion::setOverride(true); }
    } restore;
    const auto deliver = [&](bool done) {
        records = std::make_shared<QList<MTask>>(*records);
        (*records)[0].done = done;
        apply();
    };
    deliver(true);
    EXPECT_DOUBLE_EQ(view.taskState("a").pop, 1.3) << "ticked on screen: it pops";
    EXPECT_LT(view.taskState("a").doneness, 1) << "the fill springs in";
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.taskState("a").pop == 1.0 && view.taskState("a").doneness == 1.0; }, 5000));
    deliver(false);
    EXPECT_EQ(view.taskState("a").pop, 1.0) << "reopened: no pop";
    EXPECT_GT(view.taskState("a").doneness, 0) << "the fill springs out";
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.taskState("a").doneness == 0.0; }, 5000));
    EXPECT_EQ(view.taskState("a").pop, 1.0);
}

} // namespace
