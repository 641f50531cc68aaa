#pragma once

#include "LaunchAtLogin.h"

#include <QWidget>

class AuthService;
class OrgStore;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Switch;
class UserDefaults;

// The settings window: who is signed in, the org picker and sign-out, the
// quick-add chord, opening at login, the version with the update check, and
// notifications. It follows the sign-in service and the org store live; the
// two switches are written to the user defaults as soon as they flip.
// A window of fixed width, height from its content, never maximised, always
// placed fully on its screen; Esc closes it.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 420;
    static inline const QString launchAtLoginKey = QStringLiteral("mirvon.launchAtLogin");
    static inline const QString notifyKey = QStringLiteral("mirvon.notify");
    static inline const QString notifyCaption = QStringLiteral(
        "Agent messages as they arrive. Mirvon's line after 8am. Overdue tasks after 9am. One each, per day.");

    // launchAtLogin is called only when the member flips its switch.
    SettingsView(AuthService *auth, OrgStore *orgs, UserDefaults *defaults, LaunchAtLogin launchAtLogin,
                 QWidget *parent = nullptr);

    // Where a window of `size` (frame included) at `wanted` goes to lie
    // fully inside `screen` (top-left kept when it cannot fit).
    static QPoint placedOnScreen(const QPoint &wanted, const QSize &size, const QRect &screen);

Q_SIGNALS:
    // "Check for Updates…" was clicked.
    void checkForUpdatesRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshAccount();
    void refreshOrgs();
    void chooseOrg(int index);
    void fitHeight();

    AuthService *m_auth;
    OrgStore *m_orgs;
    UserDefaults *m_defaults;
    LaunchAtLogin m_launchAtLogin;

    QWidget *m_signedIn;
    QLabel *m_notSignedIn;
    QLabel *m_account;
    QWidget *m_orgRow;
    QWidget *m_orgDivider;
    QComboBox *m_orgPicker;
    Switch *m_openAtLogin;
    Switch *m_notify;
};
