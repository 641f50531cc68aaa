#pragma once

#include "AppConfig.h"
#include "AuthService.h"
#include "EmulatorAccount.h"
#include "MemoryKeychain.h"
#include "Peers.h"
#include "SavedSession.h"
#include "WebSignIn.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

// The auth service of the app against the Auth emulator, with the saved
// session in memory and the browser replaced by a recorder of the pages it
// would open. Each rig has its own e-mail account.
struct SignInTestRig
{
    explicit SignInTestRig(bool googleConfigured = true)
        : saved(AppConfig::current())
    {
        address = Peers::address("auth");
        SavedSession::useKeychain(std::make_shared<MemoryKeychain>(), true);
        AppConfig config = EmulatorAccount::configFor(address);
        if (googleConfigured)
            config.oauthClientId = QStringLiteral("test-client.apps.example");
        else
            config.oauthClientId.reset();
        AppConfig::set(config);
        WebSignIn::setOpener([this](const QUrl &url) {
            openedPages.append(url);
            return true;
        });
        auth = std::make_unique<AuthService>();
        // The saved session (none) is published one turn after creation.
        EXPECT_TRUE(QTest::qWaitFor([this] { return auth->resolved(); }));
        email = "member-" + QUuid::createUuid().toString(QUuid::Id128) + "@example.test";
    }
    ~SignInTestRig()
    {
        auth.reset();
        WebSignIn::setOpener([](const QUrl &) { return false; });
        AppConfig::set(saved);
    }

    void createAccount(const QString &accountPassword)
    {
        const QString problem = EmulatorAccount::create(address, email, accountPassword);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
    // Waits until the running sign-in has ended.
    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !auth->busy(); }, 30000)) << "the sign-in did not end";
    }

    AppConfig saved;
    QString address;
    QString email;
    std::unique_ptr<AuthService> auth;
    QList<QUrl> openedPages;
};

// The form's parts, by the names the form gives them.
template<typename T> T *part(const QWidget *root, const char *name)
{
    T *widget = root->findChild<T *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}
