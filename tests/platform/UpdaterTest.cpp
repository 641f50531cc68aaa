// The update check against a feed served on loopback.
#include "Updater.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// Answers every request with one fixed HTTP response.
class FeedServer : public QTcpServer
{
public:
    QByteArray status = "200 OK", body;
    int requests = 0;
    FeedServer()
    {
        // Port 0 lets the system pick a free loopback port, which url() reads back from
        // serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // Answers only once a read contains the blank line that ends the request headers,
                // so each request counts once.
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                ++requests;
                // Content-Length and Connection: close let the client know where the body ends,
                // and the socket is then closed after writing.
                s->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                s->disconnectFromHost();
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/releases.json").arg(serverPort())); }
};

Updater::Result runCheck(Updater &updater)
{
    std::optional<Updater::Result> result;
    QEventLoop loop;
    // The lambda is called at once, so the coroutine starts right away and runs up to its first
    // suspension.
    auto task = [&]() -> QCoro::Task<void> {
        result = co_await updater.check();
        loop.quit();
    }();
    // If check() completed without suspending, the result is already set, and entering the loop
    // would wait for a quit that already happened.
    if (!result)
        loop.exec();
    return *result;
}

TEST(UpdaterTest, TellsOfANewerVersionOnlyAndKeepsOnlySafePages)
{
    struct Case
    {
        QByteArray status, body;
        Updater::Result::Status expected;
        QString version;
        QUrl page;
    };
    // The installed version is 1.1.0. "1.10" is newer because parts compare as numbers. A
    // javascript: or plain http page yields an empty page, while the version is still reported.
    const QList<Case> cases = {
        {"200 OK", R"j({"version":"1.2.0","url":"https://mirvon.example/r/1.2.0"})j", Updater::Result::Status::Available,
         "1.2.0", QUrl("https://mirvon.example/r/1.2.0")},
        {"200 OK", R"j({"version":"1.10","url":"javascript:alert(1)"})j", Updater::Result::Status::Available, "1.10", {}},
        {"200 OK", R"j({"version":"1.2","url":"http://mirvon.example/plain"})j", Updater::Result::Status::Available, "1.2", {}},
        {"200 OK", R"j({"version":"1.1.0"})j", Updater::Result::Status::UpToDate, {}, {}},
        {"200 OK", R"j({"version":"0.9.9"})j", Updater::Result::Status::UpToDate, {}, {}},
        {"200 OK", R"j({"version":"soon"})j", Updater::Result::Status::Failed, {}, {}},
        {"200 OK", "not json", Updater::Result::Status::Failed, {}, {}},
        {"500 Internal Server Error", R"j({"version":"9.0"})j", Updater::Result::Status::Failed, {}, {}},
    };
    FeedServer server;
    ASSERT_TRUE(server.isListening());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        server.status = c.status;
        server.body = c.body;
        Updater updater(server.url(), "1.1.0");
        const Updater::Result r = runCheck(updater);
        EXPECT_EQ(r.status, c.expected);
        EXPECT_EQ(r.version, c.version);
        EXPECT_EQ(r.page, c.page);
    }
    // Every case, including the failing ones, has to reach the server exactly once.
    EXPECT_EQ(server.requests, cases.size());
}

TEST(UpdaterTest, RefusesAFeedThatIsNeitherHttpsNorLoopback)
{
    // A plain-http feed on a host other than loopback is expected to fail.
    Updater updater(QUrl("http://updates.mirvon.example/releases.json"), "1.0");
    EXPECT_EQ(runCheck(updater).status, Updater::Result::Status::Failed);
    // 9 is less than 10 as numbers, so 1.9 is older than 1.10. The next check expects missing
    // trailing parts to equal zeros.
    EXPECT_LT(Updater::compareVersions("1.9", "1.10"), 0);
    EXPECT_EQ(Updater::compareVersions("2.0", "2.0.0"), 0);
}

} // namespace
