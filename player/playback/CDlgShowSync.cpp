// Synchronized playback: the local recordings of the play area play in step by recorder time, on
// one time scale from the first recording's day to the last one's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include <QDebug>
#include <QStringList>
#include <QTimer>

#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CPlayHelper.h"
#include "CPlayWnd.h"
#include "NonModalMessageBox.h"

KNTR4_SYSTEM_TIME CDlgShow::SyncScaleBegin() const
{
    KNTR4_SYSTEM_TIME t = m_stSyncRange1.stBeginTime;
    t.dwHour = t.dwMin = t.dwSec = t.dwMs = 0;
    return t;
}

KNTR4_SYSTEM_TIME CDlgShow::SyncScaleEnd() const
{
    KNTR4_SYSTEM_TIME t = m_stSyncRange2.stEndTime;
    t.dwHour = 23;
    t.dwMin = 59;
    t.dwSec = 59;
    t.dwMs = 0;
    return t;
}

void CDlgShow::ShowNoSyncTimeBox()
{
    QString title;
    QString text;
    CLanguageParser::FindString("IDS_Global_Information", title, "Information");
    CLanguageParser::FindString("IDS_PlayWnd_FilesHasNoSyncTime", text,
                                "Files has no synchronous time, can not play!");
    NonModalMessageBox::MsgBox(m_pMainWnd, title, text);
}

void CDlgShow::ShowSyncReopenFailBox(const QStringList& paths)
{
    QString title;
    QString text;
    CLanguageParser::FindString("IDS_Global_Information", title, "Information");
    CLanguageParser::FindString("IDS_PlayWnd_SyncReopenFail", text,
                                "These files could not be opened again for synchronous play:");
    NonModalMessageBox::MsgBox(m_pMainWnd, title, text + "\n" + paths.join("\n"));
}

bool CDlgShow::StartSyncPlay()
{
    if (m_bSyncPlay) {
        SetSyncPlay(false);
        return EmitUpdateCtrlStatus();
    }
    QStringList paths;
    for (int i = 0; i < kMaxPlayWnd; ++i) {
        CPlayWnd* w = m_pPlayWnd[i];
        if (w == nullptr || !IsPlayingOrPaused(w))
            continue;
        if (w->GetMediaType() != CPlayWnd::MEDIA_FILE) {
            ShowNoSyncTimeBox();
            return false;
        }
        paths << GetWndFilePath(i);
    }
    std::vector<FILE_INFO_SYNC> ranges;
    if (!CPlayHelper::IsSynchronizeFiles(paths, &m_stSyncRange1, &m_stSyncRange2, ranges)) {
        ShowNoSyncTimeBox();
        return false;
    }
    SetSyncPlay(true);
    for (int i = 0; i < kMaxPlayWnd; ++i) {
        m_bSyncWndActive[i] = false;
        if (m_pPlayWnd[i] != nullptr && m_pPlayWnd[i]->GetPlayState() == CPlayWnd::STATE_STOPPED)
            m_pPlayWnd[i]->Close();
    }
    m_vecSyncWndInfo.clear();
    QStringList reopenFailed;
    size_t k = 0;
    for (int i = 0; i < kMaxPlayWnd && k < ranges.size(); ++i) {
        CPlayWnd* w = m_pPlayWnd[i];
        if (w == nullptr || !IsPlayingOrPaused(w))
            continue;
        const FILE_INFO_SYNC& range = ranges[k++];
        const QString path = w->GetFilePath();
        const QString key = w->GetDecryptKey();
        w->Close();
        if (!w->OpenFile(path, key)) {
            // The user's recording must not vanish without a word.
            reopenFailed << path;
            continue;
        }
        if (!w->SetSyncGroup(true)) {
            // Still open: it plays on by itself, outside the synchronized set.
            w->Play(false);
            continue;
        }
        m_bSyncWndActive[i] = true;
        SyncWndInfo info;
        info.nWndIndex = i;
        info.lPort = w->GetPort();
        info.strFilePath = path;
        info.stFileTime = range;
        info.nBeginStamp = CPlayHelper::GetGlobalTimeStamp(&range.stBeginTime);
        info.nEndStamp = CPlayHelper::GetGlobalTimeStamp(&range.stEndTime);
        m_vecSyncWndInfo.push_back(info);
    }
    // Only the synchronized set starts; a window opened outside it keeps waiting. Every window
    // starts at its recording's begin, so one that begins after the earliest waits until the
    // common time reaches it; the waiting ones start first, so the earliest start last and set
    // the pace.
    const uint64_t start = CPlayHelper::GetGlobalTimeStamp(&m_stSyncRange1.stBeginTime);
    for (const SyncWndInfo& info : m_vecSyncWndInfo) {
        if (info.nBeginStamp > start) {
            m_pPlayWnd[info.nWndIndex]->Play(false);
            HoldSyncWnd(info.nWndIndex);
        }
    }
    for (const SyncWndInfo& info : m_vecSyncWndInfo) {
        if (!m_bSyncWndHeld[info.nWndIndex])
            m_pPlayWnd[info.nWndIndex]->Play(false);
    }
    m_nSyncHoldLevel = 0;
    RestartSyncHoldClock(start, true);
    if (!reopenFailed.isEmpty())
        ShowSyncReopenFailBox(reopenFailed);
    return EmitUpdateCtrlStatus();
}

bool CDlgShow::SetSyncPlay(bool bOn)
{
    if (m_bSyncPlay == bOn)
        return true;
    m_bSyncPlay = bOn;
    if (!bOn) {
        DropSyncHolds();
        for (int i = 0; i < kMaxPlayWnd; ++i) {
            CPlayWnd* w = m_pPlayWnd[i];
            if (w == nullptr)
                continue;
            w->SetSyncGroup(false);
            m_bSyncWndActive[i] = false;
            if (IsPlayingOrPaused(w)) {
                w->Pause();
                w->Play(false);
            }
        }
    }
    return EmitUpdateCtrlStatus();
}

bool CDlgShow::IsSyncWndActive(int i) const
{
    return i >= 0 && i < kMaxPlayWnd && m_bSyncWndActive[i];
}

bool CDlgShow::GetSyncPlayInfo(std::vector<SyncWndInfo>& list, FILE_INFO_SYNC* pRange1,
                               FILE_INFO_SYNC* pRange2) const
{
    if (pRange1 == nullptr || pRange2 == nullptr)
        return false;
    list.insert(list.end(), m_vecSyncWndInfo.begin(), m_vecSyncWndInfo.end());
    *pRange1 = m_stSyncRange1;
    *pRange2 = m_stSyncRange2;
    return true;
}

bool CDlgShow::GetSyncPlayPrecent(double* pFraction, KNTR4_SYSTEM_TIME* pTime) const
{
    if (!m_bSyncPlay || pFraction == nullptr || pTime == nullptr)
        return false;
    const KNTR4_SYSTEM_TIME begin = SyncScaleBegin();
    const KNTR4_SYSTEM_TIME end = SyncScaleEnd();
    *pFraction = 1.0;
    for (const SyncWndInfo& info : m_vecSyncWndInfo) {
        const int i = info.nWndIndex;
        CPlayWnd* w = GetPlayWnd(i);
        if (w == nullptr) {
            qDebug() << "CDlgShow::GetSyncPlayPrecent() m_pPlayWnd[i] == NULL";
            continue;
        }
        if (!IsPlayingOrPaused(w) || !m_bSyncWndActive[i])
            continue;
        KNTR4_SYSTEM_TIME now{};
        if (!w->GetCurGlobalTime(&now)) {
            qDebug() << "!m_pPlayWnd[i]->GetCurGlobalTime()";
            continue;
        }
        double fraction = 0.0;
        if (!CPlayHelper::GetPrecentByGlobalTime(&now, fraction, &begin, &end)) {
            qDebug() << "!CPlayHelper::GetPrecentByGlobalTime";
            continue;
        }
        if (fraction < *pFraction) {
            *pFraction = fraction;
            *pTime = now;
        }
    }
    if (*pFraction == 1.0) {
        *pTime = m_stSyncRange2.stEndTime;
        // In a gap before a waiting recording the position is the common time, not the end.
        const bool waiting = std::any_of(std::begin(m_bSyncWndHeld), std::end(m_bSyncWndHeld),
                                         [](bool held) { return held; });
        const double scaleMs = static_cast<double>(CPlayHelper::GetGlobalTimeStamp(&end) -
                                                   CPlayHelper::GetGlobalTimeStamp(&begin));
        const double holdFraction =
            static_cast<double>(SyncHoldNow() - CPlayHelper::GetGlobalTimeStamp(&begin)) / scaleMs;
        if (waiting && CPlayHelper::GetGlobalTimeByPrecent(holdFraction, pTime, &begin, &end)) {
            *pFraction = holdFraction;
            return true;
        }
        CPlayHelper::GetPrecentByGlobalTime(pTime, *pFraction, &begin, &end);
    }
    return true;
}

bool CDlgShow::SetSyncPlayPrecent(double fraction)
{
    if (!m_bSyncPlay)
        return false;
    const KNTR4_SYSTEM_TIME begin = SyncScaleBegin();
    const KNTR4_SYSTEM_TIME end = SyncScaleEnd();
    KNTR4_SYSTEM_TIME t{};
    if (!CPlayHelper::GetGlobalTimeByPrecent(fraction, &t, &begin, &end))
        return false;
    if (!CPlayHelper::IsOneTimeEarly(&m_stSyncRange1.stBeginTime, &t) ||
        !CPlayHelper::IsOneTimeEarly(&t, &m_stSyncRange2.stEndTime))
        return false;
    // Whether the area plays is the common clock's state: in a gap every window may be paused.
    const bool running = m_bSyncHoldRunning;
    for (const SyncWndInfo& info : m_vecSyncWndInfo) {
        CPlayWnd* w = GetPlayWnd(info.nWndIndex);
        if (w != nullptr && w->GetPlayState() == CPlayWnd::STATE_PLAYING)
            w->Pause();
    }
    for (const SyncWndInfo& info : m_vecSyncWndInfo) {
        const int i = info.nWndIndex;
        CPlayWnd* w = GetPlayWnd(i);
        if (w == nullptr || w->GetPlayState() != CPlayWnd::STATE_PAUSED)
            continue;
        const KNTR4_SYSTEM_TIME& fileBegin = info.stFileTime.stBeginTime;
        const KNTR4_SYSTEM_TIME& fileEnd = info.stFileTime.stEndTime;
        // A time right on the recording's begin is inside it.
        const bool fromBegin = !CPlayHelper::IsOneTimeEarly(&t, &fileBegin);
        m_bSyncWndHeld[i] = false;
        // A seek lands beside the window: each window waits, as one whose recording has not begun
        // does, and the windows showing `t` start together once every seek has landed, so that
        // no window plays on from where it was and none sets the pace from an old picture.
        if (fromBegin && CPlayHelper::IsOneTimeEarly(&t, &fileEnd)) {
            w->SetPlayedTimeMs(static_cast<int>(CPlayHelper::GetTimeSpanMS(&fileBegin, &t)));
            HoldSyncWnd(i);
        } else if (!fromBegin) {
            w->GoToStart();
            HoldSyncWnd(i);
        } else {
            w->GoToEnd();
            m_bSyncWndActive[i] = false;
        }
    }
    RestartSyncHoldClock(CPlayHelper::GetGlobalTimeStamp(&t), running);
    return true;
}

void CDlgShow::HoldSyncWnd(int i)
{
    m_pPlayWnd[i]->Pause();
    m_bSyncWndHeld[i] = true;
    m_bSyncWndActive[i] = false;
}

void CDlgShow::DropSyncHolds()
{
    if (m_pSyncHoldTimer != nullptr)
        m_pSyncHoldTimer->stop();
    std::fill(std::begin(m_bSyncWndHeld), std::end(m_bSyncWndHeld), false);
}

void CDlgShow::RestartSyncHoldClock(uint64_t stamp, bool bRunning)
{
    m_nSyncHoldStamp = stamp;
    m_bSyncHoldRunning = bRunning;
    m_syncHoldClock.start();
    if (std::none_of(std::begin(m_bSyncWndHeld), std::end(m_bSyncWndHeld),
                     [](bool held) { return held; }))
        return;
    if (m_pSyncHoldTimer == nullptr) {
        m_pSyncHoldTimer = new QTimer(this);
        // Well under a picture's time, so a window joins within a picture of its begin.
        m_pSyncHoldTimer->setInterval(10);
        connect(m_pSyncHoldTimer, &QTimer::timeout, this, &CDlgShow::ReleaseDueSyncWnds);
    }
    m_pSyncHoldTimer->start();
}

uint64_t CDlgShow::SyncHoldNow() const
{
    if (!m_bSyncHoldRunning)
        return m_nSyncHoldStamp;
    return m_nSyncHoldStamp +
           static_cast<uint64_t>(
               std::ldexp(static_cast<double>(m_syncHoldClock.elapsed()), m_nSyncHoldLevel));
}

void CDlgShow::ReleaseDueSyncWnds()
{
    // The common time: the earliest shown by a playing window; while none plays, the last one
    // seen moves on with the clock while the area plays, and stands while it is paused.
    uint64_t now = UINT64_MAX;
    for (const SyncWndInfo& info : m_vecSyncWndInfo) {
        const int i = info.nWndIndex;
        CPlayWnd* w = m_pPlayWnd[i];
        if (w == nullptr || !m_bSyncWndActive[i])
            continue;
        KNTR4_SYSTEM_TIME t{};
        if (w->GetPlayState() == CPlayWnd::STATE_PLAYING && w->GetCurGlobalTime(&t))
            now = std::min(now, CPlayHelper::GetGlobalTimeStamp(&t));
    }
    // While a waiting window's seek is under way, no waiting window starts, and with no window
    // playing the common time stands: the windows sent to one time start there together.
    const bool seeking = std::any_of(
        m_vecSyncWndInfo.begin(), m_vecSyncWndInfo.end(), [this](const SyncWndInfo& info) {
            CPlayWnd* w = m_pPlayWnd[info.nWndIndex];
            return m_bSyncWndHeld[info.nWndIndex] && w != nullptr && w->IsMoving();
        });
    if (!m_bSyncHoldRunning)
        now = UINT64_MAX;
    else if (now != UINT64_MAX)
        RestartSyncHoldClock(now, true);
    else if (seeking)
        RestartSyncHoldClock(m_nSyncHoldStamp, true);
    else
        now = SyncHoldNow();
    bool anyHeld = false;
    for (const SyncWndInfo& info : m_vecSyncWndInfo) {
        const int i = info.nWndIndex;
        CPlayWnd* w = m_pPlayWnd[i];
        if (!m_bSyncWndHeld[i])
            continue;
        // Stopped or closed meanwhile: nothing to wait for.
        if (w == nullptr || w->GetPlayState() != CPlayWnd::STATE_PAUSED) {
            m_bSyncWndHeld[i] = false;
            continue;
        }
        if (seeking || now == UINT64_MAX || now < info.nBeginStamp) {
            anyHeld = true;
            continue;
        }
        m_bSyncWndHeld[i] = false;
        m_bSyncWndActive[i] = true;
        // Play rather than resume: it applies the speed level the area set while it waited.
        w->Play(false);
    }
    if (!anyHeld && m_pSyncHoldTimer != nullptr)
        m_pSyncHoldTimer->stop();
}

bool CDlgShow::SyncStop()
{
    if (!m_bSyncPlay) {
        StopWnd(m_nSelWndIndex);
        return EmitUpdateCtrlStatus();
    }
    for (CPlayWnd* w : m_pPlayWnd) {
        if (w == nullptr)
            continue;
        const int state = w->GetPlayState();
        if (state == CPlayWnd::STATE_NONE || state == CPlayWnd::STATE_STOPPED)
            continue;
        w->Stop();
    }
    // A stopped window waits for nothing: the area is stopped, not waiting to play.
    DropSyncHolds();
    return EmitUpdateCtrlStatus();
}
