#pragma once

#include <QWidget>

class BusySpinner;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class AuthService;

// The sign-in form: Google and e-mail/password sign-in, a spinner while one
// runs, the auth service's last message and a link to the web app. It keeps
// only what is typed, whether the e-mail form is shown and the focus; busy and
// error come from `auth`. It never closes anything itself.
class SignInView : public QWidget
{
    Q_OBJECT

public:
    // The two fields that take keyboard focus, in tab order.
    enum class Field { email, password };

    explicit SignInView(AuthService &auth, QWidget *parent = nullptr);

    // Starts an e-mail sign-in with the fields exactly as typed.
    void submit();
    // Starts a Google sign-in anchored to the active window, else the first
    // window of the app, else none.
    void continueWithGoogle();
    // Reveals the e-mail form and puts the caret in the e-mail field.
    void showEmailForm();

    bool isEmailFormShown() const { return m_showEmail; }

    // The window the Google sign-in is anchored to, chosen as continueWithGoogle does.
    static QWidget *anchorWindow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The form's parts, top to bottom.
    QLayout *buildHeader();
    QLayout *buildActions();
    QWidget *buildEmailForm();
    void buildStatus(QVBoxLayout *stack);
    void buildWebLink(QVBoxLayout *stack);

    void refresh();
    void openWebApp();

    AuthService &m_auth;
    bool m_showEmail = false;
    bool m_shownOnce = false;

    QPushButton *m_google;
    QPushButton *m_useEmail;
    QWidget *m_emailForm;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QPushButton *m_signIn;
    BusySpinner *m_spinner;
    QLabel *m_error;
    QPushButton *m_webLink;
};
