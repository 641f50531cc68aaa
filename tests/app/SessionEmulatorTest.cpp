// The session on the real sign-in service and stores against the emulators:
// a member signs in with e-mail and password, the stores attach to their org,
// sign-out empties them and a second sign-in attaches again; a remembered org
// the member has left is attached first and then left for theirs.
#include "AppConfig.h"
#include "AuthService.h"
#include "Database.h"
#include "DateISO.h"
#include "DesktopNotifier.h"
#include "FirestoreAuthBridge.h"
#include "OrgStore.h"
#include "Peers.h"
#include "Session.h"
#include "SessionAdapters.h"
#include "TaskStore.h"
#include "TextPrinting.h"
#include "UserDefaults.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Creates an account on the identity emulator; returns its user id.
QString signUp(const QString &auth, const QString &email, const QString &password)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1/accounts:signUp?key=demo").arg(auth)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body = QJsonDocument(QJsonObject{{"email", email}, {"password", password}, {"returnSecureToken", true}}).toJson();
    QNetworkReply *reply = network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer.value("localId").toString();
}

// An open task of the current quarter.
docdb::Map openTask(const QString &text, const QString &uid)
{
    const auto quarter = DateISO::currentQuarter();
    return {{"text", text}, {"ownerId", uid}, {"year", qint64(quarter.year)}, {"quarter", qint64(quarter.quarter)},
            {"done", false}, {"order", 1.0}};
}

void put(const QString &path, const docdb::Map &data)
{
    auto reference = docdb::Database::instance().document(path);
    ASSERT_TRUE(reference.ok()) << path.toStdString();
    const docdb::Status status = QCoro::waitFor(reference.value().set(data));
    ASSERT_FALSE(status) << status->description.toStdString();
}

// A project of its own on the emulators, a member signed up with
// "secret-123" and the org "acme" they belong to, holding one open task t1.
struct Member
{
    QString email;
    QString uid;
};

Member memberOfAcme()
{
    qunsetenv("MIRVON_MOCK");
    const QString firestore = Peers::address("firestore");
    const QString auth = Peers::address("auth");
    EXPECT_FALSE(firestore.isEmpty());
    EXPECT_FALSE(auth.isEmpty());

    AppConfig config = AppConfig::current();
    config.projectId = "demo-session-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    config.apiKey = "demo";
    config.firestoreEmulatorHost = firestore;
    config.identityUrl = QUrl("http://" + auth + "/identitytoolkit.googleapis.com");
    config.secureTokenUrl = QUrl("http://" + auth + "/securetoken.googleapis.com");
    AppConfig::set(config);
    docdb::Database::resetInstance();

    Member member;
    member.email = "session-" + QUuid::createUuid().toString(QUuid::Id128).left(8) + "@example.com";
    member.uid = signUp(auth, member.email, "secret-123");
    EXPECT_FALSE(member.uid.isEmpty());
    put("orgs/acme", {{"name", "Acme"}});
    put("orgs/acme/members/" + member.uid, {{"role", "member"}});
    put("orgs/acme/personalTasks/t1", openTask("Ship the deck", member.uid));
    FirestoreAuthBridge::registerProvider();
    return member;
}

} // namespace

TEST(SessionOnTheEmulators, SignInAttachesOnceSignOutEmptiesAndASecondSignInAttachesAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::useFile(dir.filePath("defaults.json"));
    // Seeded before anyone signs in: the emulator runs without rules.
    const Member member = memberOfAcme();
    const QString &email = member.email;
    const QString &uid = member.uid;
    ASSERT_FALSE(uid.isEmpty());

    DesktopNotifications center{QDBusConnection(QString())};
    DesktopNotifier notifier(&center);
    auto parts = SessionAdapters::make();
    auto *service = static_cast<AuthServicePort *>(parts.auth.get())->store();
    auto *orgs = static_cast<OrgStorePort *>(parts.orgs.get())->store();
    auto *tasks = static_cast<TaskStorePort *>(parts.tasks.get())->store();
    Session session(std::move(parts), &notifier);
    QStringList attaches;
    QObject::connect(&session, &Session::attached,
                     [&](const QString &org, const QString &member) { attaches << org + "/" + member; });
    session.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->resolved(); }, 10000));

    QCoro::waitFor(service->signIn(email, "secret-123"));
    ASSERT_TRUE(service->isSignedIn()) << service->errorText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tasks->open().size() == 1; }, 20000)) << "the member's task never arrived";
    EXPECT_EQ(tasks->open().first().id, "t1");
    EXPECT_EQ(orgs->selectedOrgId(), "acme");
    EXPECT_EQ(attaches, QStringList{"acme/" + uid});

    service->signOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tasks->open().isEmpty() && !tasks->orgId(); }, 10000));
    EXPECT_TRUE(orgs->orgs().isEmpty());

    QCoro::waitFor(service->signIn(email, "secret-123"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tasks->open().size() == 1; }, 20000)) << "no second attach";
    EXPECT_EQ(attaches, (QStringList{"acme/" + uid, "acme/" + uid}));
    service->signOut();
    QTest::qWait(200);
}

// The remembered org is one the member has left, with a task of theirs still
// in it: the stores start there at once, and once the orgs are read they move
// to the member's org and end with its tasks.
TEST(SessionOnTheEmulators, ARememberedOrgTheMemberLeftIsCorrectedByTheOrgsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::useFile(dir.filePath("defaults.json"));
    const Member member = memberOfAcme();
    ASSERT_FALSE(member.uid.isEmpty());
    put("orgs/left", {{"name", "Left"}});
    put("orgs/left/personalTasks/t0", openTask("From the org left", member.uid));
    UserDefaults::shared().setString(OrgStore::defaultsKey, "left");

    DesktopNotifications center{QDBusConnection(QString())};
    DesktopNotifier notifier(&center);
    auto parts = SessionAdapters::make();
    auto *service = static_cast<AuthServicePort *>(parts.auth.get())->store();
    auto *orgs = static_cast<OrgStorePort *>(parts.orgs.get())->store();
    auto *tasks = static_cast<TaskStorePort *>(parts.tasks.get())->store();
    Session session(std::move(parts), &notifier);
    QStringList attaches;
    QObject::connect(&session, &Session::attached,
                     [&](const QString &org, const QString &uid) { attaches << org + "/" + uid; });
    session.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->resolved(); }, 10000));

    QCoro::waitFor(service->signIn(member.email, "secret-123"));
    ASSERT_TRUE(service->isSignedIn()) << service->errorText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tasks->orgId() == "acme" && tasks->open().size() == 1; }, 20000))
        << "the stores never reached the member's org";
    EXPECT_EQ(tasks->open().first().id, "t1");
    EXPECT_EQ(attaches, (QStringList{"left/" + member.uid, "acme/" + member.uid}));
    EXPECT_EQ(orgs->selectedOrgId(), "acme");
    EXPECT_EQ(UserDefaults::shared().stringValue(OrgStore::defaultsKey), "acme");
    // Settled there: nothing from the org left comes after.
    QTest::qWait(300);
    EXPECT_EQ(tasks->orgId(), "acme");
    ASSERT_EQ(tasks->open().size(), 1);
    EXPECT_EQ(tasks->open().first().id, "t1");
    service->signOut();
    QTest::qWait(200);
}
