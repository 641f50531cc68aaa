#include "AccessibleWindows.h"
#include "AppConfig.h"
#include "AppDelegate.h"
#include "MenuBarLabel.h"
#include "MirvonApp.h"
#include "QuickAddPanel.h"
#include "SingleInstance.h"
#include "Theme.h"
#include "TrayPaintWait.h"
#include "WebSignIn.h"
#include "WindowRouter.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include <malloc.h>

namespace {
// How long the first window waits for a tray host that does not draw the icon.
constexpr int firstPaintCapMs = 1000;

// A later start's own activation token goes to the running copy with its
// arguments: on Wayland a window may take the focus only with one.
constexpr auto activationTokenPrefix = "--activation-token=";

QStringList handedOverArguments()
{
    QStringList arguments = QApplication::arguments().mid(1);
    const QByteArray token = qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN") ? qgetenv("DESKTOP_STARTUP_ID")
                                                                                  : qgetenv("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty())
        arguments.append(QLatin1String(activationTokenPrefix) + QString::fromUtf8(token));
    return arguments;
}

QString activationTokenIn(const QString &argument)
{
    return argument.startsWith(QLatin1String(activationTokenPrefix))
        ? argument.mid(int(qstrlen(activationTokenPrefix)))
        : QString();
}
} // namespace

int main(int argc, char **argv)
{
    // Listen results are parsed on gRPC's threads and freed on this one. With
    // glibc's default of an arena per thread, each arena keeps the high-water
    // mark of the largest result it parsed (a reset of every task), so
    // resident memory settles tens of MB above what is in use. Two arenas
    // keep that in check; MALLOC_ARENA_MAX set by hand still wins.
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
    // Before the application exists, so the accessibility bridge never reads
    // the app's windows any other way.
    AccessibleWindows::install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirvon"));
    QApplication::setOrganizationName(QStringLiteral("Mirvon"));
    QApplication::setApplicationVersion(QStringLiteral(MIRVON_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("mirvon"));
    // A tray app: closing its last window leaves it running.
    QApplication::setQuitOnLastWindowClosed(false);
    // A second start brings the running one forward (or hands it a sign-in
    // redirect) and leaves. Without the bus name the app still runs, alone.
    const QString appId = AppConfig::current().bundleId;
    auto *instance = new SingleInstance(appId, &app);
    if (!instance->claim()) {
        switch (instance->refusal()) {
        case SingleInstance::Refusal::anotherInstance:
            if (instance->handOver(handedOverArguments()))
                return 0;
            std::fprintf(stderr, "Mirvon is already running but did not answer; not starting a second copy.\n");
            return 1;
        case SingleInstance::Refusal::noBus:
            std::fprintf(stderr, "Mirvon: no session bus; running without the single-instance hand-over "
                                 "(a second start opens another copy; Google sign-in cannot return to this one).\n");
            break;
        case SingleInstance::Refusal::invalidName:
            std::fprintf(stderr, "Mirvon: the app id \"%s\" (bundleId in mirvon-config.json) is not a valid D-Bus "
                                 "name; running without the single-instance hand-over.\n",
                         qUtf8Printable(appId));
            break;
        case SingleInstance::Refusal::none:
            break;
        }
    }

    AppDelegate delegate;
    // The session starts on the first turn of the event loop, after the tray
    // icon is shown below and before what the session queues on creation.
    delegate.applicationDidFinishLaunching();
    MenuBarLabel *label = MirvonApp::buildScenes(delegate.session(), &delegate);
    const QString quickAddOption = QString::fromLatin1(AppDelegate::quickAddOption);
    if (QApplication::arguments().contains(quickAddOption)) {
        // Over the first window of the launch, which would otherwise take
        // the focus from the panel and so close it.
        QObject::connect(
            &WindowRouter::shared(), &WindowRouter::opened, &delegate,
            [&delegate] { QTimer::singleShot(0, &delegate, &AppDelegate::showQuickAdd); }, Qt::SingleShotConnection);
    }
    // A later start brings the main window forward, or, as `mirvon
    // --quick-add`, opens quick add in its place. The arguments come first.
    auto quickAddAsked = std::make_shared<bool>(false);
    QObject::connect(instance, &SingleInstance::activationRequested, label, [label, quickAddAsked] {
        if (!std::exchange(*quickAddAsked, false))
            label->openMainWindow();
    });
    // A browser sign-in ends in a second start with the redirect URL: hand it
    // to the sign-in that waits for it (one that is not ours is dropped there).
    QObject::connect(instance, &SingleInstance::argumentsReceived, &app,
                     [&delegate, quickAddAsked, quickAddOption](const QStringList &arguments) {
                         for (const QString &argument : arguments) {
                             if (argument == quickAddOption) {
                                 *quickAddAsked = true;
                                 delegate.showQuickAdd();
                             } else if (const QString token = activationTokenIn(argument); !token.isEmpty()) {
                                 // The later start's activation, which lets the panel take the focus.
                                 qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
                             } else {
                                 WebSignIn::deliverRedirect(QUrl(argument));
                             }
                         }
                     });

    // Start-up's tooling hook: a line on stdout whenever the shown icon changes
    // and once the event loop runs with the icon up, and when the quick-add
    // panel shows or hides (tests and benchmarks).
    if (qEnvironmentVariable("MIRVON_REPORT_READY") == QLatin1String("1")) {
        auto report = [label] {
            if (!label->trayIcon()->isVisible())
                return;
            const auto count = label->count();
            std::printf("tray-ready count=%s symbol=%d\n", count ? QByteArray::number(*count).constData() : "none",
                        int(label->symbol()));
            std::fflush(stdout);
        };
        QObject::connect(label, &MenuBarLabel::iconChanged, label, report, Qt::QueuedConnection);
        QTimer::singleShot(0, label, report);
        // And whenever the quick-add panel comes and goes, from when
        // launching has made it.
        QObject::connect(&delegate, &AppDelegate::launched, &delegate, [&delegate] {
            auto say = [](const char *line) {
                std::printf("%s\n", line);
                std::fflush(stdout);
            };
            QObject::connect(delegate.quickAdd(), &QuickAddPanel::shown, [say] { say("quick-add shown"); });
            QObject::connect(delegate.quickAdd(), &QuickAddPanel::hidden, [say] { say("quick-add hidden"); });
        });
    }
    // Everything the icon does not need waits until it has been drawn: the
    // font files (read on a thread while quick add is made; read earlier,
    // they held Qt's font database while the icon was being made), the
    // theme's style, quick add and its hot key, the theme's fonts and colours
    // on the application, and the first window.
    WindowRouter::shared().holdOpens();
    label->appear();
    TrayPaintWait::start(label->trayIcon(), firstPaintCapMs, [&delegate] {
        Theme::preloadFonts();
        delegate.applicationDidShowIcon();
        Theme::applyToApplication();
        WindowRouter::shared().releaseOpens();
    });
    return app.exec();
}
