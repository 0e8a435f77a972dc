// The play area's commands that act on several windows: colour, speed, play and pause of the area,
// and closing a file wherever it is shown.
#include <QDir>

#include "CDlgShow.h"
#include "CPlayWnd.h"

void CDlgShow::SetColor(int nBrightness, int nContrast, int nSaturation, int nHue)
{
    for (CPlayWnd* w : m_pPlayWnd) {
        if (w == nullptr)
            continue;
        const int state = w->GetPlayState();
        if (state != CPlayWnd::STATE_NONE && state != CPlayWnd::STATE_STOPPED)
            w->SetColor(nBrightness, nContrast, nSaturation, nHue);
    }
}

bool CDlgShow::StepAreaSpeed(bool bFaster)
{
    auto step = [bFaster](CPlayWnd* w) {
        if (IsPlayingOrPaused(w))
            bFaster ? w->Fast() : w->Slow();
    };
    if (m_bSyncPlay) {
        const uint64_t now = SyncHoldNow();
        for (CPlayWnd* w : m_pPlayWnd)
            if (w != nullptr)
                step(w);
        // The common clock follows the windows' new speed from the time reached so far.
        if (!m_vecSyncWndInfo.empty() && GetPlayWnd(m_vecSyncWndInfo.front().nWndIndex) != nullptr)
            m_nSyncHoldLevel = GetPlayWnd(m_vecSyncWndInfo.front().nWndIndex)->GetPlaySpeed();
        RestartSyncHoldClock(now, m_bSyncHoldRunning);
    } else {
        if (SelWnd() == nullptr)
            return false;
        step(SelWnd());
    }
    return EmitUpdateCtrlStatus();
}

bool CDlgShow::Fast()
{
    return StepAreaSpeed(true);
}

bool CDlgShow::Slow()
{
    return StepAreaSpeed(false);
}

bool CDlgShow::PlayOrPause()
{
    const int state = GetPlayState();
    if (state == CPlayWnd::STATE_PAUSED || state == CPlayWnd::STATE_STOPPED)
        ResumePlay();
    else if (state == CPlayWnd::STATE_PLAYING)
        PausePlay();
    else
        return false;
    return EmitUpdateCtrlStatus();
}

bool CDlgShow::ResumePlay()
{
    if (m_bSyncPlay) {
        for (int i = 0; i < kMaxPlayWnd; ++i) {
            CPlayWnd* w = m_pPlayWnd[i];
            if (w == nullptr || !m_bSyncWndActive[i])
                continue;
            const int state = w->GetPlayState();
            if (state != CPlayWnd::STATE_NONE && state != CPlayWnd::STATE_PLAYING)
                w->Play(false);
        }
        // The windows still waiting for their recording's begin go on waiting with the clock.
        RestartSyncHoldClock(SyncHoldNow(), true);
    } else {
        PlayWnd(m_nSelWndIndex);
    }
    return EmitUpdateCtrlStatus();
}

bool CDlgShow::PausePlay()
{
    if (m_bSyncPlay) {
        for (CPlayWnd* w : m_pPlayWnd)
            if (w != nullptr && w->GetPlayState() == CPlayWnd::STATE_PLAYING)
                w->Pause();
        // A window waiting for its recording's begin waits on while the area is paused.
        RestartSyncHoldClock(SyncHoldNow(), false);
    } else {
        if (SelWnd() == nullptr)
            return false;
        SelWnd()->Pause();
    }
    return EmitUpdateCtrlStatus();
}

bool CDlgShow::PlayOrPauseAll()
{
    m_bAllPaused = !m_bAllPaused;
    for (int i = 0; i < kMaxPlayWnd; ++i) {
        CPlayWnd* w = m_pPlayWnd[i];
        if (w == nullptr)
            continue;
        if (m_bAllPaused && w->GetPlayState() == CPlayWnd::STATE_PLAYING) {
            w->Pause();
            m_bPausedByAll[i] = true;
        } else if (!m_bAllPaused && m_bPausedByAll[i]) {
            w->Play(false);
            m_bPausedByAll[i] = false;
        }
    }
    return EmitUpdateCtrlStatus();
}

bool CDlgShow::CloseByFilePath(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    bool closed = false;
    for (int i = 0; i < kMaxPlayWnd; ++i) {
        CPlayWnd* w = m_pPlayWnd[i];
        if (w == nullptr)
            continue;
        const int state = w->GetPlayState();
        const QString shown = w->GetFilePath();
        // A window still opening the file is closed too, or it would start playing it after.
        if ((state == CPlayWnd::STATE_NONE && !w->IsOpening()) || state == CPlayWnd::STATE_OPENED ||
            (shown != path && shown != native))
            continue;
        if (m_bSyncPlay) {
            w->SetSyncGroup(false);
            m_bSyncWndActive[i] = false;
        }
        w->Close();
        closed = true;
    }
    if (closed)
        emit Sig_UpdateCtrlStatus();
    return true;
}
