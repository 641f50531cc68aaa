#pragma once

#include "SignInAuth.h"

#include <QCoro/QCoroSignal>
#include <QList>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

// An auth service whose sign-ins wait until the test finishes them, so the
// form can be seen while one runs and after it ends.
class ScriptedAuth : public SignInAuth
{
    Q_OBJECT

public:
    bool google = true;
    QList<QStringList> passwordCalls;
    int googleCalls = 0;
    QWidget *lastAnchor = nullptr;

    bool busy() const override { return m_busy; }
    QString error() const override { return m_error; }
    bool isSignedIn() const override { return m_signedIn; }
    bool isGoogleConfigured() const override { return google; }

    QCoro::Task<> signIn(QString email, QString password) override
    {
        passwordCalls.append({email, password});
        co_await run();
    }
    QCoro::Task<> signInWithGoogle(QWidget *anchor) override
    {
        ++googleCalls;
        lastAnchor = anchor;
        co_await run();
    }

    // Ends the running sign-in with a message (empty: none) or as signed in.
    void finish(const QString &message, bool signedIn = false)
    {
        m_outcome = {message, signedIn};
        Q_EMIT finished();
        // The awaiting sign-in resumes on a later turn of the event loop.
        if (!QTest::qWaitFor([this] { return !m_busy; }))
            ADD_FAILURE() << "the sign-in did not end";
    }
    void setSignedIn(bool signedIn)
    {
        m_signedIn = signedIn;
        Q_EMIT signedInChanged();
    }

Q_SIGNALS:
    void finished();

private:
    QCoro::Task<> run()
    {
        m_busy = true;
        Q_EMIT busyChanged();
        m_error.clear();
        Q_EMIT errorChanged();
        co_await qCoro(this, &ScriptedAuth::finished);
        m_error = m_outcome.first;
        Q_EMIT errorChanged();
        if (m_outcome.second)
            setSignedIn(true);
        m_busy = false;
        Q_EMIT busyChanged();
    }

    bool m_busy = false;
    bool m_signedIn = false;
    QString m_error;
    std::pair<QString, bool> m_outcome;
};
