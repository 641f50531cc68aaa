#include "ScriptedAuth.h"
#include "SignInView.h"

#include "AppConfig.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Receives the URLs the form hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

struct Form
{
    explicit Form(bool google)
    {
        auth.google = google;
        view = std::make_unique<SignInView>(auth);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    template<typename T> T *child(const char *name) const
    {
        T *widget = view->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit *email() const { return child<QLineEdit>("emailField"); }
    QLineEdit *password() const { return child<QLineEdit>("passwordField"); }
    QPushButton *signIn() const { return child<QPushButton>("signInButton"); }
    QPushButton *google() const { return child<QPushButton>("googleButton"); }
    QPushButton *useEmail() const { return child<QPushButton>("useEmailButton"); }
    QLabel *errorBox() const { return child<QLabel>("errorBox"); }
    QWidget *spinner() const { return child<QWidget>("spinner"); }

    ScriptedAuth auth;
    std::unique_ptr<SignInView> view;
};

TEST(SignInForm, OpensWithGoogleOrWithTheEmailForm)
{
    {
        Form form(true);
        EXPECT_TRUE(form.google()->isVisible());
        EXPECT_TRUE(form.useEmail()->isVisible());
        EXPECT_FALSE(form.email()->isVisible());
        EXPECT_FALSE(form.errorBox()->isVisible());
        EXPECT_FALSE(form.spinner()->isVisible());
    }
    {
        Form form(false);
        EXPECT_FALSE(form.google()->isVisible());
        EXPECT_FALSE(form.useEmail()->isVisible());
        EXPECT_TRUE(form.email()->isVisible());
        EXPECT_TRUE(form.password()->isVisible());
        // No field is focused until the member picks one.
        EXPECT_FALSE(form.email()->hasFocus());
        EXPECT_FALSE(form.password()->hasFocus());
    }
}

TEST(SignInForm, UseEmailInsteadRevealsTheFormAndFocusesEmail)
{
    Form form(true);
    QTest::mouseClick(form.useEmail(), Qt::LeftButton);
    EXPECT_FALSE(form.useEmail()->isVisible());
    EXPECT_TRUE(form.google()->isVisible());
    EXPECT_TRUE(form.email()->isVisible());
    EXPECT_TRUE(form.email()->hasFocus());
    EXPECT_TRUE(form.view->isEmailFormShown());
}

TEST(SignInForm, SignInButtonNeedsBothFieldsAndNoSignInRunning)
{
    struct Case { QString email, password; bool enabled; };
    const Case cases[] = {
        {"", "", false}, {"a@b.c", "", false}, {"", "pw", false},
        {"a@b.c", "pw", true}, {" ", " ", true},
    };
    Form form(false);
    for (const Case &c : cases) {
        form.email()->setText(c.email);
        form.password()->setText(c.password);
        EXPECT_EQ(form.signIn()->isEnabled(), c.enabled) << c.email.toStdString() << "/" << c.password.toStdString();
    }
    form.email()->setText("a@b.c");
    form.password()->setText("pw");
    QTest::mouseClick(form.signIn(), Qt::LeftButton);
    EXPECT_FALSE(form.signIn()->isEnabled());
    form.auth.finish("");
    EXPECT_TRUE(form.signIn()->isEnabled());
}

TEST(SignInForm, ReturnInEmailMovesOnAndSendsNothing)
{
    Form form(false);
    form.email()->setFocus();
    QTest::keyClicks(form.email(), "a@b.c");
    form.password()->setText("secret");
    QTest::keyClick(form.email(), Qt::Key_Return);
    EXPECT_TRUE(form.auth.passwordCalls.isEmpty());
    EXPECT_TRUE(form.password()->hasFocus());

    // Return in the password field sends, once.
    QTest::keyClick(form.password(), Qt::Key_Return);
    ASSERT_EQ(form.auth.passwordCalls.size(), 1);
    EXPECT_EQ(form.auth.passwordCalls[0], (QStringList{"a@b.c", "secret"}));
}

TEST(SignInForm, ReturnInPasswordSendsTheFieldsAsTyped)
{
    struct Case { QString email, password; };
    const Case cases[] = {{"", "pw"}, {" Ann@Example.com ", " p w "}};
    for (const Case &c : cases) {
        Form form(false);
        form.email()->setText(c.email);
        form.password()->setText(c.password);
        form.password()->setFocus();
        QTest::keyClick(form.password(), Qt::Key_Return);
        ASSERT_EQ(form.auth.passwordCalls.size(), 1);
        EXPECT_EQ(form.auth.passwordCalls[0], (QStringList{c.email, c.password}));
        form.auth.finish("");
    }
}

TEST(SignInForm, ReturnOutsideTheFieldsPressesSignIn)
{
    Form form(false);
    form.email()->setText("a@b.c");
    form.password()->setText("pw");
    form.signIn()->setFocus();
    QTest::keyClick(form.signIn(), Qt::Key_Return);
    EXPECT_EQ(form.auth.passwordCalls.size(), 1);
}

TEST(SignInForm, BusyShowsSpinnerThenTheServiceMessageAsPlainText)
{
    Form form(true);
    QTest::mouseClick(form.useEmail(), Qt::LeftButton);
    form.email()->setText("a@b.c");
    form.password()->setText("pw");
    QTest::mouseClick(form.signIn(), Qt::LeftButton);

    EXPECT_TRUE(form.spinner()->isVisible());
    EXPECT_FALSE(form.google()->isEnabled());
    EXPECT_FALSE(form.signIn()->isEnabled());
    EXPECT_TRUE(form.email()->isEnabled());
    EXPECT_TRUE(form.password()->isEnabled());

    const QString message = "<b>Wrong</b> email or password.";
    form.auth.finish(message);
    EXPECT_FALSE(form.spinner()->isVisible());
    EXPECT_TRUE(form.errorBox()->isVisible());
    EXPECT_EQ(form.errorBox()->text(), message);
    EXPECT_EQ(form.errorBox()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(form.signIn()->isEnabled());
    // What was typed stays for the next try.
    EXPECT_EQ(form.email()->text(), "a@b.c");
    EXPECT_EQ(form.password()->text(), "pw");

    // A new sign-in clears the box while it runs.
    QTest::mouseClick(form.signIn(), Qt::LeftButton);
    EXPECT_FALSE(form.errorBox()->isVisible());
    form.auth.finish("");
    EXPECT_FALSE(form.errorBox()->isVisible());
}

TEST(SignInForm, GoogleIsAnchoredToTheActiveWindow)
{
    Form form(true);
    QTest::mouseClick(form.google(), Qt::LeftButton);
    EXPECT_EQ(form.auth.googleCalls, 1);
    EXPECT_EQ(form.auth.lastAnchor, form.view.get());
    form.auth.finish("");
    EXPECT_TRUE(form.google()->isEnabled());
}

TEST(SignInForm, WebLinkOpensTheWebAppOnlyForWebAddresses)
{
    const AppConfig saved = AppConfig::current();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("file", &catcher, "open");

    struct Case { QString url; bool opened; };
    const Case cases[] = {{"https://web.example.test", true}, {"http://127.0.0.1:9/", true},
                          {"file:///etc/passwd", false}, {"javascript:alert(1)", false}};
    for (const Case &c : cases) {
        AppConfig config = saved;
        config.webAppUrl = QUrl(c.url);
        AppConfig::set(config);
        catcher.urls.clear();
        Form form(false);
        QTest::mouseClick(form.child<QPushButton>("webLink"), Qt::LeftButton);
        EXPECT_EQ(catcher.urls, c.opened ? QList<QUrl>{QUrl(c.url)} : QList<QUrl>{}) << c.url.toStdString();
    }
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("file");
    AppConfig::set(saved);
}

} // namespace

#include "SignInViewTest.moc"
