#include "Key.h"

#include <QKeyEvent>

std::optional<Key> Key::fromEvent(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Letters come as the layout's key, whatever Shift or Ctrl did to the
    // event's text, so Shift+J is J and Ctrl+K is K.
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return ctrl ? cmdEnter : enter;
    case Qt::Key_Space: return ctrl ? std::nullopt : std::optional<Key>(space);
    case Qt::Key_Backspace: return ctrl ? std::optional<Key>(remove) : std::nullopt;
    case Qt::Key_Escape: return escape;
    case Qt::Key_Down: return ctrl ? std::nullopt : std::optional<Key>(down);
    case Qt::Key_Up: return ctrl ? std::nullopt : std::optional<Key>(up);
    case Qt::Key_J: return ctrl ? std::nullopt : std::optional<Key>(down);
    case Qt::Key_K: return ctrl ? cmdK : up;
    case Qt::Key_T: return ctrl ? std::nullopt : std::optional<Key>(today);
    case Qt::Key_N: return ctrl ? std::optional<Key>(cmdN) : std::nullopt;
    case Qt::Key_F: return ctrl ? std::optional<Key>(cmdK) : std::nullopt;
    default: return std::nullopt;
    }
}
