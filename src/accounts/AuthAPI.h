#pragma once

#include "AuthError.h"
#include "AuthTokens.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

// The client of the identity service (sign-in with a password or a Google ID
// token) and of the secure-token service (refresh). Every call builds its
// request afresh from the configuration; an instance only owns the network
// access of the thread it lives on, so use it on that thread.
class AuthAPI : public QObject
{
    Q_OBJECT

public:
    using Fields = QList<QPair<QString, QString>>;

    explicit AuthAPI(QObject *parent = nullptr);

    QCoro::Task<AuthResult<AuthTokens>> signInWithPassword(QString email, QString password);
    QCoro::Task<AuthResult<AuthTokens>> signInWithIdp(QString googleIdToken);
    QCoro::Task<AuthResult<AuthTokens>> refresh(AuthTokens current);

    // POST request for base + path + "?key=" + the API key. None when the
    // result is no acceptable service URL (https, or http to loopback only).
    static std::optional<QNetworkRequest> makeRequest(const QUrl &base, const QString &path);
    QCoro::Task<AuthResult<QJsonObject>> postForm(QUrl base, QString path, Fields fields);
    // The reply's JSON object; an error status becomes the service's code.
    QCoro::Task<AuthResult<QJsonObject>> send(QNetworkRequest request, QByteArray body);

    static AuthResult<AuthTokens> parseSignIn(const QJsonObject &reply);
    // A lifetime in seconds: a finite number, or a string that is wholly a
    // finite C-locale number; 3600 otherwise. The expiry made from it is kept
    // within the years 1 to 9999, which the saved session can hold.
    static double seconds(const QJsonValue &value);
    // The service's code in an error text: the first non-empty piece between
    // colons, trimmed of blanks and tabs.
    static QString errorCode(const QString &message);
    // Percent-encoded "name=value&..." form.
    static QByteArray formBody(const Fields &fields);

public Q_SLOTS:
    // Ends every request in flight with a cancellation error.
    void abortAll();

private:
    QNetworkAccessManager *m_network;
    QList<QPointer<QNetworkReply>> m_inFlight;
};
