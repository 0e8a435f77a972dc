// The main window's image commands, which hand on to their parts (colour, watermark, capture,
// continuous capture, partial zoom), and the dialogs that belong to the main window: settings, the
// user manual and the display-on-top button.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QPixmap>
#include <QUrl>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "ImageCommands.h"
#include "LanguageText.h"
#include "PictureDialogs.h"
#include "Refusal.h"
#include "SettingsEditor.h"

bool CMirovoDlg::On_ShowColorAdjustDlg()
{
    return m_pPictureDialogs != nullptr && m_pPictureDialogs->ShowColorAdjust();
}

CWatermarkDlg* CMirovoDlg::WatermarkDlg() const
{
    return m_pPictureDialogs != nullptr ? m_pPictureDialogs->Watermark() : nullptr;
}

bool CMirovoDlg::On_ShowWatermarkDlg()
{
    return m_pPictureDialogs != nullptr && m_pPictureDialogs->ShowWatermark();
}

bool CMirovoDlg::On_ShowUserManual()
{
    const QString name =
        m_config.setting.Language == 0 ? "Mirovo V7.4.0_CN.pdf" : "Mirovo V7.4.0_EN.pdf";
    const QString path =
        CPlayHelper::LinkFolderAndFileName(QCoreApplication::applicationDirPath(), name);
    if (!QFile::exists(path))
        return refusal::Tell(this, "IDS_Global_NotFindUserManual", "No user manual found.");
    // Opened by the desktop's viewer for PDF documents; a desktop without one is told.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return refusal::Tell(this, "IDS_Global_OpenUserManualFailed",
                             "The user manual cannot be opened.");
    return true;
}

CPlayerSetDlg* CMirovoDlg::PlayerSetDlg() const
{
    return m_pSettings->Dialog();
}

bool CMirovoDlg::On_ShowPlaySettingDlg()
{
    return m_pSettings->Show(m_nTopMode);
}

bool CMirovoDlg::On_TopDisplay()
{
    // Never -> Always -> Only When Playing -> Never.
    static constexpr int kNext[] = {2, 0, 1};
    return SetTopMode(kNext[m_nTopMode >= 0 && m_nTopMode <= 2 ? m_nTopMode : 0]);
}

bool CMirovoDlg::On_CapPic()
{
    return m_pImageCommands != nullptr && m_pImageCommands->CapPic();
}

bool CMirovoDlg::On_ConCapPic()
{
    return m_pImageCommands != nullptr && m_pImageCommands->ConCapPic();
}

bool CMirovoDlg::On_PartZoom()
{
    return m_pImageCommands != nullptr && m_pImageCommands->PartZoom();
}
