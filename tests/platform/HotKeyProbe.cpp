// A small X11 client for the hot-key tests: it holds the quick-add chord and
// reports on stdout, one line each: "ready <registered 0|1>" once it has
// found its way to a hot key (or none), "pressed",
// "focused", "destroyed", "key <sequence>" for each other key its focused
// window receives, "raw <n>" for the presses of the chord's key the server has
// sent so far, repeats included, "passed <n>" for the presses of it that the
// hot key let on to Qt. Commands on stdin: "focus" shows and focuses a window
// of its own, "destroy" deletes the hot key while the process keeps running,
// "raw" and "passed" ask for the counts, "trigger" for "trigger <text>", the
// trigger as the settings window words it.
#include "GlobalHotKey.h"
#include "ProbeIO.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// Counts the presses of the chord's key it sees. Installed after the hot key,
// it sees every event before it (the last filter installed runs first);
// installed before, only what the hot key lets through.
struct RawCounter : QAbstractNativeEventFilter
{
    int presses = 0;
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & ~0x80) == XCB_KEY_PRESS
            && reinterpret_cast<const xcb_key_press_event_t *>(event)->detail == spaceKeycode)
            ++presses;
        return false;
    }
    xcb_keycode_t spaceKeycode = 0;
};

class KeyWindow : public QWidget
{
public:
    bool announceFocus = false; // once per "focus" command: grabs move the focus too

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ActivationChange && isActiveWindow() && announceFocus) {
            announceFocus = false;
            say("focused");
        }
        QWidget::changeEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Shift: case Qt::Key_Meta:
        case Qt::Key_NumLock: case Qt::Key_CapsLock:
            return;
        default:
            break;
        }
        const QByteArray text = QKeySequence(event->keyCombination()).toString().toUtf8();
        say("key " + text);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RawCounter raw, passed;
    if (auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(x11->connection());
        if (xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, GlobalHotKey::spaceKeysym)) {
            raw.spaceKeycode = passed.spaceKeycode = codes[0];
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
    }
    app.installNativeEventFilter(&passed);
    auto *hotKey = new GlobalHotKey(GlobalHotKey::spaceKeysym, GlobalHotKey::quickAddModifiers);
    QObject::connect(hotKey, &GlobalHotKey::pressed, [] { say("pressed"); });
    app.installNativeEventFilter(&raw);
    KeyWindow window;
    window.setWindowTitle(QStringLiteral("hot key probe"));
    window.resize(200, 100);

    readCommands([&](const QByteArray &commands) {
        if (commands.contains("focus")) {
            window.announceFocus = true;
            window.show();
            window.activateWindow();
        }
        if (commands.contains("raw"))
            say("raw " + QByteArray::number(raw.presses));
        if (commands.contains("passed"))
            say("passed " + QByteArray::number(passed.presses));
        if (commands.contains("trigger") && hotKey)
            say("trigger " + hotKey->triggerText().toUtf8());
        if (commands.contains("destroy")) {
            delete hotKey;
            hotKey = nullptr;
            say("destroyed");
        }
    });
    // Ready once the hot key has found its way (the portal answers later).
    auto ready = [hotKey] { say(hotKey->isRegistered() ? "ready 1" : "ready 0"); };
    if (hotKey->path() == GlobalHotKey::Path::pending)
        QObject::connect(hotKey, &GlobalHotKey::changed, &app, ready, Qt::SingleShotConnection);
    else
        ready();
    return app.exec();
}
