// The player's configuration in memory: settings, hot keys, capture options, the saved play list,
// the URL history and the file-cutting tool's folders. PlayerCfgHelper reads and writes it as
// "PlayerConfig.xml". Plain values.
#pragma once

#include <vector>

#include <QString>

#include "GlobalCfgHelper.h"
#include "PlayerHotKey.h"

// The element name of each hot-key slot, and its default key (the integer form of a key sequence).
struct HotKeySlot {
    const char* element;
    int defaultKey;
};
extern const HotKeySlot kHotKeySlots[HOTKEY_COUNT];

struct PlayerSettingConfig {
    int Language = 1;
    int Skin = 0;
    int PlayLocateMode = 1;  // 0 by time stamp, otherwise by frame
    bool ExitKeepPlaylistFiles = true;
    bool KeepPlayProgress = false;
    bool AutoAddSimilarFileName = false;
    bool SartHardDecodeEngine = false;
    int HotKeys[HOTKEY_COUNT] = {};
    QString CapPicFolder;
    int CapPicSaveType = 1;  // 0 BMP, otherwise JPEG
    int ConCapPicMode = 0;   // 0 by time, 1 by frame index
    int ConCapPicGap = 1;
    int MaxConCapPicNum = 100;

    PlayerSettingConfig();
};

struct PlaylistFileConfig {
    int MediaType = 0;  // 1 local file, 2 network stream
    QString FilePath;   // file path or stream URL
    bool IsEncrypt = false;
    QString DecryptKey;    // plain in memory only
    int TransmitMode = 0;  // 0 TCP, 1 UDP, 2 HTTP
    int Port = 0;
    int FilePlayProgress = 0;  // seconds played when the player last closed
};

struct TrimovaToolConfig {
    QString SrcDir;
    QString DstDir;
};

struct PlayerConfig {
    PlayerSettingConfig setting;
    std::vector<PlaylistFileConfig> playlist;
    std::vector<QString> urlRecords;  // newest first
    TrimovaToolConfig tool;
    std::vector<LanguageInfo> Languages;  // filled at start-up, not stored in the file
};
