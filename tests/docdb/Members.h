/*
 * Creates accounts on the Auth emulator peer for tests. It blocks on a local event loop until the
 * sign-up reply arrives, then returns the new account's uid and id token.
 */
#pragma once

#include "Peers.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

// A member of the Auth emulator peer.
struct Member { QString uid; QString idToken; };

// A new account on the Auth emulator, signed in.
inline Member signUp(const QString &email)
{
    const QString auth = Peers::address("auth");
    // With no auth peer, an empty Member comes back; callers catch this with their isEmpty checks
    // on the token.
    if (auth.isEmpty())
        return {};
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl("http://" + auth + "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=test"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QJsonObject body{{"email", email}, {"password", "secret-123"}, {"returnSecureToken", true}};
    QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The manager lives on this stack frame, so the reply must finish before returning.
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << QJsonDocument(answer).toJson().toStdString();
    // On a failed request these keys are absent, so both strings come back empty.
    return Member{answer.value("localId").toString(), answer.value("idToken").toString()};
}
