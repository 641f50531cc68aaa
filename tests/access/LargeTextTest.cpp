// Every window at 150 % text (QT_FONT_DPI=144) on a 1280×800 screen, on a
// real X server and window manager: each fits the screen's free area, frame
// included, and what it shows at its foot is on screen.
#include "AboutWindow.h"
#include "LaunchAtLogin.h"
#include "MenuBarPopover.h"
#include "MenuBarView.h"
#include "MainWindow.h"
#include "OrgStore.h"
#include "PopoverScene.h"
#include "QuickAddPanel.h"
#include "QuickAddView.h"
#include "MainWindowView.h"
#include "ShellFixture.h"
#include "SettingsView.h"
#include "SignInWindow.h"
#include "SymbolButton.h"
#include "TaskDetail.h"
#include "TaskSheet.h"
#include "TestAuth.h"
#include "ThemedApplication.h"
#include "UserDefaults.h"
#include "SampleWindow.h"
#include "ViewSegmentsWalk.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class LargeText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        ASSERT_EQ(qgetenv("QT_FONT_DPI"), QByteArray("144")) << "the test runs at 150 % text";
        // Qt scales the whole window by the text's DPI: 1.5 device pixels a pixel.
        const QScreen *screen = QGuiApplication::primaryScreen();
        ASSERT_EQ(screen->size() * screen->devicePixelRatio(), QSize(1280, 800)) << "the test runs on a 1280x800 screen";
    }
    ThemedApplication themed;
};

std::string text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The window as the window manager placed it, frame included, once shown.
QRect placed(QWidget *window)
{
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    // The frame comes from the window manager a moment after the map.
    (void)QTest::qWaitFor([&] { return window->frameGeometry() != window->geometry(); }, 2000);
    return window->frameGeometry();
}

void expectOnScreen(QWidget *window, const char *what)
{
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = placed(window);
    EXPECT_TRUE(available.contains(frame)) << what << " at " << text(frame) << " on " << text(available);
}

// A control at the window's foot, on screen where it lies in the window.
void expectShown(QWidget *control, const char *what)
{
    ASSERT_TRUE(control) << what;
    EXPECT_TRUE(control->isVisible()) << what;
    const QRect on(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QRect available = control->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(on)) << what << " at " << text(on) << " on " << text(available);
    const QRect inWindow(control->mapTo(control->window(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(control->window()->rect().contains(inWindow)) << what << " is cut by its window";
}

TEST_F(LargeText, TheMainWindowAndTheTaskSheetFitTheScreenAndTheSheetScrolls)
{
    // Sized by its own rules for the screen, as the app opens it.
    Shell shell;
    shell.tasks.loadMock();
    shell.drafts.loadMock();
    shell.inbox.loadMock();
    MainWindowView window(shell.environment());
    window.show();
    expectOnScreen(&window, "the main window");
    // The task with the most in its editor.
    QString longest;
    int most = -1;
    for (const MTask &t : shell.tasks.open())
        if (int(t.tags.size() + t.subtasks.size()) > most) {
            most = int(t.tags.size() + t.subtasks.size());
            longest = t.id;
        }
    window.model()->openTask(longest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.sheet() && window.sheet()->isVisible(); }, 5000));
    TaskSheet *sheet = window.sheet();
    expectOnScreen(sheet, "the task sheet");
    // What does not fit scrolls inside it: its last buttons are reached.
    auto *scroll = sheet->detail()->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    expectShown(sheet->doneButton(), "the sheet's Done");
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    for (QAbstractButton *button : sheet->detail()->findChildren<QAbstractButton *>()) {
        if (button->text() != QLatin1String("Delete") && button->text() != QLatin1String("Mark done"))
            continue;
        scroll->ensureWidgetVisible(button);
        const QRect in(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(in)) << qPrintable(button->text()) << " cannot be scrolled to";
        expectShown(button, qPrintable(button->text()));
    }
}

// The keys on the view segments do at 150 % what they do at 100 %.
TEST_F(LargeText, TheViewSegmentsTakeTheSameKeysAsAtNormalSize)
{
    SampleWindow sample;
    walkTheViewSegments(sample.window);
}

TEST_F(LargeText, ThePopoverFitsAndShowsItsFooter)
{
    PopoverScene scene;
    scene.signIn();
    scene.loadSampleDay();
    MenuBarPopover *popover = scene.popover.get();
    // A tray at the top right of the screen.
    const QRect screen = popover->screen()->availableGeometry();
    popover->showFor(QRect(screen.right() - 80, screen.top(), 24, 24));
    const QRect shown = popover->geometry();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    // Its shadow may leave the screen; every button of the panel is on it,
    // but for those its column scrolls to.
    MenuBarView *view = popover->view();
    // Laid out again once the column has found its height.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popover->rect().contains(view->geometry()); }, 5000))
        << "the view " << text(view->geometry()) << " outgrows the popover " << text(popover->rect());
    // It came up at that size and place: the column's height limit holds
    // from the first fit on.
    EXPECT_EQ(text(popover->geometry()), text(shown));
    for (QAbstractButton *button : popover->findChildren<QAbstractButton *>())
        if (button->isVisible() && !view->scrollArea()->isAncestorOf(button))
            expectShown(button, qPrintable(button->accessibleName().isEmpty() ? button->text() : button->accessibleName()));
    expectShown(view->quitButton(), "Quit");
    expectShown(view->settingsButton(), "Settings");
}

TEST_F(LargeText, QuickAddSettingsAboutAndSignInFitTheScreen)
{
    TaskStore tasks;
    QuickAddPanel panel([&]() -> QWidget * { return new QuickAddView(QuickAddView::Context{&tasks, [] { return true; }}); });
    TestAuth auth;
    auth.signIn("uid-ana", "ana.lindqvist@northwind.example", "Ana Lindqvist");
    OrgStore orgs;
    orgs.setOrgs({{"a", "Acme", std::nullopt}, {"b", "Birch", "birch.example"}});
    SettingsView settings(&auth.service, &orgs, &UserDefaults::shared(),
                          LaunchAtLogin(QStringLiteral("mirvon-large-text-test"), QStringLiteral("Mirvon"), QStringLiteral("/opt/mirvon")));
    AboutWindow about;
    TestAuth signedOut;
    SignInWindow signIn(signedOut.service);
    const std::pair<const char *, std::function<QWidget *()>> windows[] = {
        {"quick add", [&]() -> QWidget * { panel.show(); EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isShown(); }, 5000)); return panel.content()->window(); }},
        {"settings", [&]() -> QWidget * { settings.show(); return &settings; }},
        {"About", [&]() -> QWidget * { about.show(); return &about; }},
        {"sign-in", [&]() -> QWidget * { signIn.show(); return &signIn; }},
    };
    for (const auto &[name, open] : windows) {
        SCOPED_TRACE(name);
        QWidget *window = open();
        expectOnScreen(window, name);
        // Each control of the window is inside it: nothing is cut at its foot.
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
            if (button->isVisible())
                expectShown(button, qPrintable(QStringLiteral("%1's %2").arg(QLatin1String(name), button->accessibleName().isEmpty() ? button->text() : button->accessibleName())));
        window->hide();
    }
}

} // namespace
