// The session's wiring: mock mode, attaching on sign-in and org changes,
// sign-out, the tick's notifications and re-attaching when the calendar moves.
#include "Clock.h"
#include "DesktopNotifications.h"
#include "DesktopPeer.h"
#include <QDBusConnection>
#include "DesktopNotifier.h"
#include "Session.h"
#include "SessionFakes.h"
#include "UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QDateTime at(int y, int m, int d, int hour, int minute = 0)
{
    // Builds a local date-time; the minute defaults to zero.
    return QDateTime(QDate(y, m, d), QTime(hour, minute));
}

class SessionTest : public ::testing::Test
{
protected:
    // Before any session exists, the defaults file and the environment are fixed and the clock is
    // pinned to 2026-12-16 10:00.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UserDefaults::useFile(dir.filePath("defaults.json"));
        qunsetenv("MIRVON_MOCK");
        Clock::set(at(2026, 12, 16, 10));
        // What reaches the notification server is the notifier's tests' business;
        // here the posts are counted and go nowhere.
        bus = std::make_unique<QDBusConnection>(QString());
        center = std::make_unique<DesktopNotifications>(*bus);
        notifier = std::make_unique<DesktopNotifier>(center.get());
        // Records each posted notification's identifier in order, so tick tests compare whole
        // lists.
        QObject::connect(notifier.get(), &DesktopNotifier::posted, [this](const DesktopNotifier::Content &c) { posted.append(c.identifier); });
        makeSession();
    }
    void TearDown() override
    {
        // Restores the clock and the process-wide environment, since several tests change both.
        Clock::reset();
        qunsetenv("MIRVON_MOCK");
    }

    // A session on new stand-ins.
    void makeSession()
    {
        // The old session and the parts it owns are destroyed before new ones are built.
        session.reset();
        Session::Parts parts;
        parts.auth = std::make_unique<FakeAuth>();
        parts.orgs = std::make_unique<FakeOrgs>();
        parts.tasks = std::make_unique<FakeTasks>();
        parts.drafts = std::make_unique<FakeDrafts>();
        parts.inbox = std::make_unique<FakeInbox>();
        parts.okrs = std::make_unique<FakeOKRs>();
        // Raw pointers are taken before the parts move into the session; they stay valid while
        // that session owns them, which is until the next makeSession.
        auth = static_cast<FakeAuth *>(parts.auth.get());
        orgs = static_cast<FakeOrgs *>(parts.orgs.get());
        tasks = static_cast<FakeTasks *>(parts.tasks.get());
        drafts = static_cast<FakeDrafts *>(parts.drafts.get());
        inbox = static_cast<FakeInbox *>(parts.inbox.get());
        okrs = static_cast<FakeOKRs *>(parts.okrs.get());
        // ana belongs to two orgs with acme first, so a load that keeps no selection picks acme;
        // bo belongs only to zeta.
        orgs->membership["ana"] = {{"acme", "Acme", "acme.example"}, {"beta", "Beta", std::nullopt}};
        orgs->membership["bo"] = {{"zeta", "Zeta", std::nullopt}};
        session = std::make_unique<Session>(std::move(parts), notifier.get());
        // With a zero delay, the tick that follows an attach runs inside settle.
        session->setTickDelay(std::chrono::milliseconds(0));
    }

    // Lets queued deliveries and the session's tasks run.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        DesktopPeer::waitFor([] { return false; }, 30);
    }

    void signIn(const QString &uid)
    {
        // The display name is built from the uid, for example "Name of ana", which the OKR author
        // checks expect.
        auth->setUser(SessionUser{uid, uid + "@example.org", "Name of " + uid});
        settle();
    }

    QTemporaryDir dir;
    std::unique_ptr<QDBusConnection> bus;
    std::unique_ptr<DesktopNotifications> center;
    std::unique_ptr<DesktopNotifier> notifier;
    std::unique_ptr<Session> session;
    FakeAuth *auth;
    FakeOrgs *orgs;
    FakeTasks *tasks;
    FakeDrafts *drafts;
    FakeInbox *inbox;
    FakeOKRs *okrs;
    QStringList posted;
};

TEST_F(SessionTest, OnlyTheExactValueOneSelectsMockMode)
{
    // Only "1" counts: a word, leading or trailing space, a leading zero and the empty value are
    // all rejected.
    const QList<std::pair<const char *, bool>> cases = {
        {"1", true}, {"true", false}, {" 1", false}, {"01", false}, {"", false}, {"1 ", false}};
    for (const auto &[value, mock] : cases) {
        qputenv("MIRVON_MOCK", value);
        EXPECT_EQ(Session::mockRequested(), mock) << "MIRVON_MOCK='" << value << "'";
    }
    qunsetenv("MIRVON_MOCK");
    EXPECT_FALSE(Session::mockRequested());
}

TEST_F(SessionTest, MockModeFillsTheStoresAndStartsNothingLive)
{
    qputenv("MIRVON_MOCK", "1");
    session->start();
    EXPECT_TRUE(auth->mock());
    EXPECT_TRUE(auth->resolved());
    EXPECT_TRUE(auth->isSignedIn());
    EXPECT_EQ(auth->uid(), "mock-uid");
    EXPECT_EQ(orgs->orgs(), Session::mockOrgs());
    EXPECT_EQ(orgs->orgs().size(), 2);
    EXPECT_EQ(orgs->persisted, "mock");
    // Each of the four data stores is loaded with mock data exactly once.
    EXPECT_EQ(tasks->mocks + drafts->mocks + inbox->mocks + okrs->mocks, 4);
    EXPECT_EQ(session->dayTimer(), nullptr);

    // Nothing is subscribed: neither a member nor an org change attaches.
    auth->setUser(SessionUser{.uid = "ana"});
    orgs->setSelectedOrgId("mock2");
    settle();
    EXPECT_TRUE(tasks->starts.isEmpty());
    EXPECT_EQ(orgs->loads, 0);
}

TEST_F(SessionTest, SignInAttachesOnceAndAnOrgChangeAttachesAgain)
{
    QSignalSpy attached(session.get(), &Session::attached);
    session->start();
    settle();
    ASSERT_NE(session->dayTimer(), nullptr);
    // The interval is 900000 ms, that is 15 minutes.
    EXPECT_EQ(session->dayTimer()->interval(), 900000);
    EXPECT_TRUE(session->dayTimer()->isActive());
    EXPECT_TRUE(tasks->starts.isEmpty()) << "nobody signed in yet";

    signIn("ana");
    ASSERT_EQ(tasks->starts.size(), 1) << "the org load's selection and the sign-in both lead to one attach";
    EXPECT_EQ(tasks->starts[0], std::make_pair(QString("acme"), QString("ana")));
    EXPECT_EQ(inbox->starts, tasks->starts);
    EXPECT_EQ(okrs->authors, QList<std::optional<QString>>{QString("Name of ana")});
    EXPECT_EQ(drafts->loads, 1);

    // Re-selecting the current id must not start the stores again.
    orgs->setSelectedOrgId("acme"); // the same id again
    settle();
    EXPECT_EQ(tasks->starts.size(), 1);

    orgs->setSelectedOrgId("beta");
    settle();
    ASSERT_EQ(tasks->starts.size(), 2);
    EXPECT_EQ(tasks->starts[1], std::make_pair(QString("beta"), QString("ana")));
    EXPECT_EQ(inbox->starts.size(), 2);
    EXPECT_EQ(drafts->loads, 2);
    // One attach comes from the sign-in and one from the switch to beta.
    EXPECT_EQ(attached.size(), 2);
}

TEST_F(SessionTest, TheSameUserAssignedAgainReadsTheOrgsOnce)
{
    // As at a signed-in start: the saved session is assigned while the
    // session's own look at the user is still queued, so both see it.
    session->start();
    auth->setUser(SessionUser{"ana", "ana@example.org", "Name of ana"});
    settle();
    // Two looks at the same user still lead to one org load.
    EXPECT_EQ(orgs->loads, 1);
    ASSERT_EQ(tasks->starts.size(), 1);

    // An equal assignment later (a token refreshed, say) changes nothing;
    // another member, or the same one after signing out, is read again.
    signIn("ana");
    EXPECT_EQ(orgs->loads, 1);
    EXPECT_EQ(tasks->starts.size(), 1);
    signIn("bo");
    EXPECT_EQ(orgs->loads, 2);
    // Signing out forgets the user, so the same bo signing in again counts as new and loads a
    // third time.
    auth->setUser(std::nullopt);
    settle();
    signIn("bo");
    EXPECT_EQ(orgs->loads, 3);
    EXPECT_EQ(tasks->starts.last(), std::make_pair(QString("zeta"), QString("bo")));
}

// The remembered org is attached before the orgs' server read answers, and
// the answer moves the stores where the member now belongs.
TEST_F(SessionTest, TheRememberedOrgIsAttachedBeforeTheOrgsAnswerAndTheAnswerCorrectsIt)
{
    using Starts = QList<std::pair<QString, QString>>;
    // One remembered selection and member, with the task starts expected before and after the
    // orgs' answer.
    struct Case
    {
        const char *what;
        std::optional<QString> remembered;
        QString uid;
        Starts beforeTheAnswer;
        Starts afterIt;
        int detaches; // of the stores, once the answer came
    };
    // For example, in "no longer a member" zeta is kept until ana's orgs load, then the load picks
    // acme, giving a second start; cy's empty membership clears the selection, so the stores
    // detach once.
    const QList<Case> cases = {
        {"still a member", "beta", "ana", {{"beta", "ana"}}, {{"beta", "ana"}}, 0},
        {"no longer a member", "zeta", "ana", {{"zeta", "ana"}}, {{"zeta", "ana"}, {"acme", "ana"}}, 0},
        {"in no org now", "acme", "cy", {{"acme", "cy"}}, {{"acme", "cy"}}, 1},
        {"nothing remembered", std::nullopt, "ana", {}, {{"acme", "ana"}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        makeSession();
        orgs->membership["cy"] = {};
        orgs->m_selected = c.remembered;
        // The promise is started but not finished, so each load stays suspended until finish is
        // called below.
        orgs->server = std::make_shared<QPromise<void>>();
        orgs->server->start();
        session->start();
        settle();
        signIn(c.uid);
        EXPECT_EQ(orgs->loads, 1);
        EXPECT_EQ(tasks->starts, c.beforeTheAnswer) << "tasks listened to before the orgs' server read answers";
        EXPECT_EQ(inbox->starts, c.beforeTheAnswer);

        // Baselines are taken so that only detaches caused by the answer are compared.
        const int inboxDetaches = inbox->detaches, okrStops = okrs->stops;
        orgs->server->finish();
        settle();
        EXPECT_EQ(tasks->starts, c.afterIt);
        EXPECT_EQ(inbox->starts, c.afterIt);
        EXPECT_EQ(inbox->detaches - inboxDetaches, c.detaches);
        const bool attached = orgs->selectedOrgId().has_value();
        // When the answer leaves no selection, the task store must hold neither an org nor a uid.
        EXPECT_EQ(tasks->orgId(), attached ? std::optional(c.afterIt.last().first) : std::nullopt);
        EXPECT_EQ(tasks->uid(), attached ? std::optional(c.uid) : std::nullopt);
        EXPECT_EQ(okrs->stops - okrStops, c.detaches);
    }
}

TEST_F(SessionTest, SignOutEmptiesEverythingAndTheNextSignInAttachesAgain)
{
    session->start();
    signIn("ana");
    ASSERT_EQ(tasks->starts.size(), 1);
    // The draft is set directly so that sign-out is seen clearing it.
    drafts->m_standup = DesktopNotifier::Draft{"2026-12-16", "Line"};

    auth->setUser(std::nullopt);
    settle();
    EXPECT_FALSE(tasks->orgId().has_value());
    EXPECT_FALSE(tasks->uid().has_value());
    EXPECT_FALSE(tasks->loaded());
    EXPECT_GE(inbox->detaches, 1);
    EXPECT_GE(okrs->stops, 1);
    EXPECT_TRUE(orgs->orgs().isEmpty());
    EXPECT_FALSE(drafts->standup().has_value());
    EXPECT_EQ(orgs->selectedOrgId(), "acme") << "the selection survives sign-out";

    signIn("ana");
    ASSERT_EQ(tasks->starts.size(), 2) << "same member, same org: attached again";
    EXPECT_EQ(tasks->starts[1], std::make_pair(QString("acme"), QString("ana")));

    // Another member whose orgs do not hold the remembered one: attached
    // there until their orgs are read, then to theirs.
    auth->setUser(std::nullopt);
    settle();
    signIn("bo");
    // bo is first started on the remembered acme, then moved to zeta once bo's orgs load.
    ASSERT_EQ(tasks->starts.size(), 4);
    EXPECT_EQ(tasks->starts[2], std::make_pair(QString("acme"), QString("bo")));
    EXPECT_EQ(tasks->starts[3], std::make_pair(QString("zeta"), QString("bo")));
}

TEST_F(SessionTest, TheTickPostsTheLineFromEightAndOverdueFromNineOnceADay)
{
    // Every draft load yields today's line, and two overdue tasks make the overdue notice
    // eligible.
    drafts->onLoad = DesktopNotifier::Draft{"2026-12-16", "Today's line"};
    tasks->overdue = 2;
    session->start();
    // The clock is set before sign-in, so the tick that runs on attach sees 07:59.
    Clock::set(at(2026, 12, 16, 7, 59));
    signIn("ana"); // attach: draft, then the tick
    EXPECT_TRUE(posted.isEmpty()) << "07:59 raises nothing";

    // posted accumulates: the line appears from 08:00 and the overdue notice from 09:00, each once
    // per day, so 08:59 and 17:00 add nothing.
    const QList<std::pair<QDateTime, QStringList>> ticks = {
        {at(2026, 12, 16, 8, 0), {"line-2026-12-16"}},
        {at(2026, 12, 16, 8, 59), {"line-2026-12-16"}},
        {at(2026, 12, 16, 9, 0), {"line-2026-12-16", "overdue-2026-12-16"}},
        {at(2026, 12, 16, 17, 0), {"line-2026-12-16", "overdue-2026-12-16"}},
    };
    for (const auto &[moment, expected] : ticks) {
        Clock::set(moment);
        session->tick();
        EXPECT_EQ(posted, expected) << moment.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(SessionTest, OverdueWaitsForTheFirstSnapshotAndTheTimerReloadsTheDraft)
{
    tasks->overdue = 3;
    // The task store stays unloaded after start, which withholds the overdue notice.
    tasks->loadOnStart = false;
    session->start();
    signIn("ana"); // attach ticks before the first snapshot
    EXPECT_TRUE(posted.isEmpty()) << "no overdue notification before the tasks have loaded";

    // Written directly, so no signal fires; only the next timer refresh sees it.
    tasks->m_loaded = true;
    drafts->onLoad = DesktopNotifier::Draft{"2026-12-16", "Fresh line"};
    const int loads = drafts->loads;
    session->refreshOnTimer();
    settle();
    EXPECT_EQ(drafts->loads, loads + 1);
    // The clock is still at 10:00 from SetUp, past both thresholds, so one refresh posts both
    // notices.
    EXPECT_EQ(posted, (QStringList{"line-2026-12-16", "overdue-2026-12-16"}));
}

TEST_F(SessionTest, ANewQuarterWeekOrDayAttachesTheStoresAgain)
{
    // New Year's Eve, so the next day starts a new quarter, week and day at once.
    Clock::set(at(2026, 12, 31, 10));
    session->start();
    signIn("ana");
    ASSERT_EQ(tasks->starts.size(), 1);

    session->tick();
    EXPECT_EQ(tasks->starts.size(), 1) << "same day: nothing to refresh";

    Clock::set(at(2027, 1, 1, 10)); // a new quarter
    session->tick();
    settle();
    ASSERT_EQ(tasks->starts.size(), 2);
    EXPECT_EQ(tasks->starts[1], std::make_pair(QString("acme"), QString("ana")));
    EXPECT_EQ(inbox->starts.size(), 2);
    EXPECT_EQ(okrs->authors.size(), 2);

    // The stores already attached on 2027-01-01, so a timer refresh on the same day starts
    // nothing.
    session->refreshOnTimer();
    settle();
    EXPECT_EQ(tasks->starts.size(), 2) << "attached for the new day already";

    // Signed out: nothing to re-attach, whatever the day.
    auth->setUser(std::nullopt);
    settle();
    // A later day after sign-out must not attach, because there is no member.
    Clock::set(at(2027, 1, 9, 10));
    session->tick();
    settle();
    EXPECT_EQ(tasks->starts.size(), 2);
}

} // namespace
