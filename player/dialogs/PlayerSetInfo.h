// The settings record that the main window and the settings dialog exchange, with its defaults.
#pragma once

#include <array>

#include <QString>

// The 19 keyboard commands, in their fixed slot order.
enum PlayerHotKey {
    HOTKEY_OPEN_FILES = 0,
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

using HotKeyTable = std::array<int, HOTKEY_COUNT>;

// Qt key codes with Qt's modifier bits; 0 is no key.
const HotKeyTable& DefaultHotKeys();

// The capture folder that "Restore" gives: "Screenshot" beside the program, ending in a separator.
QString DefaultCapPicFolder();

struct PlayerSetInfo {
    int nTopMode = 0;         // 0 never on top, 1 while playing, 2 always
    int nPlayLocateMode = 1;  // 0 by time stamp, 1 by frame
    bool bExitSavePlaylistFiles = false;
    bool bExitSavePlayProgress = false;
    bool bAutoAddSimilarFiles = false;
    bool bAutoShowGuide = false;
    bool bStartHardDecodeEngine = false;
    QString strCapPicFolder = DefaultCapPicFolder();
    int nCapPicSaveType = 0;  // 0 BMP, 1 JPEG
    int nConCapPicMode = 0;   // 0 by time, 1 by frame index
    int nConCapPicGap = 1;    // seconds or frames
    int nMaxConCapPicNum = 100;
    HotKeyTable nHotKeys = DefaultHotKeys();
};
