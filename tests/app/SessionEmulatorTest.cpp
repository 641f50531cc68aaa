// The session on the real sign-in service and stores against the emulators:
// a member signs in with e-mail and password, the stores attach to their org,
// sign-out empties them and a second sign-in attaches again.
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

void put(const QString &path, const docdb::Map &data)
{
    auto reference = docdb::Database::instance().document(path);
    ASSERT_TRUE(reference.ok()) << path.toStdString();
    const docdb::Status status = QCoro::waitFor(reference.value().set(data));
    ASSERT_FALSE(status) << status->description.toStdString();
}

} // namespace

TEST(SessionOnTheEmulators, SignInAttachesOnceSignOutEmptiesAndASecondSignInAttachesAgain)
{
    qunsetenv("MIRVON_MOCK");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::useFile(dir.filePath("defaults.json"));
    const QString firestore = Peers::address("firestore");
    const QString auth = Peers::address("auth");
    ASSERT_FALSE(firestore.isEmpty());
    ASSERT_FALSE(auth.isEmpty());

    AppConfig config = AppConfig::current();
    config.projectId = "demo-session-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    config.apiKey = "demo";
    config.firestoreEmulatorHost = firestore;
    config.identityUrl = QUrl("http://" + auth + "/identitytoolkit.googleapis.com");
    config.secureTokenUrl = QUrl("http://" + auth + "/securetoken.googleapis.com");
    AppConfig::set(config);
    docdb::Database::resetInstance();

    const QString email = "session-" + QUuid::createUuid().toString(QUuid::Id128).left(8) + "@example.com";
    const QString uid = signUp(auth, email, "secret-123");
    ASSERT_FALSE(uid.isEmpty());
    // Seeded before anyone signs in: the emulator runs without rules.
    const auto quarter = DateISO::currentQuarter();
    put("orgs/acme", {{"name", "Acme"}});
    put("orgs/acme/members/" + uid, {{"role", "member"}});
    put("orgs/acme/personalTasks/t1", {{"text", "Ship the deck"}, {"ownerId", uid}, {"year", qint64(quarter.year)},
                                       {"quarter", qint64(quarter.quarter)}, {"done", false}, {"order", 1.0}});
    FirestoreAuthBridge::registerProvider();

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
