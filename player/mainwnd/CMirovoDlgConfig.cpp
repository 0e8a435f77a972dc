// Loading and saving the player's configuration: "PlayerConfig.xml" first, then the suite's
// "GlobalConfig.xml", then the system language; the installed languages always have the last word.
#include <QDir>
#include <QLocale>

#include "CMirovoDlg.h"
#include "CPlayHelper.h"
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
    const QString saved = DataFile(name);
    return QFileInfo::exists(saved) ? saved : ProgramFile(name);
}
}  // namespace

bool SetDefaultPlayerSetting(PlayerConfig* cfg)
{
    if (cfg == nullptr)
        return false;
    cfg->setting = PlayerSettingConfig();
    cfg->setting.CapPicFolder = DefaultCapPicFolder();
    cfg->playlist.clear();
    return true;
}

bool CMirovoDlg::ReadConfiguration()
{
    SetDefaultPlayerSetting(&m_config);
    PlayerSettingConfig& setting = m_config.setting;
    if (!m_cfgHelper.ReadConfigFile(DataFile("PlayerConfig.xml"), &m_config)) {
        AllGlobalConfig global;
        global.language = -1;
        GlobalCfgHelper helper;
        if (helper.ReadConfigFile(GlobalFile("GlobalConfig.xml"), &global)) {
            setting.Language = global.language;
            setting.Skin = global.skin;
        } else {
            setting.Language = QLocale::system().language() == QLocale::Chinese &&
                                       QLocale::system().territory() == QLocale::China
                                   ? 0
                                   : 1;
            setting.Skin = 0;
        }
    }
    AllGlobalConfig installed;
    GlobalCfgHelper helper;
    if (!helper.ReadConfigFile(ProgramFile("GlobalLanguageConfig.xml"), &installed)) {
        setting.Language = 1;
        return true;
    }
    if (installed.languages.isEmpty()) {
        setting.Language = 1;
        return false;
    }
    m_config.Languages.assign(installed.languages.begin(), installed.languages.end());
    const bool known = std::any_of(m_config.Languages.begin(), m_config.Languages.end(),
                                   [&](const LanguageInfo& l) { return l.id == setting.Language; });
    if (!known)
        setting.Language = m_config.Languages.front().id;
    return true;
}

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
    m_config.setting.Skin = index;
    return true;
}
