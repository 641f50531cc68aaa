/*
 * Points the app's configuration at a local auth emulator and creates accounts on it for sign-in
 * tests. configFor copies the current AppConfig and replaces the project, the key and both service
 * URLs with plain http ones on the given host and port. create posts a sign-up request and blocks
 * in a local event loop for up to 30 s. It returns an empty string on success, or text saying why
 * the account could not be made.
 */
#include "EmulatorAccount.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

namespace EmulatorAccount {

AppConfig configFor(const QString &address)
{
    AppConfig config = AppConfig::current();
    config.projectId = "demo-mirvon";
    config.apiKey = "emulator-key";
    // Both services are reached on the one emulator address, each under its own path prefix.
    config.identityUrl = QUrl("http://" + address + "/identitytoolkit.googleapis.com");
    config.secureTokenUrl = QUrl("http://" + address + "/securetoken.googleapis.com");
    return config;
}

QString create(const QString &address, const QString &email, const QString &password)
{
    QUrl url("http://" + address + "/identitytoolkit.googleapis.com/v1/accounts:signUp");
    url.setQuery(QUrlQuery{{"key", "emulator-key"}});
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QByteArray body = QJsonDocument(QJsonObject{
        {"email", email}, {"password", password}, {"returnSecureToken", true}}).toJson(QJsonDocument::Compact);

    QNetworkAccessManager network;
    QNetworkReply *reply = network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer ends the wait after 30 s even when the emulator never answers, and the unfinished
    // reply is reported below.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QString problem;
    // isFinished tells a timeout apart from an answer, because the loop quits in both cases.
    if (!reply->isFinished())
        problem = "the Auth emulator did not answer the sign-up";
    else if (reply->error() != QNetworkReply::NoError)
        problem = "sign-up failed: " + QString::fromUtf8(reply->readAll());
    // The reply belongs to the manager on the stack. deleteLater only queues its deletion.
    reply->deleteLater();
    return problem;
}

} // namespace EmulatorAccount
