#include "ScriptedAuth.h"
#include "SignInWindow.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

void showAndWait(QWidget &window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

TEST(SignInWindowClosing, ClosesWhenAMemberBecomesSignedIn)
{
    ScriptedAuth auth;
    SignInWindow window(auth);
    showAndWait(window);
    auth.setSignedIn(false);
    EXPECT_TRUE(window.isVisible());
    auth.setSignedIn(true);
    EXPECT_FALSE(window.isVisible());
}

TEST(SignInWindowClosing, StaysOpenForAMemberAlreadySignedInWhenItOpened)
{
    ScriptedAuth auth;
    auth.setSignedIn(true);
    QStringList dismissed;
    SignInWindow window(auth, [&](const QString &id) { dismissed.append(id); });
    showAndWait(window);
    auth.setSignedIn(true);
    EXPECT_TRUE(dismissed.isEmpty());
    auth.setSignedIn(false);
    auth.setSignedIn(true);
    EXPECT_EQ(dismissed, QStringList{"signin"});
    // The router closes it, not the window itself.
    EXPECT_TRUE(window.isVisible());
}

TEST(SignInWindowClosing, EscapeAndTheCloseButtonClose)
{
    ScriptedAuth auth;
    SignInWindow window(auth);
    showAndWait(window);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    showAndWait(window);
    auto *close = window.findChild<QToolButton *>("closeButton");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST(SignInWindowLook, FixedSizeCentredAndRenderedToTheGallery)
{
    ScriptedAuth auth;
    auth.google = true;
    SignInWindow window(auth);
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

} // namespace
