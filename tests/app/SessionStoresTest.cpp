// The session on the real sign-in service and stores, in mock mode.
#include "AuthService.h"
#include "DesktopNotifier.h"
#include "DraftStore.h"
#include "MessageStore.h"
#include "OKRStore.h"
#include "OrgStore.h"
#include "Session.h"
#include "SessionAdapters.h"
#include "TaskStore.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SessionOnTheStores, MockModeFillsEveryStoreRemembersTheMockOrgAndAttachesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The defaults go to a fresh temporary file, so the remembered-org check below reads only what
    // this run wrote.
    UserDefaults::useFile(dir.filePath("defaults.json"));
    // Set before start and removed only after the events have run, because the variable is
    // process-wide.
    qputenv("MIRVON_MOCK", "1");
    DesktopNotifications center{QDBusConnection(QString())};
    DesktopNotifier notifier(&center);
    Session session(SessionAdapters::make(), &notifier);
    // The stores the session hands the views are the ones it drives.
    const SessionStores &stores = session.stores();
    AuthService *auth = stores.auth;
    OrgStore *orgs = stores.orgs;
    TaskStore *tasks = stores.tasks;
    DraftStore *drafts = stores.drafts;
    MessageStore *inbox = stores.inbox;
    OKRStore *okrs = stores.okrs;
    for (const QObject *store : std::initializer_list<const QObject *>{auth, orgs, tasks, drafts, inbox, okrs})
        ASSERT_NE(store, nullptr);
    int attaches = 0;
    QObject::connect(&session, &Session::attached, [&] { ++attaches; });
    session.start();
    // Ten passes let the session's queued deliveries and tasks finish.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    qunsetenv("MIRVON_MOCK");

    EXPECT_TRUE(auth->mock());
    EXPECT_TRUE(auth->resolved());
    EXPECT_TRUE(auth->isSignedIn());
    EXPECT_EQ(auth->uid(), "mock-uid");
    ASSERT_EQ(orgs->orgs().size(), 2);
    EXPECT_EQ(orgs->orgs()[0].id, "mock");
    EXPECT_EQ(orgs->orgs()[1].id, "mock2");
    EXPECT_EQ(orgs->selectedOrgId(), "mock");
    EXPECT_EQ(UserDefaults::shared().stringValue("mirvon.orgId"), "mock");
    EXPECT_TRUE(tasks->loaded());
    EXPECT_FALSE(tasks->open().isEmpty());
    EXPECT_FALSE(tasks->orgId().has_value()) << "mock data is attached to no org";
    EXPECT_TRUE(drafts->standup().has_value());
    EXPECT_EQ(inbox->messages().size(), 1);
    EXPECT_TRUE(okrs->loaded());
    // In mock mode the session creates no day timer.
    EXPECT_EQ(session.dayTimer(), nullptr);

    // In mock mode a new selection must not attach, which the attached counter confirms.
    orgs->setSelectedOrgId("mock2");
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(attaches, 0) << "mock mode subscribes to nothing";

    // Signing the sample member out takes the sample data away with it.
    auth->signOut();
    EXPECT_FALSE(auth->isSignedIn());
    EXPECT_TRUE(tasks->open().isEmpty());
    EXPECT_TRUE(inbox->messages().isEmpty());
    EXPECT_TRUE(orgs->orgs().isEmpty());
    EXPECT_FALSE(drafts->standup().has_value());
    EXPECT_FALSE(okrs->loaded());
}
