#pragma once

#include <QObject>

class AuthPort;
class WindowRouter;

// Which window the app opens by itself: once the saved session has been read,
// "main" for a signed-in member and "signin" otherwise; after that "signin"
// whenever the member becomes signed out. Follows the sign-in state from its
// construction and acts on changes only (an equal value assigned again opens
// nothing); the tray label makes it and runs appear() when it shows.
class WindowPolicy : public QObject
{
    Q_OBJECT
public:
    WindowPolicy(AuthPort *auth, WindowRouter *router, QObject *parent = nullptr);

    // Takes the sign-in state as it is now and opens the first window when
    // the saved session has already been read.
    void appear();

private:
    void onResolvedChange();
    void onSignInChange();
    void openFirstWindow();

    AuthPort *m_auth;
    WindowRouter *m_router;
    bool m_resolved = false;
    bool m_signedOut = true;
};
