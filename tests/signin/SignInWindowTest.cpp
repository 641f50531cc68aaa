#include "SignInTestRig.h"
#include "SignInView.h"
#include "SignInWindow.h"

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QToolButton>

namespace {

void showAndWait(QWidget &window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

void signInThroughTheForm(SignInTestRig &rig, SignInWindow &window, const QString &password)
{
    part<QLineEdit>(&window, "emailField")->setText(rig.email);
    part<QLineEdit>(&window, "passwordField")->setText(password);
    QTest::mouseClick(part<QPushButton>(&window, "signInButton"), Qt::LeftButton);
    rig.settle();
}

TEST(SignInWindowClosing, ClosesOnASuccessfulSignInOnly)
{
    SignInTestRig rig(false);
    rig.createAccount("right-password");
    SignInWindow window(*rig.auth);
    showAndWait(window);

    signInThroughTheForm(rig, window, "wrong-password");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(part<QLabel>(&window, "errorBox")->isVisible());

    signInThroughTheForm(rig, window, "right-password");
    EXPECT_TRUE(rig.auth->isSignedIn());
    EXPECT_FALSE(window.isVisible());
}

TEST(SignInWindowClosing, AMemberSignedInAtOpeningDoesNotCloseIt)
{
    SignInTestRig rig(false);
    rig.createAccount("pw-123456");
    QStringList dismissed;
    {
        SignInWindow first(*rig.auth);
        showAndWait(first);
        signInThroughTheForm(rig, first, "pw-123456");
        ASSERT_TRUE(rig.auth->isSignedIn());
    }
    SignInWindow window(*rig.auth, [&](const QString &id) { dismissed.append(id); });
    showAndWait(window);
    rig.auth->setMock(false); // republishes the member without a change
    EXPECT_TRUE(dismissed.isEmpty());

    rig.auth->signOut();
    EXPECT_TRUE(dismissed.isEmpty());
    signInThroughTheForm(rig, window, "pw-123456");
    EXPECT_EQ(dismissed, QStringList{"signin"});
    // The router closes it, not the window itself.
    EXPECT_TRUE(window.isVisible());
}

TEST(SignInWindowClosing, EscapeAndTheCloseButtonCloseAndReopeningStartsAfresh)
{
    SignInTestRig rig;
    SignInWindow window(*rig.auth);
    showAndWait(window);
    QTest::mouseClick(part<QPushButton>(&window, "useEmailButton"), Qt::LeftButton);
    QTest::keyClicks(part<QLineEdit>(&window, "emailField"), "typed@example.test");
    QTest::keyClick(part<QLineEdit>(&window, "emailField"), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    // A window kept by the router opens again with a new form.
    showAndWait(window);
    EXPECT_TRUE(part<QPushButton>(window.form(), "useEmailButton")->isVisible());
    EXPECT_FALSE(part<QLineEdit>(window.form(), "emailField")->isVisible());
    EXPECT_TRUE(part<QLineEdit>(window.form(), "emailField")->text().isEmpty());
    EXPECT_FALSE(window.form()->isEmailFormShown());

    QTest::mouseClick(part<QToolButton>(&window, "closeButton"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST(SignInWindowLook, FixedSizeCentredAndRenderedToTheGallery)
{
    SignInTestRig rig;
    SignInWindow window(*rig.auth);
    showAndWait(window);
    window.move(3, 3);
    window.hide();
    showAndWait(window);

    EXPECT_EQ(window.size(), QSize(SignInWindow::kWidth, SignInWindow::kHeight));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 2);

    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size() / image.devicePixelRatio(), QSize(720, 460));
    const QString gallery = qEnvironmentVariable("MIRVON_GALLERY_DIR");
    ASSERT_FALSE(gallery.isEmpty()) << "MIRVON_GALLERY_DIR is not set";
    ASSERT_TRUE(QDir().mkpath(gallery));
    ASSERT_TRUE(image.save(gallery + "/signin-window.png"));

    auto at = [&](int x, int y) { return QColor(image.pixel(QPoint(x, y) * image.devicePixelRatio())); };
    // The form side is the plain window background.
    EXPECT_EQ(at(715, 455), QColor(0xF8, 0xFA, 0xFC));
    // The panel darkens towards the bottom under the shade, where the texts sit.
    EXPECT_LT(at(300, 455).lightness(), at(300, 100).lightness());
    EXPECT_LT(at(300, 455).lightness(), 60);
}

TEST(SignInWindowLook, ALongMessageWrapsInsideTheForm)
{
    SignInTestRig rig;
    SignInWindow window(*rig.auth);
    showAndWait(window);
    QTest::mouseClick(part<QPushButton>(&window, "useEmailButton"), Qt::LeftButton);
    const QString message = "Your session ended. Sign in again. <i>This line is long enough to need a few lines of its own.</i>";
    rig.auth->signOut(message);

    QLabel *box = part<QLabel>(&window, "errorBox");
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), message);
    // The form's content is 272 wide; the message wraps within it instead of widening it.
    EXPECT_LE(box->width(), 272);
    EXPECT_GE(box->height(), 2 * box->fontMetrics().height() + 16);
    EXPECT_EQ(window.size(), QSize(SignInWindow::kWidth, SignInWindow::kHeight));
    // The e-mail form has faded in when its opacity effect is gone.
    QWidget *fields = part<QLineEdit>(&window, "emailField")->parentWidget();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fields->graphicsEffect() == nullptr; }));
    const QString gallery = qEnvironmentVariable("MIRVON_GALLERY_DIR");
    ASSERT_TRUE(QDir().mkpath(gallery));
    EXPECT_TRUE(window.grab().save(gallery + "/signin-window-error.png"));
}

} // namespace
