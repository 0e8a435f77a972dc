// Loading and saving the player's configuration: "PlayerConfig.xml" first, then the suite's
// "GlobalConfig.xml", then the system language; the installed languages always have the last word.
// The play list and the windows' progress are kept in it at exit and listed again at start.
#include <QDir>
#include <QLocale>
#include <QTimer>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "GlobalCfgHelper.h"
#include "PlayerSetInfo.h"
#include "ProgramFolder.h"
#include "SkinManager.h"

namespace {
QString DataFile(const char* name)
{
    return CPlayHelper::LinkFolderAndFileName(pendula::GetProgramDataFolder(), name);
}

QString ProgramFile(const char* name)
{
    return CPlayHelper::LinkFolderAndFileName(pendula::GetProgramFolder(), name);
}

// The suite's file as this user saved it, else the one shipped beside the program.
QString GlobalFile(const char* name)
{
    // A saved copy hides the shipped one completely: the two files are not merged.
    const QString saved = DataFile(name);
    return QFileInfo::exists(saved) ? saved : ProgramFile(name);
}

// The saved form of a play-list row, with no progress.
PlaylistFileConfig RecordOf(const OpenInfo& row)
{
    // FilePlayProgress keeps its default here; SaveAndTeardown fills it in for records that come
    // from a play window.
    PlaylistFileConfig rec;
    rec.MediaType = row.nMediaType;
    rec.FilePath = row.strPath;
    rec.IsEncrypt = row.bEncrypted;
    rec.DecryptKey = row.strKey;
    rec.TransmitMode = row.nTransmitMode;
    rec.Port = row.nPort;
    return rec;
}
}  // namespace

// Resets the settings and the play list but leaves the list of languages alone. A null pointer is
// refused with false.
bool SetDefaultPlayerSetting(PlayerConfig* cfg)
{
    if (cfg == nullptr)
        return false;
    // The whole struct is replaced first; the capture folder has to follow, or this assignment
    // would wipe it out.
    cfg->setting = PlayerSettingConfig();
    cfg->setting.CapPicFolder = DefaultCapPicFolder();
    cfg->playlist.clear();
    return true;
}

bool CMirovoDlg::ReadConfiguration()
{
    // Defaults go in first because the fallbacks below set only language and skin; every other
    // setting then rests on what is filled in here.
    SetDefaultPlayerSetting(&m_config);
    PlayerSettingConfig& setting = m_config.setting;
    if (!m_cfgHelper.ReadConfigFile(DataFile("PlayerConfig.xml"), &m_config)) {
        AllGlobalConfig global;
        // If -1 is still there after the read and no installed language has that id, the check at
        // the end of this method replaces it.
        global.language = -1;
        GlobalCfgHelper helper;
        if (helper.ReadConfigFile(GlobalFile("GlobalConfig.xml"), &global)) {
            setting.Language = global.language;
            setting.Skin = global.skin;
        } else {
            // Both language and territory must match to get 0. A Chinese system set to Taiwan gets
            // 1, as does every other system.
            setting.Language = QLocale::system().language() == QLocale::Chinese &&
                                       QLocale::system().territory() == QLocale::China
                                   ? 0
                                   : 1;
            setting.Skin = 0;
        }
    }
    AllGlobalConfig installed;
    GlobalCfgHelper helper;
    // Without the list of installed languages the saved choice cannot be checked, so language 1 is
    // taken, and the method still reports success.
    if (!helper.ReadConfigFile(ProgramFile("GlobalLanguageConfig.xml"), &installed)) {
        setting.Language = 1;
        return true;
    }
    // A list that was read but is empty counts as a failure, unlike a list that could not be read.
    // Leaving here also keeps front() below from being called on an empty list.
    if (installed.languages.isEmpty()) {
        setting.Language = 1;
        return false;
    }
    m_config.Languages.assign(installed.languages.begin(), installed.languages.end());
    const bool known = std::any_of(m_config.Languages.begin(), m_config.Languages.end(),
                                   [&](const LanguageInfo& l) { return l.id == setting.Language; });
    // With languages 0 and 1 installed, a saved 5 becomes 0, the first in the list.
    if (!known)
        setting.Language = m_config.Languages.front().id;
    return true;
}

// Language and skin go into both files, so that GlobalFile finds the user's own copy at the next
// start. Only the result for PlayerConfig.xml is returned; a failure with GlobalConfig.xml is just
// logged.
bool CMirovoDlg::WriteConfiguration()
{
    AllGlobalConfig global;
    global.language = m_config.setting.Language;
    global.skin = m_config.setting.Skin;
    GlobalCfgHelper helper;
    if (!helper.WriteConfigFile(DataFile("GlobalConfig.xml"), &global))
        qWarning("could not write %s", qPrintable(DataFile("GlobalConfig.xml")));
    const bool ok = m_cfgHelper.WriteConfigFile(DataFile("PlayerConfig.xml"), &m_config);
    if (!ok)
        qWarning("could not write %s", qPrintable(DataFile("PlayerConfig.xml")));
    return ok;
}

bool CMirovoDlg::On_SkinIndexChanged(int index)
{
    SkinManager* skin = SkinManager::GetInstance();
    if (skin == nullptr)
        return false;
    // A skin that cannot be loaded leaves the one shown, and the one saved, as they were.
    if (!skin->ChangeSkin(index))
        return false;
    // The index changes only in memory here and reaches the disk with the next WriteConfiguration.
    m_config.setting.Skin = index;
    return true;
}

// Lists the saved records in their stored order until the play list holds kMaxPlaylistRows; the
// rest are dropped. Having nothing to restore counts as success.
bool CMirovoDlg::RestorePlaylist()
{
    // Records saved only for their progress are not listed when the keep-files setting is off.
    if (!m_config.setting.ExitKeepPlaylistFiles || m_pPlaylist == nullptr)
        return true;
    for (const PlaylistFileConfig& rec : m_config.playlist) {
        if (m_pPlaylist->count() >= kMaxPlaylistRows)
            break;
        OpenInfo info;
        info.nMediaType = rec.MediaType;
        info.strPath = rec.FilePath;
        // Media type 2 is a network stream, which needs transmit mode and port; a file needs its
        // key and encryption flag instead.
        if (rec.MediaType == 2) {
            info.nTransmitMode = rec.TransmitMode;
            info.nPort = rec.Port;
            m_pPlaylist->AddNetStream(&info);
        } else {
            info.strKey = rec.DecryptKey;
            info.bEncrypted = rec.IsEncrypt;
            m_pPlaylist->AddFile(&info);
        }
    }
    return true;
}

// Collects the play list, writes the configuration, then removes the timer and the skin observer.
// Collecting must come before writing, or the files would hold the old list.
bool CMirovoDlg::SaveAndTeardown()
{
    if (m_pPlaylist != nullptr && m_pDlgShow != nullptr) {
        // The saved list is rebuilt from nothing. If the play list or the play area is missing,
        // the records already in m_config are written back unchanged.
        m_config.playlist.clear();
        if (m_config.setting.KeepPlayProgress) {
            // Goes through all possible windows, not just those in the current layout. Only states
            // 1 and 2 with a path leave a record.
            for (int i = 0; i < kMaxPlayWnds; ++i) {
                const int state = m_pDlgShow->GetWndPlayState(i);
                const QString path = m_pDlgShow->GetWndFilePath(i);
                if ((state != 1 && state != 2) || path.isEmpty())
                    continue;
                // A window's file that is no row (any more) keeps the record's defaults.
                OpenInfo row;
                const int r = m_pPlaylist->FindRowByPath(path);
                // The row is reset because a failed GetOpenInfoByRow may have filled part of it.
                if (r < 0 || !m_pPlaylist->GetOpenInfoByRow(r, &row))
                    row = OpenInfo();
                // A reset row has no path, so the window's own path is set in either case.
                row.strPath = path;
                PlaylistFileConfig rec = RecordOf(row);
                rec.FilePlayProgress = static_cast<int>(m_pDlgShow->GetWndPlayedTime(i));
                m_config.playlist.push_back(rec);
            }
        }
        if (m_config.setting.ExitKeepPlaylistFiles) {
            for (int r = 0; r < m_pPlaylist->count(); ++r) {
                OpenInfo row;
                if (!m_pPlaylist->GetOpenInfoByRow(r, &row) || row.strPath.isEmpty())
                    continue;
                m_config.playlist.push_back(RecordOf(row));
            }
        }
    }
    WriteConfiguration();
    if (m_pPlayerTimer != nullptr) {
        m_pPlayerTimer->stop();
        delete m_pPlayerTimer;
        // Cleared so that a second call does not delete the timer again.
        m_pPlayerTimer = nullptr;
    }
    SkinManager* skin = SkinManager::PeekInstance();
    if (skin == nullptr)
        return false;
    // Takes this window off the manager's observers, so that it is not told of skin changes once
    // it is gone.
    skin->DelObserver(this);
    return true;
}
