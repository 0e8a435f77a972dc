// The settings shared by the suite's programs: language and skin in "GlobalConfig.xml" (written
// by the player, read by the player and the publisher) and the offered languages in
// "GlobalLanguageConfig.xml". Plain values and file I/O; any thread, one file at a time.
//
//   <GlobalConfig><Language>1</Language><Skin>0</Skin></GlobalConfig>
//   <GlobalLanguageConfig><Language Id="0" Name="简体中文"/>...</GlobalLanguageConfig>
#pragma once

#include <QList>
#include <QString>

struct LanguageInfo {
    int id = 0;
    QString name;
};

struct AllGlobalConfig {
    int language = 1;  // 0 Chinese, 1 English
    int skin = 0;
    QList<LanguageInfo> languages;
};

class GlobalCfgHelper {
public:
    GlobalCfgHelper();
    ~GlobalCfgHelper();

    // Reads `path`: a "GlobalConfig" document fills language and skin, a "GlobalLanguageConfig"
    // document replaces the language list. False, changing nothing, for a missing or unreadable
    // file, another document or a value that is not a number.
    bool ReadConfigFile(QString path, AllGlobalConfig* config);
    // Writes language and skin to `path` as a "GlobalConfig" document; the old file is replaced
    // only once the new one is complete.
    bool WriteConfigFile(QString path, AllGlobalConfig* config);
};
