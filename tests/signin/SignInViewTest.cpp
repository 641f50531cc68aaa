#include "FakeBrowser.h"
#include "PictureChecks.h"
#include "SignInTestRig.h"
#include "SignInView.h"

#include <QDesktopServices>

#include <functional>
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

struct Form : SignInTestRig
{
    explicit Form(bool google = true) : SignInTestRig(google) { open(); }
    // A new form, as a sign-in window opened again builds it: after a change
    // of the configuration.
    void open()
    {
        view = std::make_unique<SignInView>(*auth);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    void configure(const std::function<void(AppConfig &)> &change)
    {
        AppConfig config = AppConfig::current();
        change(config);
        AppConfig::set(config);
        open();
    }
    QLineEdit *emailField() const { return part<QLineEdit>(view.get(), "emailField"); }
    QLineEdit *passwordField() const { return part<QLineEdit>(view.get(), "passwordField"); }
    QPushButton *signIn() const { return part<QPushButton>(view.get(), "signInButton"); }
    QPushButton *google() const { return part<QPushButton>(view.get(), "googleButton"); }
    QPushButton *useEmail() const { return part<QPushButton>(view.get(), "useEmailButton"); }
    QLabel *errorBox() const { return part<QLabel>(view.get(), "errorBox"); }
    QWidget *spinner() const { return part<QWidget>(view.get(), "spinner"); }

    std::unique_ptr<SignInView> view;
};

TEST(SignInForm, OpensWithGoogleOrWithTheEmailForm)
{
    {
        Form form(true);
        EXPECT_TRUE(form.google()->isVisible());
        EXPECT_TRUE(form.useEmail()->isVisible());
        EXPECT_FALSE(form.emailField()->isVisible());
        EXPECT_FALSE(form.errorBox()->isVisible());
        EXPECT_FALSE(form.spinner()->isVisible());
    }
    {
        Form form(false);
        EXPECT_FALSE(form.google()->isVisible());
        EXPECT_FALSE(form.useEmail()->isVisible());
        EXPECT_TRUE(form.emailField()->isVisible());
        EXPECT_TRUE(form.passwordField()->isVisible());
        // No field is focused until the member picks one.
        EXPECT_FALSE(form.emailField()->hasFocus());
        EXPECT_FALSE(form.passwordField()->hasFocus());
    }
}

TEST(SignInForm, UseEmailInsteadRevealsTheFormAndFocusesEmail)
{
    Form form;
    QTest::mouseClick(form.useEmail(), Qt::LeftButton);
    EXPECT_FALSE(form.useEmail()->isVisible());
    EXPECT_TRUE(form.google()->isVisible());
    EXPECT_TRUE(form.emailField()->isVisible());
    EXPECT_TRUE(form.emailField()->hasFocus());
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
        form.emailField()->setText(c.email);
        form.passwordField()->setText(c.password);
        EXPECT_EQ(form.signIn()->isEnabled(), c.enabled) << c.email.toStdString() << "/" << c.password.toStdString();
    }
}

TEST(SignInForm, WrongPasswordShowsTheServiceMessageAndReEnablesTheForm)
{
    Form form;
    form.createAccount("right-password");
    QTest::mouseClick(form.useEmail(), Qt::LeftButton);
    QTest::keyClicks(form.emailField(), form.email);
    form.passwordField()->setFocus();
    QTest::keyClicks(form.passwordField(), "wrong-password");
    QTest::mouseClick(form.signIn(), Qt::LeftButton);

    // While the request runs.
    ASSERT_TRUE(form.auth->busy());
    EXPECT_TRUE(form.spinner()->isVisible());
    EXPECT_FALSE(form.google()->isEnabled());
    EXPECT_FALSE(form.signIn()->isEnabled());
    EXPECT_TRUE(form.emailField()->isEnabled());
    EXPECT_TRUE(form.passwordField()->isEnabled());

    form.settle();
    EXPECT_FALSE(form.spinner()->isVisible());
    EXPECT_TRUE(form.errorBox()->isVisible());
    EXPECT_EQ(form.errorBox()->text(), "Wrong email or password.");
    EXPECT_EQ(form.errorBox()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(form.signIn()->isEnabled());
    EXPECT_TRUE(form.google()->isEnabled());
    EXPECT_FALSE(form.auth->isSignedIn());
    // What was typed stays for the next try.
    EXPECT_EQ(form.emailField()->text(), form.email);
    EXPECT_EQ(form.passwordField()->text(), "wrong-password");

    // The next try clears the box while it runs, and succeeding leaves none.
    form.passwordField()->setText("right-password");
    QTest::mouseClick(form.signIn(), Qt::LeftButton);
    EXPECT_FALSE(form.errorBox()->isVisible());
    form.settle();
    EXPECT_TRUE(form.auth->isSignedIn());
    EXPECT_FALSE(form.errorBox()->isVisible());
}

TEST(SignInForm, ReturnInEmailMovesOnAndSendsNothing)
{
    Form form(false);
    form.createAccount("pw-123456");
    form.emailField()->setFocus();
    QTest::keyClicks(form.emailField(), form.email);
    form.passwordField()->setText("pw-123456");
    QTest::keyClick(form.emailField(), Qt::Key_Return);
    EXPECT_FALSE(form.auth->busy());
    EXPECT_TRUE(form.passwordField()->hasFocus());

    // Return in the password field sends.
    QTest::keyClick(form.passwordField(), Qt::Key_Return);
    EXPECT_TRUE(form.auth->busy());
    form.settle();
    EXPECT_TRUE(form.auth->isSignedIn());
}

TEST(SignInForm, ReturnInPasswordSendsEvenAnEmptyEmail)
{
    Form form(false);
    form.passwordField()->setFocus();
    QTest::keyClicks(form.passwordField(), "pw");
    EXPECT_FALSE(form.signIn()->isEnabled());
    QTest::keyClick(form.passwordField(), Qt::Key_Return);
    EXPECT_TRUE(form.auth->busy());
    form.settle();
    EXPECT_TRUE(form.errorBox()->isVisible());
    EXPECT_FALSE(form.errorBox()->text().isEmpty());
    EXPECT_EQ(form.errorBox()->text(), form.auth->errorText());
}

TEST(SignInForm, FieldsAreSentAsTyped)
{
    // A password with outer spaces only works when it is sent untrimmed.
    Form form(false);
    form.createAccount("  spaced pass  ");
    form.emailField()->setText(form.email);
    form.passwordField()->setText("  spaced pass  ");
    form.signIn()->setFocus();
    // Return on a control that does not take it presses "Sign in".
    QTest::keyClick(form.signIn(), Qt::Key_Return);
    EXPECT_TRUE(form.auth->busy());
    form.settle();
    EXPECT_TRUE(form.auth->isSignedIn()) << form.auth->errorText().toStdString();
}

TEST(SignInForm, GoogleRunsTheWebSignInAndCancelReturnsToIdle)
{
    Form form;
    QTest::mouseClick(form.google(), Qt::LeftButton);
    ASSERT_EQ(form.openedPages.size(), 1);
    EXPECT_EQ(form.openedPages[0].scheme(), "https");
    EXPECT_TRUE(form.auth->busy());
    EXPECT_TRUE(form.spinner()->isVisible());
    EXPECT_FALSE(form.google()->isEnabled());

    // The member gives up on the page.
    form.auth->cancelGoogleSignIn();
    form.settle();
    EXPECT_FALSE(form.spinner()->isVisible());
    EXPECT_FALSE(form.errorBox()->isVisible());
    EXPECT_TRUE(form.google()->isEnabled());
    EXPECT_FALSE(form.auth->isSignedIn());
}

// A client id that is named but empty still offers Google; pressing it says
// where to set Google sign-in up, and opens nothing.
TEST(SignInForm, AnEmptyClientIdShowsGoogleAndSaysItIsNotSetUp)
{
    Form form;
    form.configure([](AppConfig &config) { config.oauthClientId = QString(); });
    EXPECT_TRUE(form.google()->isVisible());
    EXPECT_TRUE(form.useEmail()->isVisible());
    QTest::mouseClick(form.google(), Qt::LeftButton);
    form.settle();
    EXPECT_EQ(form.errorBox()->text(), "Google sign-in isn't set up for this copy of Mirvon yet. Sign in with your e-mail instead.");
    EXPECT_TRUE(form.google()->isEnabled());
    EXPECT_TRUE(form.openedPages.isEmpty());
    // At the height it asks for, the message box is whole inside the form.
    form.view->resize(form.view->width(), form.view->heightForWidth(form.view->width()));
    form.settle();
    const QStringList found = PictureChecks::cutText(form.view.get()) + PictureChecks::clipped(form.view.get());
    EXPECT_TRUE(found.isEmpty()) << PictureChecks::lines(found);
}

// No browser takes the page (xdg-open fails): the attempt ends at once with
// the failure, and the form is ready for another try.
TEST(SignInForm, GoogleWithoutABrowserEndsAtOnceAndReturnsToIdle)
{
    Form form;
    WebSignIn::setOpener({});
    FakeBrowser browser(3);
    QTest::mouseClick(form.google(), Qt::LeftButton);
    form.settle(); // well before the page's five minutes
    EXPECT_FALSE(form.spinner()->isVisible());
    EXPECT_TRUE(form.google()->isEnabled());
    EXPECT_EQ(form.errorBox()->text(), "Google sign-in failed (could not open the browser).");
    EXPECT_FALSE(browser.receivedUrl().isEmpty());
}

// Without an API key the form says the copy has no service, not "No network."
TEST(SignInForm, WithoutAServiceTheFormSaysSo)
{
    Form form(false);
    form.configure([](AppConfig &config) { config.apiKey.clear(); });
    form.emailField()->setText(form.email);
    form.passwordField()->setText("pw");
    QTest::mouseClick(form.signIn(), Qt::LeftButton);
    EXPECT_FALSE(form.auth->busy());
    EXPECT_TRUE(form.errorBox()->isVisible());
    EXPECT_EQ(form.errorBox()->text(), "This copy of Mirvon isn't connected to a Mirvon service yet, so it can't sign anyone in.");
}

TEST(SignInForm, GoogleIsAnchoredToTheActiveWindow)
{
    // Closing the window the sign-in belongs to gives it up.
    Form form;
    QTest::mouseClick(form.google(), Qt::LeftButton);
    ASSERT_TRUE(form.auth->busy());
    form.view->close();
    form.settle();
    EXPECT_TRUE(form.auth->errorText().isEmpty());
}

TEST(SignInForm, WebLinkOpensTheWebAppOnlyForWebAddresses)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("file", &catcher, "open");

    struct Case { QString url; bool opened; };
    const Case cases[] = {{"https://web.example.test", true}, {"http://127.0.0.1:9/", true},
                          {"file:///etc/passwd", false}, {"javascript:alert(1)", false}};
    for (const Case &c : cases) {
        Form form(false);
        AppConfig config = AppConfig::current();
        config.webAppUrl = QUrl(c.url);
        AppConfig::set(config);
        QTest::mouseClick(part<QPushButton>(form.view.get(), "webLink"), Qt::LeftButton);
        EXPECT_EQ(catcher.urls, c.opened ? QList<QUrl>{QUrl(c.url)} : QList<QUrl>{}) << c.url.toStdString();
        catcher.urls.clear();
    }
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("file");
}

} // namespace

#include "SignInViewTest.moc"
