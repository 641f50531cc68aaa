// The tray label: what it shows, which windows it opens by itself, the action
// it hands the notifier, and where the popover drops down.
#include "MenuBarLabel.h"
#include "DesktopNotifier.h"
#include "MessageStore.h"
#include "Session.h"
#include "SessionFakes.h"
#include "StoreFixtures.h"
#include "TaskStore.h"
#include "TestAuth.h"
#include "WindowRouter.h"

#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace {

using StatusIcon::Symbol;

TEST(StatusIconRules, SymbolAndCountFollowMessagesOverdueAndTheFirstSnapshot)
{
    EXPECT_EQ(StatusIcon::symbolFor(1, 4), Symbol::message);
    EXPECT_EQ(StatusIcon::symbolFor(0, 2), Symbol::overdue);
    EXPECT_EQ(StatusIcon::symbolFor(0, 0), Symbol::clear);
    EXPECT_EQ(StatusIcon::countFor(true, true, 2, 1), 3);
    EXPECT_EQ(StatusIcon::countFor(true, true, 0, 0), 0);
    EXPECT_EQ(StatusIcon::countFor(true, false, 2, 1), std::nullopt);
    EXPECT_EQ(StatusIcon::countFor(false, true, 2, 1), std::nullopt);
    // The count changes the picture.
    EXPECT_NE(StatusIcon::render(Symbol::clear, 3).toImage(), StatusIcon::render(Symbol::clear, 4).toImage());
    EXPECT_NE(StatusIcon::render(Symbol::clear, std::nullopt).toImage(), StatusIcon::render(Symbol::clear, 0).toImage());
}

class LabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Session::Parts parts{std::make_unique<FakeAuth>(), std::make_unique<FakeOrgs>(), std::make_unique<FakeTasks>(),
                             std::make_unique<FakeDrafts>(), std::make_unique<FakeInbox>(), std::make_unique<FakeOKRs>()};
        auth = static_cast<FakeAuth *>(parts.auth.get());
        tasks = static_cast<FakeTasks *>(parts.tasks.get());
        inbox = static_cast<FakeInbox *>(parts.inbox.get());
        session = std::make_unique<Session>(std::move(parts), &notifier);
        for (const QString id : {"main", "signin"})
            router.registerWindow(id, [this, id] {
                auto *w = new QWidget;
                windows.append(w);
                return w;
            });
        QObject::connect(&router, &WindowRouter::opened, [this](const QString &id) { opened.append(id); });
        // The window policy follows the session's ports; the icon reads the stores.
        AppEnvironment env = AppEnvironment::forSession(session.get(), &router);
        env.auth = &member.service;
        env.tasks = &taskStore;
        env.inbox = &messageStore;
        label = std::make_unique<MenuBarLabel>(env, &notifier);
    }
    void TearDown() override { qDeleteAll(windows); }

    DesktopNotifications center{QDBusConnection(QString())};
    DesktopNotifier notifier{&center};
    WindowRouter router;
    std::unique_ptr<Session> session;
    std::unique_ptr<MenuBarLabel> label;
    FakeAuth *auth;
    FakeTasks *tasks;
    FakeInbox *inbox;
    TestAuth member;
    TaskStore taskStore;
    MessageStore messageStore;
    QStringList opened;
    QList<QWidget *> windows;
};

TEST_F(LabelTest, OpensTheFirstWindowOnceTheSessionIsReadAndSignInOnSignOut)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "offscreen has no tray";
    label->appear();
    EXPECT_EQ(opened, QStringList{"main"}) << "without a tray the main window opens so the app stays reachable";
    opened.clear();

    auth->setUser(SessionUser{.uid = "ana"}); // the saved session is read...
    EXPECT_TRUE(opened.isEmpty());
    auth->setResolved(true); // ...then reported as read
    EXPECT_EQ(opened, QStringList{"main"});

    auth->setUser(std::nullopt);
    EXPECT_EQ(opened, (QStringList{"main", "signin"}));
    auth->setUser(SessionUser{.uid = "ana"});
    EXPECT_EQ(opened, (QStringList{"main", "signin"})) << "signing in opens nothing from the label";
}

TEST_F(LabelTest, ResolvedWithoutAMemberOpensSignInAndTheIconFollowsTheStores)
{
    std::optional<std::pair<Symbol, std::optional<int>>> last;
    QObject::connect(label.get(), &MenuBarLabel::iconChanged,
                     [&](Symbol s, std::optional<int> c) { last = std::make_pair(s, c); });
    auth->setResolved(true);
    EXPECT_EQ(opened, QStringList{"signin"});

    using StoreFixtures::doc;
    using StoreFixtures::snapshot;
    member.signIn("ana"); // signed in, tasks not loaded yet: no number
    EXPECT_EQ(label->symbol(), Symbol::clear);
    EXPECT_EQ(label->count(), std::nullopt);
    const QString today = DateISO::today();
    taskStore.applyOpenSnapshot(snapshot({doc("o1", {{"text", "a"}, {"order", 1.0}, {"dueDate", "2000-01-03"}}),
                                          doc("o2", {{"text", "b"}, {"order", 2.0}, {"dueDate", "2000-01-04"}}),
                                          doc("t1", {{"text", "c"}, {"order", 3.0}, {"todayDate", today}}),
                                          doc("n1", {{"text", "d"}, {"order", 4.0}})}));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, std::make_pair(Symbol::overdue, std::optional<int>(3)));
    messageStore.applySnapshot(snapshot({doc("m1", {{"title", "Hello"}})}));
    EXPECT_EQ(*last, std::make_pair(Symbol::message, std::optional<int>(3)));
    EXPECT_TRUE(label->trayIcon()->toolTip().contains("3 for today"));
}

TEST_F(LabelTest, OnlyAChangeOfResolvedOpensTheFirstWindow)
{
    const struct
    {
        bool resolved;
        QStringList opens;
    } steps[] = {
        {true, {"signin"}},
        {true, {}}, // the same value assigned again
        {false, {}},
        {true, {"signin"}},
    };
    for (const auto &step : steps) {
        opened.clear();
        auth->setResolved(step.resolved);
        EXPECT_EQ(opened, step.opens) << "resolved = " << step.resolved;
    }
}

TEST_F(LabelTest, ANotificationClickOpensTheMainWindowThroughTheHandedOverAction)
{
    EXPECT_FALSE(notifier.hasOpenMain());
    label->appear();
    ASSERT_TRUE(notifier.hasOpenMain());
    opened.clear();
    Q_EMIT center.activated("msg-1"); // as the server's click arrives
    EXPECT_EQ(opened, QStringList{"main"});
    label.reset();
    Q_EMIT center.activated("msg-2"); // the label is gone: nothing to run
    EXPECT_EQ(opened, QStringList{"main"});
}

} // namespace
