// The quick-add panel behind the real hot key on an X server, as the program
// wires them: each press toggles the panel from the event loop. Reports on
// stdout, one line each: "ready <registered 0|1>", "shown", "hidden",
// "focused" when the shown panel becomes the active window. Commands on stdin:
// "state" answers "state window=<X id> masked=<0|1>" for the panel.
#include "../platform/ProbeIO.h"
#include "GlobalHotKey.h"
#include "KeyPanel.h"
#include "QuickAddPanel.h"
#include "QuickAddView.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>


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

    readCommands([&](const QByteArray &commands) {
        if (commands.contains("state")) {
            KeyPanel *window = panel.panel();
            say("state window=" + QByteArray::number(window ? quint64(window->winId()) : 0)
                + " masked=" + (window && !window->mask().isEmpty() ? "1" : "0"));
        }
    });
    say(hotKey.isRegistered() ? "ready 1" : "ready 0");
    return app.exec();
}
