/*
 * Fills a menu bar with the application menu and the Tasks menu, and runs the update check. Each
 * action captures only what it needs: the router or the session's UI state, taken from the
 * environment when the menus are built. The focus items go through requestFocus to UIState.
 * checkForUpdates awaits the updater and then shows one modal message box, chosen by the result's
 * status.
 */
#include "AppCommands.h"

#include "AboutWindow.h"
#include "AppEnvironment.h"
#include "WindowIds.h"
#include "Updater.h"
#include "WindowRouter.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

namespace AppCommands {

void requestFocus(UIState *ui, UIState::Target target)
{
    ui->requestFocus(target);
}

void addTo(QMenuBar *bar, const AppEnvironment &environment)
{
    QMenu *app = bar->addMenu(QStringLiteral("&Mirvon"));
    app->addAction(QStringLiteral("&About Mirvon"), [] {
        // A stack dialog run modally: exec returns when it closes, and it is destroyed at the end
        // of the lambda.
        AboutWindow about;
        about.exec();
    });
    // The returned task is not awaited.
    app->addAction(QStringLiteral("Check for &Updates…"), [] { checkForUpdates(); });
    app->addSeparator();
    // The router is captured by value when the menu is built.
    app->addAction(QStringLiteral("&Settings…"), QKeySequence(QStringLiteral("Ctrl+,")),
                   [router = environment.router] { router->open(WindowIds::settings, true); });
    app->addSeparator();
    app->addAction(QStringLiteral("&Quit Mirvon"), QKeySequence::Quit, qApp, &QApplication::quit);

    QMenu *tasks = bar->addMenu(QStringLiteral("&Tasks"));
    UIState *ui = environment.ui;
    // With an application-wide context, Ctrl+N and Ctrl+K fire whichever of the app's windows has
    // focus.
    QAction *newTask = tasks->addAction(QStringLiteral("&New Task"), [ui] { requestFocus(ui, UIState::Target::composer); });
    newTask->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    newTask->setShortcutContext(Qt::ApplicationShortcut);
    QAction *search = tasks->addAction(QStringLiteral("S&earch"), [ui] { requestFocus(ui, UIState::Target::search); });
    search->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    search->setShortcutContext(Qt::ApplicationShortcut);
    tasks->addSeparator();
    QAction *hint = tasks->addAction(QString::fromUtf8(tasksMenuHint));
    // Disabled, the item only shows the keys and cannot be triggered.
    hint->setEnabled(false);

    // F10 opens the first menu, as on the other desktops' windows; the menus
    // go on with the arrow keys.
    auto *firstMenu = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
    // The shortcut belongs to the bar's window, and making the application menu's action active
    // opens that menu.
    QObject::connect(firstMenu, &QShortcut::activated, bar, [bar, app] { bar->setActiveAction(app->menuAction()); });
}

QCoro::Task<void> checkForUpdates()
{
    const Updater::Result result = co_await Updater::shared().check();
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QStringLiteral("Check for Updates"));
    switch (result.status) {
    case Updater::Result::Status::Available:
        box.setText(QStringLiteral("Mirvon ") + result.version + QStringLiteral(" is available. You have ")
                    + Updater::versionString() + QStringLiteral("."));
        // With no valid page, the case breaks out and shows the plain box with its default button.
        if (result.page.isValid()) {
            QPushButton *open = box.addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
            box.addButton(QMessageBox::Close);
            // The one step the box offers is its primary button.
            box.setDefaultButton(open);
            box.exec();
            if (box.clickedButton() == open)
                QDesktopServices::openUrl(result.page);
            // Returns here so that the box is not shown a second time below.
            co_return;
        }
        break;
    case Updater::Result::Status::UpToDate:
        box.setText(QStringLiteral("You're up to date. Mirvon ") + Updater::versionString()
                    + QStringLiteral(" is the newest version."));
        break;
    case Updater::Result::Status::Failed:
        box.setText(QStringLiteral("Mirvon couldn't check for updates. Try again later."));
        break;
    }
    box.exec();
}

} // namespace AppCommands
