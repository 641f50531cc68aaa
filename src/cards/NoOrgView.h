#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class AuthService;
class HandButton;
class QPushButton;

// What a signed-in member who belongs to no org sees: a short explanation,
// a link to the web app (left out when its address is not http or https)
// and "Sign out".
//
//   new NoOrgView(env.auth, AppConfig::current().webAppUrl);
class NoOrgView : public QWidget
{
    Q_OBJECT

public:
    NoOrgView(AuthService *auth, const QUrl &webApp, QWidget *parent = nullptr);

    // Null when the web app's address cannot be opened.
    HandButton *webLink() const { return link_; }
    QPushButton *signOutButton() const { return signOut_; }

private:
    QPointer<AuthService> auth_;
    QUrl webApp_;
    HandButton *link_ = nullptr;
    QPushButton *signOut_;
};
