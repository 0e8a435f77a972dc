// The code a key press stands for in the player's hot-key table: the key plus the modifiers the
// hot-key editor records (Ctrl, Alt, Shift), so a key of the keypad matches the same key of the
// main block.
#pragma once

#include <QKeyEvent>

inline int HotKeyCode(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers recorded =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    return event->key() + static_cast<int>(recorded);
}
