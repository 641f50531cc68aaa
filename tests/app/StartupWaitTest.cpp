// Start-up's wait for the tray icon's first paint: the first window is held
// until the icon widget has painted, or until the cap when it never does, and
// opens at once when no icon widget of ours exists; either way behind the
// work already queued.
#include "TextPrinting.h"
#include "TrayPaintWait.h"
#include "WindowRouter.h"

#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Any pixmap will do for the tray's icon; no test looks at the icon itself.
QIcon someIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// A top-level widget under the name Qt gives its embedded tray icon, standing
// in for it where no tray host is (offscreen).
std::unique_ptr<QWidget> standInIconWidget()
{
    auto widget = std::make_unique<QWidget>();
    // TrayPaintWait::iconWidget() finds this widget by its object name, as the second test
    // asserts, so this name is what makes the widget stand in for the icon.
    widget->setObjectName(QStringLiteral("QSystemTrayIconSys"));
    // A nonzero size lets the widget paint once it is shown.
    widget->resize(22, 22);
    return widget;
}

// Offscreen there is no icon widget. The callback must not run inside start(). It must then run
// from the event loop well inside the 60 s cap, and only once.
TEST(TrayPaintWaitTest, NoIconWidgetRunsOnTheNextTurnOnceAndNeverBeforeStart)
{
    QSystemTrayIcon tray(someIcon());
    tray.show();
    ASSERT_EQ(TrayPaintWait::iconWidget(), nullptr) << "offscreen Qt makes no embedded icon widget";
    int runs = 0;
    TrayPaintWait::start(&tray, 60000, [&] { ++runs; });
    EXPECT_EQ(runs, 0) << "runs from the event loop, not inside start()";
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000)) << "no icon widget: no wait for the cap";
    // A few more turns of the loop give a second run the chance to show up before the count is
    // checked.
    QTest::qWait(50);
    EXPECT_EQ(runs, 1);
}

TEST(TrayPaintWaitTest, RunsAfterTheIconWidgetsFirstPaintOrAfterTheCapWhenNoneComes)
{
    // The painted case keeps a 60 s cap, so only the paint can end the wait inside the 10 s poll.
    // The unpainted case never shows its widget, so only the 200 ms cap can end it.
    const struct
    {
        const char *name;
        bool painted;
        int capMs;
    } cases[] = {
        {"painted: the paint ends the wait long before the cap", true, 60000},
        {"never shown, never painted: the cap ends the wait", false, 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QSystemTrayIcon tray(someIcon());
        tray.show();
        auto icon = standInIconWidget();
        ASSERT_EQ(TrayPaintWait::iconWidget(), icon.get());
        // The value is written only by the callback. A callback that never runs leaves -1, which
        // fails both checks below.
        int paintsBeforeRun = -1;
        int paints = 0;
        // The filter counts paint events and returns false, so the widget still paints as usual.
        struct PaintCounter : QObject
        {
            int *paints;
            explicit PaintCounter(int *p) : paints(p) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*paints;
                return false;
            }
        } counter(&paints);
        // The filter is installed before start() so that the very first paint is counted.
        icon->installEventFilter(&counter);
        int runs = 0;
        TrayPaintWait::start(&tray, c.capMs, [&] {
            ++runs;
            paintsBeforeRun = paints;
        });
        // One pass of the event loop with nothing painted yet: a run here would mean start() did
        // not wait for the icon.
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 0) << "nothing painted yet";
        // Showing the widget is what brings its first paint.
        if (c.painted)
            icon->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 10000));
        EXPECT_EQ(runs, 1);
        if (c.painted)
            EXPECT_GE(paintsBeforeRun, 1) << "ran before the icon's first paint";
        else
            EXPECT_EQ(paintsBeforeRun, 0);
    }
}

// A cache read during the wait queues its first snapshot, whose delivery
// queues the tray count's report: both run before the rest of start-up.
TEST(TrayPaintWaitTest, WorkQueuedBeforeTheWaitEndsAndWhatItQueuesRunFirst)
{
    for (const bool withIcon : {true, false}) {
        SCOPED_TRACE(withIcon ? "after the icon's paint" : "no icon widget");
        QSystemTrayIcon tray(someIcon());
        tray.show();
        // Without an icon widget the wait ends straight away, yet the callback must still come
        // after the work queued below.
        std::unique_ptr<QWidget> icon = withIcon ? standInIconWidget() : nullptr;
        QStringList ran;
        // start() is called before the queued work below exists, so the expected order shows the
        // run is held behind work queued later too.
        TrayPaintWait::start(&tray, 60000, [&] { ran << "rest of start-up"; });
        if (icon) {
            bool painted = false;
            struct PaintSeen : QObject
            {
                bool *painted;
                explicit PaintSeen(bool *p) : painted(p) {}
                bool eventFilter(QObject *, QEvent *e) override
                {
                    *painted = *painted || e->type() == QEvent::Paint;
                    return false;
                }
            } seen(&painted);
            icon->installEventFilter(&seen);
            icon->show();
            // The paint must have happened before the work is queued, so the wait's end and the
            // queued work race on the event loop.
            ASSERT_TRUE(QTest::qWaitFor([&] { return painted; }, 10000));
            // `seen` and `painted` go out of scope at the end of this block while the icon lives
            // on.
            icon->removeEventFilter(&seen);
        }
        QObject context;
        QMetaObject::invokeMethod(&context, [&] {
            ran << "first snapshot";
            // The count's report is queued only once the snapshot runs, so it is a second hop on
            // the event loop.
            QMetaObject::invokeMethod(&context, [&] { ran << "count reported"; }, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran.contains("rest of start-up"); }, 5000));
        // One more pass lets anything queued late land in `ran` before the order is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, (QStringList{"first snapshot", "count reported", "rest of start-up"}));
    }
}

// The widget is destroyed before it ever paints, and the cap is 60 s. Only the widget going away
// can end the wait within the 5 s poll.
TEST(TrayPaintWaitTest, TheIconWidgetGoingAwayEndsTheWait)
{
    QSystemTrayIcon tray(someIcon());
    tray.show();
    auto icon = standInIconWidget();
    int runs = 0;
    TrayPaintWait::start(&tray, 60000, [&] { ++runs; });
    icon.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
}

TEST(WindowRouterHold, HeldOpensBuildNothingAndRunInOrderOnReleaseWithoutTheDismissedOnes)
{
    const struct
    {
        const char *name;
        QStringList steps; // "open:<id>" or "dismiss:<id>" while held
        QStringList opened; // after the release
    } cases[] = {
        {"one first window", {"open:main"}, {"main"}},
        {"sign-in, then main, in order", {"open:signin", "open:main"}, {"signin", "main"}},
        {"dismissed before release", {"open:signin", "dismiss:signin", "open:main"}, {"main"}},
        {"nothing asked", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WindowRouter router;
        QStringList built, opened;
        // Each factory records its id when it is called, so `built` shows which windows were
        // actually constructed and in what order.
        for (const QString id : {"main", "signin"})
            router.registerWindow(id, [&built, id] {
                built.append(id);
                return new QWidget;
            });
        QObject::connect(&router, &WindowRouter::opened, [&](const QString &id) { opened.append(id); });
        // While held, open() returns null and builds nothing.
        router.holdOpens();
        for (const QString &step : c.steps) {
            // The id is the text after the colon; "dismiss:signin" gives "signin".
            const QString id = step.section(':', 1);
            if (step.startsWith("open:"))
                EXPECT_EQ(router.open(id), nullptr);
            else
                router.dismiss(id);
        }
        EXPECT_TRUE(built.isEmpty()) << "a held open builds no window";
        EXPECT_TRUE(opened.isEmpty());
        // The release replays the held opens in the order they were asked for, leaving out any
        // that were dismissed. Both the signals and the factory calls must match that list.
        router.releaseOpens();
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(built, c.opened);
        for (const QString &id : c.opened)
            EXPECT_TRUE(router.isOpen(id)) << id.toStdString();
        // Released: opens go straight through again.
        EXPECT_NE(router.open(QStringLiteral("main")), nullptr);
        // The test deletes every window the router hands back before the router leaves scope.
        for (const QString id : {"main", "signin"})
            delete router.window(id);
    }
}

} // namespace
