/*
 * Carries settings between the configuration and a dialog built on first use. Show copies the
 * configuration into a PlayerSetInfo and runs the dialog; its ApplyPlayerSetting signal leads to
 * Apply, which copies the values back and then reports. A setting added to one copy needs its
 * counterpart in the other.
 */
#include "SettingsEditor.h"

#include <QWidget>
#include <algorithm>
#include <iterator>

#include "CPlayerSetDlg.h"
#include "PlayerConfig.h"
#include "PlayerSetInfo.h"

namespace {
constexpr int kSettingDlgWidth = 560, kSettingDlgHeight = 470;
}  // namespace

SettingsEditor::SettingsEditor(QWidget* window, PlayerConfig& config)
    : QObject(window), m_pWindow(window), m_config(config)
{
}

bool SettingsEditor::Show(int topMode)
{
    if (m_pPlayerSetDlg == nullptr) {
        auto* dlg = new CPlayerSetDlg(m_pWindow);
        // Connected once, with the dialog's creation; connecting on each Show would run Apply
        // several times for one signal.
        connect(dlg, &CPlayerSetDlg::ApplyPlayerSetting, this, &SettingsEditor::Apply);
        dlg->resize(kSettingDlgWidth, kSettingDlgHeight);
        dlg->Init();
        m_pPlayerSetDlg = dlg;
    }
    // Returns before the fill below, which would overwrite what the user is editing.
    if (m_pPlayerSetDlg->isVisible())
        return true;
    const PlayerSettingConfig& cfg = m_config.setting;
    PlayerSetInfo info;
    // The top mode comes from the caller and goes back through Sig_Applied; it is not written to
    // the configuration here.
    info.nTopMode = topMode;
    info.nPlayLocateMode = cfg.PlayLocateMode;
    info.bExitSavePlaylistFiles = cfg.ExitKeepPlaylistFiles;
    info.bExitSavePlayProgress = cfg.KeepPlayProgress;
    info.bAutoAddSimilarFiles = cfg.AutoAddSimilarFileName;
    info.bStartHardDecodeEngine = cfg.SartHardDecodeEngine;
    info.strCapPicFolder = cfg.CapPicFolder;
    info.nCapPicSaveType = cfg.CapPicSaveType;
    info.nConCapPicMode = cfg.ConCapPicMode;
    info.nConCapPicGap = cfg.ConCapPicGap;
    info.nMaxConCapPicNum = cfg.MaxConCapPicNum;
    std::copy(std::begin(cfg.HotKeys), std::end(cfg.HotKeys), info.nHotKeys.begin());
    m_pPlayerSetDlg->SetPlayerSetInfo(&info);
    // Blocks until the dialog closes, while Apply can run from inside it.
    m_pPlayerSetDlg->exec();
    return true;
}

bool SettingsEditor::Apply()
{
    if (m_pPlayerSetDlg == nullptr)
        return false;
    PlayerSetInfo info;
    m_pPlayerSetDlg->GetPlayerSetInfo(&info);
    PlayerSettingConfig& cfg = m_config.setting;
    cfg.PlayLocateMode = info.nPlayLocateMode;
    cfg.ExitKeepPlaylistFiles = info.bExitSavePlaylistFiles;
    cfg.KeepPlayProgress = info.bExitSavePlayProgress;
    cfg.AutoAddSimilarFileName = info.bAutoAddSimilarFiles;
    cfg.SartHardDecodeEngine = info.bStartHardDecodeEngine;
    cfg.CapPicFolder = info.strCapPicFolder;
    cfg.CapPicSaveType = info.nCapPicSaveType;
    cfg.ConCapPicMode = info.nConCapPicMode;
    cfg.ConCapPicGap = info.nConCapPicGap;
    cfg.MaxConCapPicNum = info.nMaxConCapPicNum;
    // Both copies run over their whole source, so HotKeys and nHotKeys need the same length.
    std::copy(info.nHotKeys.begin(), info.nHotKeys.end(), std::begin(cfg.HotKeys));
    // Sent last, so that receivers find the new values in the configuration.
    emit Sig_Applied(info.nTopMode);
    return true;
}

void SettingsEditor::RetranslateUi()
{
    // A dialog not built yet has nothing to relabel.
    if (m_pPlayerSetDlg != nullptr)
        m_pPlayerSetDlg->RetranslateUi(m_pPlayerSetDlg);
}
