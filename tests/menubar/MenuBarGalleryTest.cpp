// The popover as it drops down, in the app's style: signed out, without an
// org, and the main column on the sample day; in each, nothing reaches out
// of its parent, no text is cut and all text reads on what is under it.
#include "Clock.h"
#include "MenuBarView.h"
#include "MirvonLineView.h"
#include "PictureChecks.h"
#include "PopoverScene.h"
#include "ReduceMotion.h"
#include "StoreFixtures.h"
#include "TaskItemView.h"
#include "ThemedApplication.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The popover as it is drawn: once the posted layout work has run.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// In place of the sample day's tasks, `count` numbered ones, every other one
// overdue, the rest due today.
void loadNumberedTasks(PopoverScene &scene, int count)
{
    QList<docdb::DocumentSnapshot> open;
    for (int i = 0; i < count; ++i)
        open.append(StoreFixtures::doc(QStringLiteral("t%1").arg(i), {{"text", QStringLiteral("Task number %1").arg(i)},
                                                                     {"order", double(i)},
                                                                     {"dueDate", i % 2 ? "2026-03-02" : "2026-03-10"}}));
    scene.tasks.applyOpenSnapshot(StoreFixtures::snapshot(open));
}

// The app's look, an American English locale and defaults of the test's own.
class MenuBarGallery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(defaults.isValid());
        UserDefaults::useFile(defaults.filePath("defaults.json"));
    }

    ThemedApplication themed;
    QTemporaryDir defaults;
};

TEST_F(MenuBarGallery, SignedOutNoOrgAndTheSampleDayAreWholeAndRead)
{
    PopoverScene scene;
    MenuBarPopover &popover = *scene.popover;
    const std::pair<MenuBarView::Content, std::function<void()>> faces[] = {
        {MenuBarView::Content::signedOut, [] {}},
        {MenuBarView::Content::noOrg, [&] { scene.signIn(); }},
        {MenuBarView::Content::main, [&] { scene.loadSampleDay(); }},
    };
    for (const auto &[content, change] : faces) {
        SCOPED_TRACE(int(content));
        change();
        popover.showFor(scene.icon);
        settle();
        EXPECT_EQ(popover.view()->content(), content);
        const QStringList found = PictureChecks::faults(&popover);
        EXPECT_TRUE(found.isEmpty()) << PictureChecks::lines(found);
    }
}

// The scroll column is as tall as its parts: the daily line's tinted card
// holds its text and padding, no more, and the empty state's two lines stand
// 4 pixels apart, also when the popover is taller than its column.
TEST_F(MenuBarGallery, TheFirstShowIsAtItsFinalSizeAndPlace)
{
    // The tray's first click builds the popover over the member's day: it
    // comes up as it stays, with no step after it is first drawn.
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 41)));
    PopoverScene scene;
    scene.signIn();
    scene.loadSampleDay();
    AppEnvironment env;
    env.auth = &scene.auth.service;
    env.orgs = &scene.orgs;
    env.tasks = &scene.tasks;
    env.inbox = &scene.inbox;
    env.drafts = &scene.drafts;
    env.okrs = &scene.okrs;
    const auto where = [](const QWidget &w) {
        return QStringLiteral("%1,%2 %3x%4").arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height()).toStdString();
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        MenuBarPopover popover(env);
        popover.showFor(scene.icon);
        const std::string shown = where(popover);
        settle();
        EXPECT_EQ(where(popover), shown);
        popover.hide();
    }
    Clock::reset();
}

// The task lists learn their rows' heights as they are first shown; the
// first paint already has the column at its full height (the scroll bar as
// it stays), with no second layout and paint after it.
TEST_F(MenuBarGallery, TheFirstPaintHasTheColumnAtItsFullHeight)
{
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 41)));
    for (const int count : {3, 1000}) {
        SCOPED_TRACE(count);
        PopoverScene scene;
        scene.signIn();
        scene.loadSampleDay();
        loadNumberedTasks(scene, count);
        // Built over the loaded stores, as the tray's first click builds it.
        AppEnvironment env;
        env.auth = &scene.auth.service;
        env.orgs = &scene.orgs;
        env.tasks = &scene.tasks;
        env.inbox = &scene.inbox;
        env.drafts = &scene.drafts;
        env.okrs = &scene.okrs;
        MenuBarPopover popover(env);
        const QWidget &content = *popover.view()->scrollArea()->widget();
        struct FirstPaint : QObject
        {
            const QWidget *content = nullptr;
            int height = -1;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && height < 0)
                    height = content->height();
                return false;
            }
        } first;
        first.content = &content;
        popover.installEventFilter(&first);
        popover.showFor(scene.icon);
        for (int i = 0; i < 50 && first.height < 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_GE(first.height, 0) << "never painted";
        settle();
        ASSERT_TRUE(popover.view()->todaySection()->isVisible());
        EXPECT_GT(popover.view()->todayRows()->height(), 0);
        EXPECT_EQ(first.height, content.height()) << "the column grew after the first paint";
        popover.removeEventFilter(&first);
        popover.hide();
    }
    Clock::reset();
}

TEST_F(MenuBarGallery, TheScrollColumnsPartsKeepTheirOwnHeights)
{
    // The gallery's day, without motion: the parts stand still when measured.
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 41)));
    ReduceMotion::setOverride(true);
    PopoverScene scene;
    MenuBarPopover &popover = *scene.popover;
    // As a member meets them: signed out, then without an org, then the day.
    for (const std::function<void()> &change : std::initializer_list<std::function<void()>>{
             [] {}, [&] { scene.signIn(); }, [&] { scene.loadSampleDay(); }}) {
        change();
        popover.showFor(scene.icon);
        settle();
    }

    const auto *line = popover.findChild<MirvonLineView *>();
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->isVisible());
    const QImage picture = popover.grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    const QRect card(line->mapTo(&popover, QPoint(0, 0)), line->size());
    // The tint's rows down a column inside the card: past its rounded
    // corners, left of its icon.
    const int x = int((card.left() + 14 + 9) * scale);
    const QColor outside = picture.pixelColor(x, int((card.top() - 2) * scale));
    int tinted = 0;
    for (int y = int(card.top() * scale); y < int((card.bottom() + 1) * scale); ++y) {
        if (picture.pixelColor(x, y) != outside)
            ++tinted;
    }
    // The height the text needs at its width.
    const QLabel *label = line->textLabel();
    const int text = label->heightForWidth(label->width());
    EXPECT_LE(tinted / scale, text + 2 * 10 + 1) << "the card is taller than its text and padding";
    EXPECT_GE(tinted / scale, text + 2 * 10 - 1);

    // No task for today or overdue: the empty state.
    scene.tasks.stop();
    popover.showFor(scene.icon);
    settle();
    const auto *title = popover.findChild<QLabel *>(QStringLiteral("emptyTitle"));
    const auto *hint = popover.findChild<QLabel *>(QStringLiteral("emptyHint"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->isVisible());
    const int titleBottom = title->mapTo(&popover, QPoint(0, title->sizeHint().height())).y();
    EXPECT_EQ(hint->mapTo(&popover, QPoint(0, 0)).y() - titleBottom, 4);
    EXPECT_EQ(title->height(), title->sizeHint().height()) << "the first line takes no spare height";
    ReduceMotion::setOverride(std::nullopt);
    Clock::reset();
}

// Scrolled to its end, the column shows its own bottom margin below the last
// section and no more, with a few rows as with many. Its wrapped cards (the
// daily line, the check-ins) are in it: the scroll area must size it by its
// height at the width it is shown at.
TEST_F(MenuBarGallery, ScrolledToItsEndTheColumnEndsAtItsLastSection)
{
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 41)));
    ReduceMotion::setOverride(true);
    for (const int count : {3, 1000}) {
        SCOPED_TRACE(count);
        PopoverScene scene;
        scene.signIn();
        scene.loadSampleDay();
        loadNumberedTasks(scene, count);
        MenuBarPopover &popover = *scene.popover;
        popover.showFor(scene.icon);
        settle();
        MenuBarView &view = *popover.view();
        ASSERT_TRUE(view.todaySection()->isVisible());
        ASSERT_EQ(view.todayRows()->itemModel()->rowCount(), (count + 1) / 2);
        QScrollArea &area = *view.scrollArea();
        ASSERT_GT(area.verticalScrollBar()->maximum(), 0) << "the column fits: nothing to scroll";
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        settle();

        const QWidget &content = *area.widget();
        const int margin = content.layout()->contentsMargins().bottom();
        const int lastBottom = view.todaySection()->geometry().bottom() + 1;
        EXPECT_EQ(content.height() - lastBottom, margin) << "blank below the last section";
        const int shownBottom = view.todaySection()->mapTo(area.viewport(), QPoint(0, view.todaySection()->height())).y();
        EXPECT_EQ(area.viewport()->height() - shownBottom, margin) << "blank seen below the last row";
        popover.hide();
    }
    ReduceMotion::setOverride(std::nullopt);
    Clock::reset();
}

} // namespace
