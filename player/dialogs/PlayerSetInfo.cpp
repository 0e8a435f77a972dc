/*
 * Supplies the default hot keys and capture folder that a new PlayerSetInfo takes through its
 * member initialisers.
 */
#include "PlayerSetInfo.h"

#include <QDir>

#include "ProgramFolder.h"

namespace {

constexpr int Ctrl(int key)
{
    return int(Qt::ControlModifier) | key;
}

}  // namespace

const HotKeyTable& DefaultHotKeys()
{
    // An entry's position is its hot-key slot, so inserting or swapping one rebinds commands;
    // missing trailing entries would become 0, no key.
    static const HotKeyTable keys{
        Ctrl(Qt::Key_O), Ctrl(Qt::Key_D), Ctrl(Qt::Key_U),     Qt::Key_Space,      Ctrl(Qt::Key_S),
        Qt::Key_Right,   Qt::Key_Left,    Ctrl(Qt::Key_Right), Ctrl(Qt::Key_Left), Ctrl(Qt::Key_R),
        Qt::Key_Up,      Qt::Key_Down,    Ctrl(Qt::Key_K),     Ctrl(Qt::Key_J),    Qt::Key_F11,
        Ctrl(Qt::Key_F), Ctrl(Qt::Key_W), Ctrl(Qt::Key_Q),     Ctrl(Qt::Key_P)};
    return keys;
}

QString DefaultCapPicFolder()
{
    // The data folder is writable; the program's own folder may not be.
    return QDir::toNativeSeparators(pendula::GetProgramDataFolder() + "/Screenshot/");
}
