#pragma once

#include <optional>

class QKeyEvent;

// The main window's keyboard commands. The "cmd" chords are Ctrl chords on
// Linux, and remove is Ctrl+Backspace. Converts to and from its enumeration, so
// a Key is written Key::up and switched on like an enum.
class Key
{
public:
    enum Value { up, down, space, enter, cmdEnter, remove, escape, today, cmdN, cmdK };

    constexpr Key(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The command a key press stands for, or none. Alt or Meta held gives none;
    // Shift, Caps Lock and the keypad flag are not looked at. J and K move like
    // the arrows, Ctrl+F searches like Ctrl+K.
    static std::optional<Key> fromEvent(const QKeyEvent &event);

private:
    Value value_;
};
