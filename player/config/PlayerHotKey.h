// The 19 keyboard commands of the player, in their fixed slot order: the slots of the saved
// configuration and of the settings dialog.
#pragma once

enum PlayerHotKey {
    HOTKEY_OPEN_FILES,
    HOTKEY_OPEN_FOLDER,
    HOTKEY_OPEN_URL,
    HOTKEY_PLAY_OR_PAUSE,
    HOTKEY_STOP,
    HOTKEY_FRAME_FORWARD,
    HOTKEY_FRAME_BACKWARD,
    HOTKEY_FAST,
    HOTKEY_SLOW,
    HOTKEY_RESTORE_SPEED,
    HOTKEY_VOLUME_UP,
    HOTKEY_VOLUME_DOWN,
    HOTKEY_GOTO_BEGIN,
    HOTKEY_GOTO_END,
    HOTKEY_CAP_PIC,
    HOTKEY_FULL_SCREEN,
    HOTKEY_EXIT,
    HOTKEY_REPEAT_AB,
    HOTKEY_FISHEYE_EXPANSION,
    HOTKEY_COUNT
};
