// The quick-add panel behind the real hot key on an X server, as the program
// wires them: each press toggles the panel from the event loop. Reports on
// stdout, one line each: "ready <registered 0|1>", "shown", "hidden",
// "focused" when the shown panel becomes the active window. Commands on stdin:
// "state" answers "state window=<X id> masked=<0|1>" for the panel.
#include "GlobalHotKey.h"
#include "KeyPanel.h"
#include "QuickAddPanel.h"
#include "QuickAddView.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QuickAddPanel panel([] { return new QuickAddView(QuickAddView::Context{nullptr, [] { return true; }}); });
    GlobalHotKey hotKey(GlobalHotKey::spaceKeysym, GlobalHotKey::quickAddModifiers);
    QObject::connect(&hotKey, &GlobalHotKey::pressed, &panel,
                     [&panel] { QTimer::singleShot(0, &panel, &QuickAddPanel::toggle); });
    QObject::connect(&panel, &QuickAddPanel::shown, [] { say("shown"); });
    QObject::connect(&panel, &QuickAddPanel::hidden, [] { say("hidden"); });
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, [&panel](QWindow *window) {
        if (window && panel.panel() && window == panel.panel()->windowHandle())
            say("focused");
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        if (QByteArray(buffer, int(n)).contains("state")) {
            KeyPanel *window = panel.panel();
            say("state window=" + QByteArray::number(window ? quint64(window->winId()) : 0)
                + " masked=" + (window && !window->mask().isEmpty() ? "1" : "0"));
        }
    });
    say(hotKey.isRegistered() ? "ready 1" : "ready 0");
    return app.exec();
}
