// Focus requests, the window policy, the window router and the shared
// environment.
#include "DockPolicy.h"
#include "DesktopNotifier.h"
#include "LastWindowPolicy.h"
#include "Session.h"
#include "AppEnvironment.h"
#include "Theme.h"
#include "SessionFakes.h"
#include "UIState.h"
#include "WindowRouter.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(FocusRequest, EveryRequestPublishesANewValueEvenForTheSameTarget)
{
    UIState ui;
    // The counter starts at zero for the composer, and each request adds one, so two requests for
    // search still publish distinct values 1 and 2.
    EXPECT_EQ(ui.focusRequest(), (UIState::FocusRequest{UIState::Target::composer, 0}));
    QList<UIState::FocusRequest> seen;
    QObject::connect(&ui, &UIState::focusRequestChanged, [&](const UIState::FocusRequest &r) { seen.append(r); });
    ui.requestFocus(UIState::Target::search);
    ui.requestFocus(UIState::Target::search);
    ui.requestFocus(UIState::Target::composer);
    EXPECT_EQ(seen, (QList<UIState::FocusRequest>{{UIState::Target::search, 1},
                                                  {UIState::Target::search, 2},
                                                  {UIState::Target::composer, 3}}));
}

TEST(DockPolicyDecision, OnlyAVisibleTitledNonPanelWindowOfAtLeast400Counts)
{
    using W = DockPolicy::WindowFacts;
    // Facts per window in order: shown, panel, titled, then the size measure, where 400 passes and
    // 399 fails. One qualifying window among several is enough.
    const QList<std::pair<QList<W>, bool>> cases = {
        {{}, false},
        {{{true, false, true, 400}}, true},
        {{{true, false, true, 399}}, false},
        {{{false, false, true, 960}}, false},
        {{{true, true, true, 960}}, false},  // the quick-add panel
        {{{true, false, false, 960}}, false}, // frameless
        {{{true, true, true, 960}, {true, false, true, 760}}, true},
    };
    for (const auto &[windows, regular] : cases)
        EXPECT_EQ(DockPolicy::wantsRegular(windows), regular) << "windows: " << windows.size();
}

TEST(DockPolicyDecision, FollowsRealWindows)
{
    // The shared policy starts here with no window shown, so it is not regular.
    DockPolicy &policy = DockPolicy::shared();
    policy.update();
    EXPECT_FALSE(policy.lastRegular());

    // A shown Qt::Tool widget must not make the policy regular.
    QWidget panel(nullptr, Qt::Tool);
    panel.resize(600, 80);
    panel.show();
    policy.update();
    EXPECT_FALSE(policy.lastRegular()) << "a panel never brings the app forward";

    QWidget main;
    main.resize(960, 600);
    main.show();
    policy.update();
    EXPECT_TRUE(policy.lastRegular());

    main.hide();
    policy.update();
    EXPECT_FALSE(policy.lastRegular());
}

// The run's last window closes for real, inside the event loop: the run ends
// only where neither a tray icon nor the hot key can bring the app back.
TEST(LastWindow, EndsTheRunOnlyWithNoTrayAndNoHotKey)
{
    // As the tray app has it.
    QApplication::setQuitOnLastWindowClosed(false);
    const struct
    {
        bool tray;
        bool hotKey;
        bool quits;
    } cases[] = {{true, true, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "tray " << c.tray << ", hot key " << c.hotKey);
        LastWindowPolicy policy([&] { return c.tray; }, [&] { return c.hotKey; });
        QWidget window;
        window.show();
        // A distinct exit code, so a return of 7 means the run outlived the close.
        constexpr int stayedOn = 7;
        // The close is queued, so it runs once exec has started the loop.
        QTimer::singleShot(0, &window, &QWidget::close);
        // Fires only when closing did not end the run (the close comes first).
        QTimer stillRunning;
        stillRunning.setSingleShot(true);
        QObject::connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(stayedOn); });
        // 200 ms gives the close time to end the run first.
        stillRunning.start(200);
        const int result = QCoreApplication::exec();
        EXPECT_EQ(result == stayedOn, !c.quits) << "exec returned " << result;
    }
    // Puts back the default for later tests.
    QApplication::setQuitOnLastWindowClosed(true);
}

TEST(WindowRouterTest, OpensByIdBuildsOnceAndDismisses)
{
    WindowRouter router;
    int built = 0;
    // The factory counts its calls, so built shows how often the window was created.
    router.registerWindow("main", [&] { ++built; auto *w = new QWidget; w->setWindowTitle("Mirvon"); return w; });
    EXPECT_EQ(router.open("nothing"), nullptr);
    QWidget *first = router.open("main");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(router.isOpen("main"));
    first->close(); // the member closes it: kept, hidden
    EXPECT_FALSE(router.isOpen("main"));
    // Reopening returns the hidden window rather than building a new one.
    EXPECT_EQ(router.open("main"), first);
    router.dismiss("main");
    EXPECT_FALSE(router.isOpen("main"));
    // Opening, closing, reopening and dismissing created the window only once.
    EXPECT_EQ(built, 1);
    delete first;
}

TEST(AppEnvironmentTest, RootViewsCarryTheFontTintAndObjectsForEveryViewBelow)
{
    // The notification center is parented to qApp, so it is released along with the application.
    DesktopNotifier notifier(new DesktopNotifications(QDBusConnection(QString()), qApp));
    Session::Parts parts{std::make_unique<FakeAuth>(), std::make_unique<FakeOrgs>(), std::make_unique<FakeTasks>(),
                         std::make_unique<FakeDrafts>(), std::make_unique<FakeInbox>(), std::make_unique<FakeOKRs>()};
    Session session(std::move(parts), &notifier);
    WindowRouter router;
    const AppEnvironment environment = AppEnvironment::forSession(&session, &router);
    EXPECT_EQ(environment.ui, session.ui());
    // The session was built from the port classes, so the environment exposes no task store.
    EXPECT_EQ(environment.tasks, nullptr) << "a session of stand-ins has no real stores";
    EXPECT_EQ(environment.accent, Theme::accent());
    EXPECT_EQ(environment.accent.hslHue(), 248);

    QWidget root;
    auto *inner = new QLabel("x");
    auto *layout = new QVBoxLayout(&root);
    layout->addWidget(inner);
    withSessionEnvironment(&root, environment);
    // inner has no value of its own and finds the one set on root through its parent.
    const AppEnvironment *found = AppEnvironment::of(inner);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->session, &session);
    EXPECT_EQ(found->router, &router);
    // The font size of 13 pixels reaches the child, and the accent becomes both highlight and link
    // colours.
    EXPECT_EQ(inner->font().pixelSize(), 13);
    EXPECT_EQ(root.palette().color(QPalette::Highlight), environment.accent);
    EXPECT_EQ(root.palette().color(QPalette::Link), environment.accent);

    // A root view inside another carries its own value; giving one again replaces it.
    QWidget nested(&root);
    auto *deeper = new QLabel("y", &nested);
    WindowRouter otherRouter;
    // The nested view carries its own value; views outside it keep root's router.
    withSessionEnvironment(&nested, AppEnvironment::forSession(&session, &otherRouter));
    EXPECT_EQ(AppEnvironment::of(deeper)->router, &otherRouter);
    EXPECT_EQ(AppEnvironment::of(inner)->router, &router);
    // Applying again to the same view replaces its earlier value.
    withSessionEnvironment(&nested, environment);
    EXPECT_EQ(AppEnvironment::of(deeper)->router, &router);

    QWidget stranger;
    // A widget with no environment on itself or any ancestor gets null.
    EXPECT_EQ(AppEnvironment::of(&stranger), nullptr);
}

} // namespace
