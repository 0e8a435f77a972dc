// The converter's three persistent settings (language, default output folder, default package size
// of device-stream recordings) in "LocalConfig.ini" of the program's data folder. One instance,
// created and loaded on first use; setters write through. GUI thread.
#pragma once

#include <memory>

#include <QString>

class QSettings;

class LocalConfig {
public:
    // The instance, loaded at the first call; null when the settings file cannot be opened.
    static LocalConfig* GetInstance();
    static void ReleaseInstance();

    ~LocalConfig();
    LocalConfig(const LocalConfig&) = delete;
    LocalConfig& operator=(const LocalConfig&) = delete;

    // Opens the file and reads its three keys, writing a default for each missing one.
    bool Load();

    // 0..18; a stored index outside them reads as English.
    int GetLanguage();
    QString GetOutputDir();
    // The package size in MB, clamped in place to 50..2047.
    int GetGranularity();

    // Each stores its value unchanged and writes it at once; nothing without an open file.
    void SetLanguage(int index);
    void SetOutputDir(const QString& folder);
    void SetGranularity(int size);

private:
    LocalConfig();

    // The default output folder: "Quintar" under the user's video folder. Made by whoever writes
    // the first output there, never just by starting the program.
    QString m_strOutputDir;
    int m_nLanguage = 0;
    int m_nGranularity = 100;
    std::unique_ptr<QSettings> m_pSettings;
};
