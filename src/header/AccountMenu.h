#pragma once

#include "HandButton.h"

class AuthService;
class Avatar;
class FaviconLoader;
class OrgStore;
class PopoverWindow;

// The account button at the end of the top bar: the member's initials and a
// chevron. It drops down a menu with who is signed in, the member's orgs
// (the selected one checked; a click switches to it), a disabled
// "Add account", "Settings" and "Sign out". Each row closes the menu before
// it acts. The menu re-reads the sign-in service and the org store whenever
// they change.
class AccountMenu : public HandButton
{
    Q_OBJECT

public:
    static constexpr int menuWidth = 256;

    // favicons may be null: org badges show their initials only.
    AccountMenu(AuthService *auth, OrgStore *orgs, FaviconLoader *favicons, QWidget *parent = nullptr);

    bool isOpen() const;
    // The drop-down window (exists while the button does; shown when open).
    PopoverWindow *menu() const { return m_menu; }

    void toggleOpen();
    void selectOrg(const QString &orgId);
    void openSettings();
    void signOut();

    // The name the avatar's initials come from: display name, else e-mail, else "?".
    static QString avatarName(const AuthService &auth);

Q_SIGNALS:
    // The Settings row: the settings window should come up.
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshButton();
    void rebuildMenu();

    AuthService *m_auth;
    OrgStore *m_orgs;
    FaviconLoader *m_favicons;
    Avatar *m_avatar;
    PopoverWindow *m_menu;
    QWidget *m_menuContent = nullptr;
};
