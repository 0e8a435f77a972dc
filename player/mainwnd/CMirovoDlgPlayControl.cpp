// Play control that the hot keys and the play-window menu reach besides the buttons: the jumps to
// the file's ends, the return to the normal speed, reverse play and the three locate dialogs.
#include <cstdlib>

#include "CDlgShow.h"
#include "CLocateDlg.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "LocateGlobalTimeDlg.h"

bool CMirovoDlg::JumpInFile(bool (CDlgShow::*jump)())
{
    if (m_pDlgShow == nullptr || RefuseForStream())
        return false;
    const int state = m_pDlgShow->GetPlayState();
    if (state == 0 || state == 3)
        return false;
    (m_pDlgShow->*jump)();
    return true;
}

bool CMirovoDlg::On_GoToBegin()
{
    return JumpInFile(&CDlgShow::GoToStart);
}

bool CMirovoDlg::On_GoToEnd()
{
    return JumpInFile(&CDlgShow::GoToEnd);
}

bool CMirovoDlg::On_RestoreCommonSpeed()
{
    if (m_pDlgShow == nullptr)
        return false;
    const int level = m_pDlgShow->GetPlaySpeed();
    if (level == 0)
        return false;
    for (int i = 0; i < std::abs(level); ++i) {
        if (level < 0)
            m_pDlgShow->Fast();
        else
            m_pDlgShow->Slow();
    }
    return true;
}

bool CMirovoDlg::On_ReversePlay()
{
    if (m_pDlgShow == nullptr || RefuseForStream() || m_pDlgShow->IsSyncPlay() ||
        !IsActiveState(m_pDlgShow->GetPlayState()))
        return false;
    if (!m_pDlgShow->IsFileRefCreated())
        return Refuse("IDS_MainWnd_FileRefNotDone", "Generate file index,please wait...");
    m_pDlgShow->BackPlay(!m_pDlgShow->IsBackPlay());
    On_UpdateCtrlsState();
    return true;
}

bool CMirovoDlg::On_ShowTimeStampLocateDlg()
{
    return m_pDlgShow != nullptr && RunLocateDlg(0, static_cast<int>(m_pDlgShow->GetFileTime()));
}

bool CMirovoDlg::On_ShowFrameLocateDlg()
{
    return m_pDlgShow != nullptr &&
           RunLocateDlg(1, static_cast<int>(m_pDlgShow->GetFileTotalFrames()));
}

bool CMirovoDlg::RunLocateDlg(int mode, int maximum)
{
    CLocateDlg dlg(this);
    dlg.Init();
    dlg.resize(400, 130);
    dlg.SetLocateMode(mode, maximum);
    if (!connect(&dlg, &CLocateDlg::Sig_PlayLocate, this, &CMirovoDlg::On_PlayLocate))
        return false;
    dlg.exec();
    return true;
}

bool CMirovoDlg::On_ShowGlobalTimeLocateDlg()
{
    if (m_pDlgShow == nullptr || m_pPlaylist == nullptr)
        return false;
    KNTR4_SYSTEM_TIME range[2] = {};
    if (!m_pPlaylist->GetGlobalTimeRange(m_pDlgShow->GetSelWndFilePath(), range))
        return Refuse("IDS_MainWnd_FileRefNotDone", "Generate file index,please wait...");
    LocateGlobalTimeDlg dlg(this);
    dlg.Init();
    dlg.resize(440, 160);
    dlg.SetTimeRange(&range[0], &range[1]);
    connect(&dlg, &LocateGlobalTimeDlg::Sig_PlayLocateByGlobalTime, this,
            &CMirovoDlg::On_PlayLocateByGlobalTime);
    dlg.exec();
    return true;
}

bool CMirovoDlg::PlayBeforeLocating()
{
    if (IsActiveState(m_pDlgShow->GetPlayState()))
        return true;
    m_pDlgShow->PlayOrPause();
    return m_pDlgShow->SetWndVolume(m_pDlgShow->GetSelWndIndex(), !m_bMute, m_nVolume, false);
}

bool CMirovoDlg::On_PlayLocate(int mode, int value)
{
    if (m_pDlgShow == nullptr)
        return false;
    PlayBeforeLocating();
    if (mode == 0)
        m_pDlgShow->SetTimePos(value);
    else if (mode == 1)
        m_pDlgShow->SetFramePos(value);
    return true;
}

bool CMirovoDlg::On_PlayLocateByGlobalTime(KNTR4_SYSTEM_TIME* time)
{
    if (m_pDlgShow == nullptr || m_pPlaylist == nullptr || time == nullptr)
        return false;
    const unsigned frames = m_pDlgShow->GetFileTotalFrames();
    if (frames < 1)
        return false;
    PlayBeforeLocating();
    KNTR4_SYSTEM_TIME range[2] = {};
    double fraction = 0;
    if (!m_pPlaylist->GetGlobalTimeRange(m_pDlgShow->GetSelWndFilePath(), range) ||
        !CPlayHelper::GetPrecentByGlobalTime(time, fraction, &range[0], &range[1]))
        return false;
    return m_pDlgShow->SetFramePos(static_cast<int>((frames - 1) * fraction));
}
