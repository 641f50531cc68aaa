// Which key presses are main-window commands, with Linux's modifiers: Ctrl
// where the commands name Command, Backspace for Delete.
#include "WindowFixtures.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

// Each row is a key code, its modifiers, the text the event carries, and the command expected or
// none. Ctrl turns off the arrows, j, k, space and t. Ctrl turns Return into cmdEnter, Backspace
// into remove and N into cmdN, while Ctrl+F and Ctrl+Shift+K both give cmdK. Escape gives escape
// with or without Ctrl, and keypad Enter counts as Return. Alt, Meta, Ctrl+Alt and non-Latin key
// codes give nothing.
TEST(KeyFromEvent, MapsKeysAndModifiersToCommands)
{
    constexpr auto none = Qt::NoModifier;
    constexpr auto ctrl = Qt::ControlModifier;
    constexpr auto shift = Qt::ShiftModifier;
    constexpr auto alt = Qt::AltModifier;
    constexpr auto meta = Qt::MetaModifier;
    constexpr auto keypad = Qt::KeypadModifier;
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<Key> expected;
    } cases[] = {
        {Qt::Key_Up, none, {}, Key::up},
        {Qt::Key_Down, none, {}, Key::down},
        {Qt::Key_Up, ctrl, {}, std::nullopt},
        {Qt::Key_Down, ctrl, {}, std::nullopt},
        {Qt::Key_J, none, "j", Key::down},
        {Qt::Key_J, shift, "J", Key::down},
        {Qt::Key_K, none, "k", Key::up},
        {Qt::Key_J, ctrl, "\n", std::nullopt},
        {Qt::Key_J, meta, "j", std::nullopt}, // the other desktop's Control
        {Qt::Key_Space, alt, " ", std::nullopt},
        {Qt::Key_Space, none, " ", Key::space},
        {Qt::Key_Space, shift, " ", Key::space},
        {Qt::Key_Space, ctrl, " ", std::nullopt},
        {Qt::Key_Return, none, "\r", Key::enter},
        {Qt::Key_Enter, keypad, "\r", Key::enter},
        {Qt::Key_Return, ctrl, "\r", Key::cmdEnter},
        {Qt::Key_Enter, ctrl | keypad, "\r", Key::cmdEnter},
        {Qt::Key_Backspace, none, "\b", std::nullopt},
        {Qt::Key_Backspace, ctrl, "\b", Key::remove},
        {Qt::Key_Delete, ctrl, {}, std::nullopt},
        {Qt::Key_Escape, none, "\x1b", Key::escape},
        {Qt::Key_Escape, ctrl, "\x1b", Key::escape},
        {Qt::Key_T, none, "t", Key::today},
        {Qt::Key_T, ctrl, "\x14", std::nullopt},
        {Qt::Key_N, none, "n", std::nullopt},
        {Qt::Key_N, ctrl, "\x0e", Key::cmdN},
        {Qt::Key_K, ctrl, "\x0b", Key::cmdK},
        {Qt::Key_K, ctrl | shift, "\x0b", Key::cmdK},
        {Qt::Key_F, ctrl, "\x06", Key::cmdK},
        {Qt::Key_F, none, "f", std::nullopt},
        {Qt::Key_K, ctrl | alt, {}, std::nullopt},
        {Qt::Key_A, ctrl, "\x01", std::nullopt},
        {0x041E, none, QStringLiteral("о"), std::nullopt}, // J's place on a Russian layout
    };
    for (const auto &c : cases) {
        // The event carries only key, modifiers and text, so fromEvent decides from these three
        // alone.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        // A failing row prints its key code and modifier bits in hex to tell the rows apart.
        EXPECT_EQ(Key::fromEvent(event), c.expected)
            << "key 0x" << std::hex << c.key << " modifiers 0x" << c.modifiers.toInt();
    }
}
