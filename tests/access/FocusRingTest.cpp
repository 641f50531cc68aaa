// Buttons drawn by a style sheet show the same keyboard ring as the theme's:
// when Tab reaches them, not when a click does, and standing out from their
// fill.
#include "AccountMenu.h"
#include "BarEntry.h"
#include "LaunchAtLogin.h"
#include "MenuBarPopover.h"
#include "OrgStore.h"
#include "PictureChecks.h"
#include "PopoverScene.h"
#include "SampleWindow.h"
#include "SettingsView.h"
#include "SignInWindow.h"
#include "Switch.h"
#include "TaskPage.h"
#include "TestAuth.h"
#include "ThemedApplication.h"
#include "TopBar.h"
#include "UserDefaults.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test gets the themed application, so buttons draw with the theme's style.
class StyleSheetButtons : public ::testing::Test
{
protected:
    ThemedApplication themed;
};

// The colour at `at` of the button as drawn now.
QColor pixel(QPushButton *button, QPoint at) { return button->grab().toImage().pixelColor(at); }

// Samples one pixel on the ring's path: a mouse focus must leave it nearly unchanged, and a Tab
// focus must move it 3:1 from the unfocused fill.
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

    // The window is made active first, since focus given to a widget in an inactive window is not
    // shown.
    const auto inSignIn = [&](const char *name) {
        signIn.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&signIn));
        return signIn.findChild<QPushButton *>(QLatin1String(name));
    };
    // Returns null when no visible "Sign in" is found, so the case's ASSERT fails rather than
    // crashing.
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
        // Pixels in from the button's left edge, where the ring is drawn.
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
        // For example, a 28-pixel-high button with inset 2 is sampled at (2, 14).
        const QPoint ringAt(c.ringInset, button->height() / 2);
        button->clearFocus();
        // The baseline is taken with no focus, so it shows only the button's own fill.
        const QColor fill = pixel(button, ringAt);
        button->setFocus(Qt::MouseFocusReason);
        // A ratio of 1 means the colours are the same; below 1.1 leaves room for small shading
        // differences.
        EXPECT_LT(PictureChecks::contrast(pixel(button, ringAt), fill), 1.1) << "a click shows no ring";
        // Cleared again, so the next focus arrives with the Tab reason and not as the earlier
        // mouse focus.
        button->clearFocus();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        const QColor ring = pixel(button, ringAt);
        EXPECT_GE(PictureChecks::contrast(ring, fill), 3.0) << ring.name().toStdString() << " on " << fill.name().toStdString();
        // The ring must also be reachable by Tab in real use, not only when focus is set by hand.
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    }
}

// The control's part of its window as drawn now, its background included.
QImage drawn(QWidget *control)
{
    QWidget *window = control->window();
    // Grabbing from the window instead of the control keeps the backgrounds that parents paint
    // under it, so the colours compared are those on screen.
    return window->grab(QRect(control->mapTo(window, QPoint(0, 0)), control->size())).toImage();
}

// Controls that draw their own focus: once Tab reaches one, the pixels that
// changed stand out 3:1 from what was there before, on enough of them to
// be a ring around the control (half its edge at least), not a tint.
TEST(KeyboardFocus, TheFootersOrganisationTheSwitchesAndTheBarsControlsShowARingAt3To1)
{
    // Created before any widget, so every control here draws with the theme's style.
    ThemedApplication themed;
    PopoverScene popover;
    popover.signIn();
    popover.loadSampleDay();
    TestAuth auth;
    auth.signIn("uid-ana", "ana.lindqvist@northwind.example", "Ana Lindqvist");
    OrgStore orgs;
    // One organisation has no domain and one has a domain.
    orgs.setOrgs({{"a", "Acme", std::nullopt}, {"b", "Birch", "birch.example"}});
    QTemporaryDir home;
    // The defaults file lives in a scratch directory that is removed with the test.
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    SettingsView settings(&auth.service, &orgs, &defaults,
                          LaunchAtLogin(QStringLiteral("mirvon-focus-ring-test"), QStringLiteral("Mirvon"), QStringLiteral("/opt/mirvon")));
    SampleWindow sample;

    const auto shown = [](QWidget *window) {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    };
    // Returns null if no switch has that accessible name, and the case's ASSERT reports it.
    const auto aSwitch = [&](bool on) -> QWidget * {
        shown(&settings);
        for (Switch *s : settings.findChildren<Switch *>())
            if (s->accessibleName() == QStringLiteral("Open at login")) {
                // Drawn on or off; nothing is written for it.
                const QSignalBlocker quiet(s);
                // Set under the blocker, so no listener reacts to the change.
                s->setChecked(on);
                return s;
            }
        return nullptr;
    };
    const struct
    {
        const char *name;
        std::function<QWidget *()> control;
    } cases[] = {
        {"popover's Organisation", [&]() -> QWidget * {
             // The popover is opened before it is activated, so its Organisation button exists and
             // can be visible.
             popover.popover->showFor(popover.icon);
             shown(popover.popover.get());
             for (QToolButton *b : popover.popover->findChildren<QToolButton *>())
                 if (b->accessibleName() == QStringLiteral("Organisation") && b->isVisible())
                     return b;
             return nullptr;
         }},
        {"Open at login, off", [&] { return aSwitch(false); }},
        {"Open at login, on", [&] { return aSwitch(true); }},
        {"top bar's link", [&]() -> QWidget * {
             shown(&sample.window);
             for (BarEntry *e : sample.window.taskPage()->topBar()->findChildren<BarEntry *>())
                 if (e->kind() == BarEntry::Kind::link && e->isVisible())
                     return e;
             return nullptr;
         }},
        {"top bar's account menu", [&]() -> QWidget * {
             shown(&sample.window);
             return sample.window.taskPage()->topBar()->findChild<AccountMenu *>();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *control = c.control();
        ASSERT_TRUE(control && control->isVisible());
        control->clearFocus();
        // Gives the repaint that follows losing focus time to land before the baseline is grabbed.
        QTest::qWait(50);
        const QImage before = drawn(control);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        const QImage after = drawn(control);
        int standing = 0;
        double best = 1;
        // Compares every pixel before and after, counting those that changed 3:1 or more and
        // keeping the largest ratio for the failure message.
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                const double ratio = PictureChecks::contrast(after.pixelColor(x, y), before.pixelColor(x, y));
                best = std::max(best, ratio);
                standing += ratio >= 3.0;
            }
        // Width plus height is half the perimeter. For example, a 40×20 control needs at least 60
        // changed pixels, more than a faint tint would give.
        const int halfEdge = control->width() + control->height();
        EXPECT_GE(standing, halfEdge) << "pixels at 3:1 or more: " << standing << ", the best " << best;
        // Focus is removed so the next case's baseline starts unfocused.
        control->clearFocus();
    }
}

} // namespace
