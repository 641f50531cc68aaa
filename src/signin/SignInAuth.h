#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class QWidget;

// What the sign-in form and window need from the auth service: whether a
// sign-in runs, the message to show, who is signed in, and the two ways to
// start a sign-in. The form reads and calls nothing else.
class SignInAuth : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY signedInChanged)

public:
    using QObject::QObject;

    virtual bool busy() const = 0;
    // The last sign-in message; empty when there is none.
    virtual QString error() const = 0;
    virtual bool isSignedIn() const = 0;
    // Google sign-in has a client id to run with.
    virtual bool isGoogleConfigured() const = 0;

    virtual QCoro::Task<> signIn(QString email, QString password) = 0;
    // anchor: the window the browser hand-off belongs to, or none.
    virtual QCoro::Task<> signInWithGoogle(QWidget *anchor) = 0;

Q_SIGNALS:
    void busyChanged();
    void errorChanged();
    void signedInChanged();
};
