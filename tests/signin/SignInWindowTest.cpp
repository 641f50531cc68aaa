#include "PictureChecks.h"
#include "SignInTestRig.h"
#include "SignInView.h"
#include "SignInWindow.h"

#include <QLabel>
#include <QTextLayout>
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

TEST(SignInWindowLook, FixedSizeCentredAndSetApartByItsEdge)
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

    auto at = [&](int x, int y) { return QColor(image.pixel(QPoint(x, y) * image.devicePixelRatio())); };
    // Without a title bar, an edge all round sets the window apart from a
    // light window under it.
    for (const QPoint edge : {QPoint(0, 0), QPoint(360, 0), QPoint(719, 230), QPoint(500, 459), QPoint(0, 230)})
        EXPECT_GE(PictureChecks::contrast(at(edge.x(), edge.y()), QColor(0xF8, 0xFA, 0xFC)), 1.8)
            << edge.x() << "," << edge.y() << " " << at(edge.x(), edge.y()).name().toStdString();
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
    const QStringList found = PictureChecks::cutText(&window) + PictureChecks::clipped(&window);
    EXPECT_TRUE(found.isEmpty()) << PictureChecks::lines(found);
}

// The help line breaks into lines of even length: no word is left alone on
// the last.
TEST(SignInWindowLook, TheHelpLineLeavesNoWordAlone)
{
    SignInTestRig rig;
    SignInWindow window(*rig.auth);
    showAndWait(window);
    QLabel *help = part<QLabel>(&window, "helpLine");
    QTextLayout layout(help->text(), help->font());
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(help->contentsRect().width());
        lines << help->text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QLatin1Char(' '))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_LE(help->width(), 272) << "within the form's column";
    EXPECT_TRUE(PictureChecks::cutText(help->parentWidget()).isEmpty());
}

} // namespace
