/*
 * Starts helper programs as detached processes and runs two modal windows about the selected play
 * window. Every program start, from the toolbox popup's signals or the play-window menu, ends in
 * Launch, which checks the file, builds the arguments and reports a failure in a message box. The
 * play area and play list are borrowed pointers that may still be null, so their users test them
 * first. Settings are read through a reference at the moment of use, so a changed language or skin
 * reaches the next program started.
 */
#include "ToolLauncher.h"

#include <memory>

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include "CDlgShow.h"
#include "CFileInfoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "CToolsMenu.h"
#include "LanguageText.h"
#include "NonModalMessageBox.h"
#include "OpenInfo.h"
#include "PictureInfo.h"
#include "PlayState.h"
#include "PlayerConfig.h"
#include "PopupPlacement.h"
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
    return playstate::IsActive(area->GetWndPlayState(sel)) && area->GetWndMediaType(sel) != 2;
}
}  // namespace

ToolLauncher::ToolLauncher(QWidget* window, const PlayerConfig& config)
    : QObject(window), m_pWindow(window), m_config(config)
{
}

void ToolLauncher::SetPlayArea(CDlgShow* area, CPlaylist* playlist)
{
    m_pDlgShow = area;
    m_pPlaylist = playlist;
}

// The number of arguments varies: language, file, skin with a file, language and skin without one,
// so the skin is second or third but always last. False means nothing was started.
bool ToolLauncher::Launch(const QString& relativePath, bool withFile)
{
    if (relativePath.isEmpty())
        return false;
    const QString program =
        CPlayHelper::LinkFolderAndFileName(pendula::GetProgramFolder(), relativePath);
    // Tested first, so that a missing program gets its own message, apart from one that is there
    // but does not start.
    if (!QFile::exists(program)) {
        NonModalMessageBox::MsgBox(m_pWindow, InformationTitle(),
                                   LanguageText("IDS_MainWnd_Need", "Need") + " " + relativePath);
        return false;
    }
    // One argument each, never a command line: a path holds blanks and quotes as they are.
    QStringList args{QString::number(m_config.setting.Language)};
    if (withFile && m_pDlgShow != nullptr)
        args << m_pDlgShow->GetSelWndFilePath();
    args << QString::number(m_config.setting.Skin);
    // The child runs on its own: true means only that it was started, and it goes on after the
    // player exits.
    if (!QProcess::startDetached(program, args)) {
        qDebug() << "ToolLauncher::Launch QProcess::startDetached Fail" << program;
        NonModalMessageBox::MsgBox(
            m_pWindow, InformationTitle(),
            LanguageText("IDS_MainWnd_LaunchFail", "Cannot start") + " " + relativePath);
        return false;
    }
    return true;
}

bool ToolLauncher::LaunchTrimova(bool withFile)
{
    return Launch(kTrimova, withFile);
}

bool ToolLauncher::LaunchQuintara(bool withFile)
{
    return Launch(kQuintara, withFile);
}

bool ToolLauncher::LaunchFusendo(bool withFile)
{
    return Launch(kFusendo, withFile);
}

bool ToolLauncher::LaunchSendaro(bool withFile)
{
    return Launch(kSendaro, withFile);
}

// The null test comes first because SelectedLocalFileShown dereferences the area. When no local
// file is shown the program still starts, just without a file argument.
bool ToolLauncher::LaunchForSelected(bool (ToolLauncher::*launch)(bool))
{
    return m_pDlgShow != nullptr && (this->*launch)(SelectedLocalFileShown(m_pDlgShow));
}

bool ToolLauncher::LaunchTrimovaForSelected()
{
    return LaunchForSelected(&ToolLauncher::LaunchTrimova);
}

bool ToolLauncher::LaunchQuintaraForSelected()
{
    return LaunchForSelected(&ToolLauncher::LaunchQuintara);
}

bool ToolLauncher::LaunchFusendoForSelected()
{
    return LaunchForSelected(&ToolLauncher::LaunchFusendo);
}

bool ToolLauncher::LaunchSendaroForSelected()
{
    return LaunchForSelected(&ToolLauncher::LaunchSendaro);
}

bool ToolLauncher::ToggleToolbox(QWidget* anchor)
{
    // Made once and kept, so the signals below are connected a single time; connecting on each
    // call would start a program several times per click.
    if (m_pToolsMenu == nullptr) {
        m_pToolsMenu = new CToolsMenu(m_pWindow);
        m_pToolsMenu->Init();
        // A popup closes on any click outside it, so it can never stay open unnoticed; the click
        // on the toolbox button that closes it is not replayed to open it again.
        m_pToolsMenu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        m_pToolsMenu->setAttribute(Qt::WA_NoMouseReplay);
        // The signal's argument arrives as withFile, so the toolbox decides whether the selected
        // file goes along.
        connect(m_pToolsMenu, &CToolsMenu::Sig_ShowFileConvertDlg, this,
                &ToolLauncher::LaunchQuintara);
        connect(m_pToolsMenu, &CToolsMenu::Sig_ShowFusendoDlg, this, &ToolLauncher::LaunchFusendo);
        connect(m_pToolsMenu, &CToolsMenu::Sig_ShowTrimovaDlg, this, &ToolLauncher::LaunchTrimova);
        connect(m_pToolsMenu, &CToolsMenu::Sig_ShowRvhDlg, this, &ToolLauncher::LaunchSendaro);
        connect(m_pToolsMenu, &CToolsMenu::Sig_focusOutEvent, this,
                &ToolLauncher::OnToolboxFocusOut);
    }
    // The video is painted through the play area, so the popup leaves its painting on.
    popupplacement::ToggleUnder(m_pToolsMenu, anchor);
    return true;
}

bool ToolLauncher::OnToolboxFocusOut()
{
    if (m_pDlgShow == nullptr)
        return false;
    m_pDlgShow->setUpdatesEnabled(true);
    return true;
}

bool ToolLauncher::ShowFileInfo()
{
    if (m_pDlgShow == nullptr)
        return false;
    // Nothing playing or paused counts as handled: no window opens and the result is still true.
    if (!playstate::IsActive(m_pDlgShow->GetWndPlayState(m_pDlgShow->GetSelWndIndex())))
        return true;
    CFileInfoDlg dlg(m_pWindow);
    dlg.Init();
    dlg.resize(400, 320);
    PictureInfo picture;
    m_pDlgShow->GetPictureInfo(&picture);
    // Owns the pixmap from GetThumbnail until exec() has returned, since the dialog is given just
    // the bare pointer. Null without a play list.
    const std::unique_ptr<QPixmap> thumbnail(
        m_pPlaylist != nullptr ? m_pPlaylist->GetThumbnail(m_pDlgShow->GetSelWndFilePath())
                               : nullptr);
    dlg.ShowFileInfo(&picture, m_pDlgShow->GetFileTime(), thumbnail.get());
    dlg.exec();
    return true;
}

// False only when the window cannot be built; a file that does not start is reported to the user
// and still gives true.
bool ToolLauncher::ShowPanorama()
{
    const auto failed = [this] {
        const QString text = LanguageText("IDS_FEC_FisheyeExpansionFailed", "Information");
        NonModalMessageBox::MsgBox(m_pWindow, text, text);
    };
    const std::unique_ptr<Velund> panorama = std::make_unique<Velund>(m_pWindow);
    if (!panorama->InitVelund()) {
        qDebug() << "InitVelund Fail";
        failed();
        return false;
    }
    // Without a play area the path stays empty, which StartPlay refuses, so the failure message
    // appears.
    const QString path = m_pDlgShow != nullptr ? m_pDlgShow->GetSelWndFilePath() : QString();
    bool encrypted = false;
    OpenInfo row;
    if (m_pPlaylist != nullptr) {
        m_pPlaylist->GetEncryptFlag(path, &encrypted);
        // A path that is not in the list leaves `row` as constructed, and its strKey is passed on
        // as it is.
        const int r = m_pPlaylist->FindRowByPath(path);
        if (r >= 0)
            m_pPlaylist->GetOpenInfoByRow(r, &row);
    }
    const int overlays = m_pDlgShow != nullptr
                             ? m_pDlgShow->GetWndRenderPrivateData(m_pDlgShow->GetSelWndIndex())
                             : 0;
    // The panorama window answers the keys the user configured, like the main window.
    if (panorama->StartPlay(path, m_config.setting.CapPicFolder, m_config.setting.CapPicSaveType,
                            m_config.setting.HotKeys, HOTKEY_COUNT, encrypted, row.strKey,
                            overlays)) {
        // Only after StartPlay succeeded, so a file that fails leaves the play area as it was. The
        // same call follows exec() to undo this one; the two must stay paired.
        if (m_pDlgShow != nullptr)
            m_pDlgShow->PlayOrPauseAll();
        panorama->exec();
        if (m_pDlgShow != nullptr)
            m_pDlgShow->PlayOrPauseAll();
    } else {
        qDebug() << "StartPlay Fail";
        failed();
    }
    return true;
}

bool ToolLauncher::OpenPanoramaOfSelected()
{
    if (m_pDlgShow == nullptr)
        return false;
    const int state = m_pDlgShow->GetPlayState();
    if (state == 0 || state == 3)
        return false;
    // The result is dropped: true here means the panorama was attempted, not that it ran.
    ShowPanorama();
    return true;
}

void ToolLauncher::RetranslateUi()
{
    if (m_pToolsMenu != nullptr)
        m_pToolsMenu->RetranslateUi(m_pToolsMenu);
}
