// The sibling programs (clip, convert, merge, streaming) started from the toolbox and from the
// play-window menu, the file-information window and the panorama window of the selected window.
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <memory>

#include "CDlgShow.h"
#include "CFileInfoDlg.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "CToolsMenu.h"
#include "LanguageText.h"
#include "NonModalMessageBox.h"
#include "OpenInfo.h"
#include "PictureInfo.h"
#include "ProgramFolder.h"
#include "Velund.h"

namespace {
// The sibling programs, below the program folder. The suite's build puts every program beside the
// player.
const char* const kTrimova = "Trimova";
const char* const kQuintara = "Quintara";
const char* const kFusendo = "Fusendo";
const char* const kSendaro = "Sendaro";

QString InformationTitle()
{
    return LanguageText("IDS_Global_Information", "Information");
}

// A local file that plays or is paused in the selected window goes with the program.
bool SelectedLocalFileShown(const CDlgShow* area)
{
    const int sel = area->GetSelWndIndex();
    return CMirovoDlg::IsActiveState(area->GetWndPlayState(sel)) && area->GetWndMediaType(sel) != 2;
}
}  // namespace

bool CMirovoDlg::LaunchTool(const QString& relativePath, bool withFile)
{
    if (relativePath.isEmpty())
        return false;
    const QString program =
        CPlayHelper::LinkFolderAndFileName(pendula::GetProgramFolder(), relativePath);
    if (!QFile::exists(program)) {
        NonModalMessageBox::MsgBox(this, InformationTitle(),
                                   LanguageText("IDS_MainWnd_Need", "Need") + " " + relativePath);
        return false;
    }
    // One argument each, never a command line: a path holds blanks and quotes as they are.
    QStringList args{QString::number(m_config.setting.Language)};
    if (withFile && m_pDlgShow != nullptr)
        args << m_pDlgShow->GetSelWndFilePath();
    args << QString::number(m_config.setting.Skin);
    if (!QProcess::startDetached(program, args)) {
        qDebug() << "CMirovoDlg::LaunchTool QProcess::startDetached Fail" << program;
        NonModalMessageBox::MsgBox(
            this, InformationTitle(),
            LanguageText("IDS_MainWnd_LaunchFail", "Cannot start") + " " + relativePath);
        return false;
    }
    return true;
}

bool CMirovoDlg::On_ShowTrimovaDlg(bool withFile)
{
    return LaunchTool(kTrimova, withFile);
}

bool CMirovoDlg::On_ShowFileConvertDlg(bool withFile)
{
    return LaunchTool(kQuintara, withFile);
}

bool CMirovoDlg::On_ShowFusendoDlg(bool withFile)
{
    return LaunchTool(kFusendo, withFile);
}

bool CMirovoDlg::On_ShowSendaroDlg(bool withFile)
{
    return LaunchTool(kSendaro, withFile);
}

bool CMirovoDlg::On_RightMenuTrimovaClick()
{
    return m_pDlgShow != nullptr && On_ShowTrimovaDlg(SelectedLocalFileShown(m_pDlgShow));
}

bool CMirovoDlg::On_RightMenuFileConvertClick()
{
    return m_pDlgShow != nullptr && On_ShowFileConvertDlg(SelectedLocalFileShown(m_pDlgShow));
}

bool CMirovoDlg::On_RightMenuFusendoClick()
{
    return m_pDlgShow != nullptr && On_ShowFusendoDlg(SelectedLocalFileShown(m_pDlgShow));
}

bool CMirovoDlg::On_RightMenuRvhStreamClick()
{
    return m_pDlgShow != nullptr && On_ShowSendaroDlg(SelectedLocalFileShown(m_pDlgShow));
}

bool CMirovoDlg::On_ShowToolsDlg()
{
    if (m_pToolsMenu == nullptr) {
        m_pToolsMenu = new CToolsMenu(this);
        m_pToolsMenu->Init();
        // A popup closes on any click outside it, so it can never stay open unnoticed; the click
        // on the toolbox button that closes it is not replayed to open it again.
        m_pToolsMenu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        m_pToolsMenu->setAttribute(Qt::WA_NoMouseReplay);
        connect(m_pToolsMenu, &CToolsMenu::Sig_ShowFileConvertDlg, this,
                &CMirovoDlg::On_ShowFileConvertDlg);
        connect(m_pToolsMenu, &CToolsMenu::Sig_ShowFusendoDlg, this,
                &CMirovoDlg::On_ShowFusendoDlg);
        connect(m_pToolsMenu, &CToolsMenu::Sig_ShowTrimovaDlg, this,
                &CMirovoDlg::On_ShowTrimovaDlg);
        connect(m_pToolsMenu, &CToolsMenu::Sig_ShowRvhDlg, this, &CMirovoDlg::On_ShowSendaroDlg);
        connect(m_pToolsMenu, &CToolsMenu::Sig_focusOutEvent, this,
                &CMirovoDlg::On_DlgToolsMenuFocusOut);
    }
    // The video is painted through the play area, so the popup leaves its painting on.
    TogglePopupUnder(m_pToolsMenu, m_pBtnTools);
    return true;
}

bool CMirovoDlg::On_DlgToolsMenuFocusOut()
{
    if (m_pDlgShow == nullptr)
        return false;
    m_pDlgShow->setUpdatesEnabled(true);
    return true;
}

bool CMirovoDlg::On_ShowFileInfoDlg()
{
    if (m_pDlgShow == nullptr)
        return false;
    if (!IsActiveState(m_pDlgShow->GetWndPlayState(m_pDlgShow->GetSelWndIndex())))
        return true;
    CFileInfoDlg dlg(this);
    dlg.Init();
    dlg.resize(400, 320);
    PictureInfo picture;
    m_pDlgShow->GetPictureInfo(&picture);
    const std::unique_ptr<QPixmap> thumbnail(
        m_pPlaylist != nullptr ? m_pPlaylist->GetThumbnail(m_pDlgShow->GetSelWndFilePath())
                               : nullptr);
    dlg.ShowFileInfo(&picture, m_pDlgShow->GetFileTime(), thumbnail.get());
    dlg.exec();
    return true;
}

bool CMirovoDlg::On_ShowPanoDlg(bool /*unused*/)
{
    const auto failed = [this] {
        const QString text = LanguageText("IDS_FEC_FisheyeExpansionFailed", "Information");
        NonModalMessageBox::MsgBox(this, text, text);
    };
    m_pVelundWnd = new Velund(this);
    if (!m_pVelundWnd->InitVelund()) {
        qDebug() << "InitVelund Fail";
        failed();
        delete m_pVelundWnd;
        m_pVelundWnd = nullptr;
        return false;
    }
    const QString path = m_pDlgShow != nullptr ? m_pDlgShow->GetSelWndFilePath() : QString();
    bool encrypted = false;
    OpenInfo row;
    if (m_pPlaylist != nullptr) {
        m_pPlaylist->GetEncryptFlag(path, &encrypted);
        const int r = m_pPlaylist->FindRowByPath(path);
        if (r >= 0)
            m_pPlaylist->GetOpenInfoByRow(r, &row);
    }
    const int overlays = m_pDlgShow != nullptr
                             ? m_pDlgShow->GetWndRenderPrivateData(m_pDlgShow->GetSelWndIndex())
                             : 0;
    // The panorama window answers the keys the user configured, like the main window.
    if (m_pVelundWnd->StartPlay(path, m_config.setting.CapPicFolder,
                                m_config.setting.CapPicSaveType, m_config.setting.HotKeys,
                                HOTKEY_COUNT, encrypted, row.strKey, overlays)) {
        if (m_pDlgShow != nullptr)
            m_pDlgShow->PlayOrPauseAll();
        m_pVelundWnd->exec();
        if (m_pDlgShow != nullptr)
            m_pDlgShow->PlayOrPauseAll();
    } else {
        qDebug() << "StartPlay Fail";
        failed();
    }
    delete m_pVelundWnd;
    m_pVelundWnd = nullptr;
    return true;
}

bool CMirovoDlg::On_OpenFEC()
{
    if (m_pDlgShow == nullptr)
        return false;
    const int state = m_pDlgShow->GetPlayState();
    if (state == 0 || state == 3)
        return false;
    const int sel = m_pDlgShow->GetSelWndIndex();
    On_ShowPanoDlg(IsActiveState(m_pDlgShow->GetWndPlayState(sel)) &&
                   m_pDlgShow->GetWndMediaType(sel) != 2);
    return true;
}
