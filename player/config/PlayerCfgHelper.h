// Reads and writes "PlayerConfig.xml": the settings, hot keys and capture options, the saved play
// list, the URL history and the file-cutting tool's folders. Decryption keys and the passwords of
// stream URLs are stored protected for the user (UserSecretBox); the file is replaced atomically
// and is readable by its user only. GUI thread.
#pragma once

#include <QString>

#include "PlayerConfig.h"
#include "UserSecretBox.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class PlayerCfgHelper {
public:
    explicit PlayerCfgHelper(QString keyFilePath = UserSecretBox::DefaultKeyFilePath());

    // Fills `cfg` with what the file holds; appends play-list entries and URLs to its lists. False
    // for a missing, unreadable or malformed file, which leaves `cfg` untouched.
    bool ReadConfigFile(QString path, PlayerConfig* cfg);
    // Writes the whole file from `cfg`, carrying over the tool's section of the existing file.
    // False, leaving the file as it was, when a key cannot be protected (the user key file is
    // damaged): a key is never stored empty or in the clear.
    bool WriteConfigFile(QString path, PlayerConfig* cfg);
    // Keys of the last read that were stored protected but could not be read back (the user key
    // file is missing or damaged); they read as empty, so they are asked for again.
    int UnreadableKeys() const { return m_nUnreadableKeys; }
    // Writes the tool's section from `tool`, carrying over the other sections of the existing file.
    bool WriteTrimovaToolConfigFile(QString path, TrimovaToolConfig* tool);

    bool ReadPlayerSetting(const tinyxml2::XMLElement* section, PlayerSettingConfig* setting);
    bool ReadPlaylistFiles(const tinyxml2::XMLElement* section,
                           std::vector<PlaylistFileConfig>* files);
    bool ReadURLRecords(const tinyxml2::XMLElement* section, std::vector<QString>* urls);
    bool ReadTrimovaToolConfig(const tinyxml2::XMLElement* section, TrimovaToolConfig* tool);

    bool WritePlayerSetting(tinyxml2::XMLElement* section, const PlayerSettingConfig* setting);
    bool WritePlaylistFiles(tinyxml2::XMLElement* section,
                            const std::vector<PlaylistFileConfig>* files);
    bool WriteURLRecords(tinyxml2::XMLElement* section, const std::vector<QString>* urls);
    bool WriteTrimovaToolConfig(tinyxml2::XMLElement* section, const TrimovaToolConfig* tool);

    // An element `name` of `doc` with the value as its one text child; null for an empty name.
    static tinyxml2::XMLElement* AppendIntElement(tinyxml2::XMLDocument* doc, QString name,
                                                  int value);
    static tinyxml2::XMLElement* AppendTextElement(tinyxml2::XMLDocument* doc, QString name,
                                                   QString value);

private:
    // The document made of the four sections, saved atomically with mode 0600.
    bool SaveDocument(const QString& path, const PlayerConfig& sections);
    QString ProtectKey(const QString& key);
    QString UnprotectKey(const QString& text);
    // A stream URL with its password protected in place (or restored); others unchanged.
    QString ProtectUrl(const QString& url);
    QString UnprotectUrl(const QString& url);

    UserSecretBox m_secretBox;
    int m_nUnreadableKeys = 0;
    bool m_bKeyNotProtected = false;
};
