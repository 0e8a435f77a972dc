// Locating in the selected window's file: by a time offset or a frame number typed into the locate
// dialog, or by a recorder time inside the file's recorder-time range.
#include "CDlgShow.h"
#include "CLocateDlg.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "LocateGlobalTimeDlg.h"

namespace {
constexpr int kLocateDlgWidth = 400, kLocateDlgHeight = 130;
constexpr int kGlobalLocateDlgWidth = 440, kGlobalLocateDlgHeight = 160;
}  // namespace

bool CMirovoDlg::RunLocateDlg(int mode, uint32_t maximum)
{
    if (m_pDlgShow == nullptr || RefuseForStream() || !IsActiveState(m_pDlgShow->GetPlayState()))
        return false;
    CLocateDlg dlg(this);
    dlg.Init();
    dlg.resize(kLocateDlgWidth, kLocateDlgHeight);
    if (!connect(&dlg, &CLocateDlg::Sig_PlayLocate, this, &CMirovoDlg::On_PlayLocate))
        return false;
    dlg.SetLocateMode(mode, static_cast<int>(maximum));
    dlg.exec();
    return true;
}

bool CMirovoDlg::On_ShowTimeStampLocateDlg()
{
    return m_pDlgShow != nullptr && RunLocateDlg(0, m_pDlgShow->GetFileTime());
}

bool CMirovoDlg::On_ShowFrameLocateDlg()
{
    return m_pDlgShow != nullptr && RunLocateDlg(1, m_pDlgShow->GetFileTotalFrames());
}

bool CMirovoDlg::On_ShowGlobalTimeLocateDlg()
{
    if (m_pDlgShow == nullptr || RefuseForStream() || !IsActiveState(m_pDlgShow->GetPlayState()))
        return false;
    KNTR4_SYSTEM_TIME range[2]{};
    if (m_pPlaylist == nullptr ||
        !m_pPlaylist->GetGlobalTimeRange(m_pDlgShow->GetSelWndFilePath(), range))
        return Refuse("IDS_MainWnd_FileRefNotDone", "Generate file index,please wait...");
    LocateGlobalTimeDlg dlg(this);
    dlg.Init();
    dlg.resize(kGlobalLocateDlgWidth, kGlobalLocateDlgHeight);
    connect(&dlg, &LocateGlobalTimeDlg::Sig_PlayLocateByGlobalTime, this,
            &CMirovoDlg::On_PlayLocateByGlobalTime);
    dlg.SetTimeRange(&range[0], &range[1]);
    dlg.exec();
    return true;
}

bool CMirovoDlg::ResumeBeforeLocate()
{
    if (IsActiveState(m_pDlgShow->GetPlayState()))
        return false;
    m_pDlgShow->PlayOrPause();
    return RestoreSelWndSound();
}

bool CMirovoDlg::On_PlayLocate(int mode, int value)
{
    if (m_pDlgShow == nullptr)
        return false;
    ResumeBeforeLocate();
    if (mode == 0)
        m_pDlgShow->SetTimePos(value);
    else if (mode == 1)
        m_pDlgShow->SetFramePos(value);
    return true;
}

bool CMirovoDlg::On_PlayLocateByGlobalTime(KNTR4_SYSTEM_TIME* time)
{
    if (time == nullptr || m_pDlgShow == nullptr || m_pPlaylist == nullptr)
        return false;
    const uint32_t frames = m_pDlgShow->GetFileTotalFrames();
    if (frames < 1)
        return false;
    ResumeBeforeLocate();
    KNTR4_SYSTEM_TIME range[2]{};
    if (!m_pPlaylist->GetGlobalTimeRange(m_pDlgShow->GetSelWndFilePath(), range))
        return false;
    double fraction = 0;
    if (!CPlayHelper::GetPrecentByGlobalTime(time, fraction, &range[0], &range[1]))
        return false;
    m_pDlgShow->SetFramePos(static_cast<int>((frames - 1) * fraction));
    return true;
}
