/*
 * Moves the selected window to a time, a frame or a recorder time. The dialogs only collect a
 * value: while exec runs, their signals call Locate or LocateByGlobalTime, which move the play
 * area. Those two check their own conditions again, because they are public and the play state may
 * have changed since the dialog opened.
 */
#include "PlayLocator.h"

#include <QWidget>

#include "CDlgShow.h"
#include "CLocateDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "LocateGlobalTimeDlg.h"
#include "PlayState.h"
#include "Refusal.h"

namespace {
constexpr int kLocateDlgWidth = 400, kLocateDlgHeight = 130;
constexpr int kGlobalLocateDlgWidth = 440, kGlobalLocateDlgHeight = 160;
}  // namespace

PlayLocator::PlayLocator(QWidget* window, CDlgShow* area, CPlaylist* playlist)
    : QObject(window), m_pWindow(window), m_pDlgShow(area), m_pPlaylist(playlist)
{
}

bool PlayLocator::CanLocate()
{
    // The null test has to come first, as the two that follow use the play area.
    return m_pDlgShow != nullptr && !refusal::ForStream(m_pWindow, m_pDlgShow) &&
           playstate::IsActive(m_pDlgShow->GetPlayState());
}

bool PlayLocator::RunLocateDlg(int mode, uint32_t maximum)
{
    if (!CanLocate())
        return false;
    CLocateDlg dlg(m_pWindow);
    dlg.Init();
    dlg.resize(kLocateDlgWidth, kLocateDlgHeight);
    // Without this connection the dialog could not move anything, so it is not shown at all.
    if (!connect(&dlg, &CLocateDlg::Sig_PlayLocate, this, &PlayLocator::Locate))
        return false;
    dlg.SetLocateMode(mode, static_cast<int>(maximum));
    dlg.exec();
    return true;
}

bool PlayLocator::ShowTimeStampLocateDlg()
{
    // The null test guards GetFileTime, which is evaluated before RunLocateDlg makes its own
    // checks.
    return m_pDlgShow != nullptr && RunLocateDlg(0, m_pDlgShow->GetFileTime());
}

bool PlayLocator::ShowFrameLocateDlg()
{
    return m_pDlgShow != nullptr && RunLocateDlg(1, m_pDlgShow->GetFileTotalFrames());
}

bool PlayLocator::ShowGlobalTimeLocateDlg()
{
    if (!CanLocate())
        return false;
    // The range comes from the playlist; while it has none for this file, the user is asked to
    // wait for the index.
    KNTR4_SYSTEM_TIME range[2]{};
    if (m_pPlaylist == nullptr ||
        !m_pPlaylist->GetGlobalTimeRange(m_pDlgShow->GetSelWndFilePath(), range))
        return refusal::Tell(m_pWindow, "IDS_MainWnd_FileRefNotDone",
                             "Generate file index,please wait...");
    LocateGlobalTimeDlg dlg(m_pWindow);
    dlg.Init();
    dlg.resize(kGlobalLocateDlgWidth, kGlobalLocateDlgHeight);
    connect(&dlg, &LocateGlobalTimeDlg::Sig_PlayLocateByGlobalTime, this,
            &PlayLocator::LocateByGlobalTime);
    dlg.SetTimeRange(&range[0], &range[1]);
    dlg.exec();
    return true;
}

// Callers have to make sure m_pDlgShow is not null. An active window, even a paused one, is left
// as it is.
void PlayLocator::ResumeBeforeLocate()
{
    if (playstate::IsActive(m_pDlgShow->GetPlayState()))
        return;
    m_pDlgShow->PlayOrPause();
    emit Sig_Resumed();
}

bool PlayLocator::Locate(int mode, int value)
{
    if (m_pDlgShow == nullptr)
        return false;
    ResumeBeforeLocate();
    // A mode other than 0 or 1 moves nothing, though the window is still resumed and the result is
    // true.
    if (mode == 0)
        m_pDlgShow->SetTimePos(value);
    else if (mode == 1)
        m_pDlgShow->SetFramePos(value);
    return true;
}

bool PlayLocator::LocateByGlobalTime(KNTR4_SYSTEM_TIME* time)
{
    if (time == nullptr || m_pDlgShow == nullptr || m_pPlaylist == nullptr)
        return false;
    // Checked before resuming, so a file without frames is not started for nothing.
    const uint32_t frames = m_pDlgShow->GetFileTotalFrames();
    if (frames < 1)
        return false;
    ResumeBeforeLocate();
    KNTR4_SYSTEM_TIME range[2]{};
    if (!m_pPlaylist->GetGlobalTimeRange(m_pDlgShow->GetSelWndFilePath(), range))
        return false;
    double fraction = 0;
    // A failure here refuses the time; the position itself is computed from the time span below.
    if (!CPlayHelper::GetPrecentByGlobalTime(time, fraction, &range[0], &range[1]))
        return false;
    // The recorder time runs with the pictures' own times, whatever their rate: the layer finds
    // the picture shown that far into the file.
    const uint64_t ms = CPlayHelper::GetTimeSpanMS(&range[0], time);
    // A time 90 seconds after range[0] is passed on as 90000.
    return m_pDlgShow->SetPlayedTimeMs(static_cast<int>(ms));
}
