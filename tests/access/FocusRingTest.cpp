// Buttons drawn by a style sheet show the same keyboard ring as the theme's:
// when Tab reaches them, not when a click does, and standing out from their
// fill.
#include "MenuBarPopover.h"
#include "PictureChecks.h"
#include "PopoverScene.h"
#include "SignInWindow.h"
#include "TestAuth.h"
#include "ThemedApplication.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class StyleSheetButtons : public ::testing::Test
{
protected:
    ThemedApplication themed;
};

// The colour at `at` of the button as drawn now.
QColor pixel(QPushButton *button, QPoint at) { return button->grab().toImage().pixelColor(at); }

TEST_F(StyleSheetButtons, ShowTheKeyboardRingOnlyWhenTabReachesThem)
{
    TestAuth auth;
    SignInWindow signIn(auth.service);
    PopoverScene popover;
    signIn.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&signIn));
    signIn.findChild<QPushButton *>(QStringLiteral("useEmailButton"))->click();
    // Filled in, so "Sign in" is enabled.
    signIn.findChild<QLineEdit *>(QStringLiteral("emailField"))->setText(QStringLiteral("ana@northwind.example"));
    signIn.findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret"));

    const auto inSignIn = [&](const char *name) {
        signIn.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&signIn));
        return signIn.findChild<QPushButton *>(QLatin1String(name));
    };
    const auto inPopover = [&] {
        popover.popover->showFor(popover.icon);
        popover.popover->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(popover.popover.get()));
        for (QPushButton *button : popover.popover->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Sign in") && button->isVisible())
                return button;
        return static_cast<QPushButton *>(nullptr);
    };
    // Where the ring runs: on the edge of a plain button, inside the edge of
    // an accent-filled one.
    const struct
    {
        const char *name;
        std::function<QPushButton *()> button;
        int ringInset;
    } cases[] = {
        {"sign-in Continue with Google", [&] { return inSignIn("googleButton"); }, 2},
        {"sign-in Sign in", [&] { return inSignIn("signInButton"); }, 1},
        {"popover Sign in", inPopover, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton *button = c.button();
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
        const QPoint ringAt(c.ringInset, button->height() / 2);
        button->clearFocus();
        const QColor fill = pixel(button, ringAt);
        button->setFocus(Qt::MouseFocusReason);
        EXPECT_LT(PictureChecks::contrast(pixel(button, ringAt), fill), 1.1) << "a click shows no ring";
        button->clearFocus();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        const QColor ring = pixel(button, ringAt);
        EXPECT_GE(PictureChecks::contrast(ring, fill), 3.0) << ring.name().toStdString() << " on " << fill.name().toStdString();
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    }
}

} // namespace
