// The quick-add panel behind the real hot key on an X server, as the program
// wires them: each press toggles the panel from the event loop. Reports on
// stdout, one line each: "ready <registered 0|1>", "shown", "hidden".
#include "GlobalHotKey.h"
#include "QuickAddPanel.h"
#include "QuickAddView.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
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
    say(hotKey.isRegistered() ? "ready 1" : "ready 0");
    return app.exec();
}
