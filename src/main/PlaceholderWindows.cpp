/*
 * Builds the sign-in, main and settings windows as plain top-level widgets. Each gets an object
 * name from WindowIds, a title, a size and word-wrapped plain-text labels, and is returned through
 * withSessionEnvironment with the caller's environment. Only the main window is a QMainWindow, and
 * only it carries the app's commands on its menu bar.
 */
#include "PlaceholderWindows.h"

#include "AppCommands.h"
#include "AppEnvironment.h"
#include "WindowIds.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QVBoxLayout>

namespace PlaceholderWindows {

namespace {
// The label shows the string as plain text, so it is never read as rich text, and wraps long lines
// to the window's width. It has no parent until a layout takes it.
QLabel *plain(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
} // namespace

QWidget *makeSignIn(const AppEnvironment &environment)
{
    auto *w = new QWidget;
    w->setObjectName(WindowIds::signIn);
    w->setWindowTitle(QStringLiteral("Sign in to Mirvon"));
    auto *layout = new QVBoxLayout(w);
    layout->addWidget(plain(QStringLiteral("Sign in to Mirvon")));
    layout->addWidget(plain(QStringLiteral("Sign-in opens here.")));
    // No size is set on this window, so it takes the size its labels ask for.
    w->adjustSize();
    return withSessionEnvironment(w, environment);
}

QWidget *makeMain(const AppEnvironment &environment)
{
    auto *w = new QMainWindow;
    w->setObjectName(WindowIds::mainWindow);
    w->setWindowTitle(QStringLiteral("Mirvon"));
    w->setMinimumSize(760, 480);
    w->resize(960, 820);
    AppCommands::addTo(w->menuBar(), environment);
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(plain(QStringLiteral("Your tasks show here.")));
    layout->addStretch();
    w->setCentralWidget(central);
    return withSessionEnvironment(w, environment);
}

QWidget *makeSettings(const AppEnvironment &environment)
{
    auto *w = new QWidget;
    w->setObjectName(WindowIds::settings);
    w->setWindowTitle(QStringLiteral("Mirvon Settings"));
    // With the width fixed, the label wraps within 420 px and adjustSize below settles only the
    // height.
    w->setFixedWidth(420);
    auto *layout = new QVBoxLayout(w);
    layout->addWidget(plain(QStringLiteral("Settings open here once the session runs on its real stores.")));
    w->adjustSize();
    return withSessionEnvironment(w, environment);
}

} // namespace PlaceholderWindows
