// The settings record that the main window and the settings dialog exchange, with its defaults.
#pragma once

#include <array>

#include <QString>

#include "PlayerHotKey.h"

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
