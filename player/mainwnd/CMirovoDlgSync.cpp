// Synchronized playback from the main window's side: starting and leaving it, locating from the
// time-ruler panels. Also A-B repeat on the progress slider, and the recorder-time tip that follows
// the pointer over the progress slider.
#include <QTimerEvent>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "CustomPlayerSlider.h"
#include "FullScreenBars.h"
#include "PlayProgressMath.h"
#include "PlayState.h"
#include "Refusal.h"
#include "SliderTips.h"
#include "SyncPanels.h"
#include "SyncRulerFile.h"

namespace {
// Each pointer move over the slider restarts this delay, so the tip disappears one second after
// the last move, not one second after it first appeared.
constexpr int kSliderTipHideMs = 1000;
// The tip's lower edge overlaps the slider by this much.
constexpr int kSliderTipOverlap = 15;

// Keeps the order of the windows and carries each window's index along, so a ruler can still be
// matched to its play window when idle windows leave gaps in the numbering.
std::vector<SyncRulerFile> RulerFilesOf(const std::vector<SyncWndInfo>& windows)
{
    std::vector<SyncRulerFile> files;
    files.reserve(windows.size());
    for (const SyncWndInfo& wnd : windows) {
        SyncRulerFile file;
        file.nWndIndex = wnd.nWndIndex;
        file.strFilePath = wnd.strFilePath;
        file.stBeginTime = wnd.stFileTime.stBeginTime;
        file.stEndTime = wnd.stFileTime.stEndTime;
        files.push_back(file);
    }
    return files;
}

// The casts give the %d conversions the int they require whatever the field types are. Month, day
// and time are zero-padded, as in 2024/03/05 07:08:09.
QString TipText(const KNTR4_SYSTEM_TIME& t)
{
    return QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d", static_cast<int>(t.dwYear),
                             static_cast<int>(t.dwMon), static_cast<int>(t.dwDay),
                             static_cast<int>(t.dwHour), static_cast<int>(t.dwMin),
                             static_cast<int>(t.dwSec));
}
}  // namespace

// Applies the main window's mute and volume state to the selected window only. When muted, it
// passes both sound off and volume 0.
bool CMirovoDlg::RestoreSelWndSound()
{
    return m_pDlgShow->SetWndVolume(m_pDlgShow->GetSelWndIndex(), !m_bMute, m_bMute ? 0 : m_nVolume,
                                    false);
}

// One command toggles the mode. On_CloseByFilePath also uses it to leave synchronized playback
// before closing a file that belongs to the set, and it checks IsSyncPlay first so that the toggle
// cannot start the mode instead.
bool CMirovoDlg::On_SyncPlay()
{
    if (m_pDlgShow == nullptr)
        return false;
    return m_pDlgShow->IsSyncPlay() ? LeaveSync() : StartSync();
}

bool CMirovoDlg::LeaveSync()
{
    // Never refused: a stream opened meanwhile must not keep the synchronized set alive.
    m_pDlgShow->StartSyncPlay();
    // In full screen the sync panel and the control bar trade places by sliding; otherwise the
    // docked panel under the window is simply hidden.
    if (IsPlayAreaFullScreen()) {
        m_pFullScreenBars->SlideSyncPanel(false);
        m_pFullScreenBars->SlideCtrlBar(true);
    } else {
        ShowSyncProgressPanel(false);
    }
    m_pSyncPanels->ResetSyncInfo();
    // Must follow the StartSyncPlay call above: the refit reads IsSyncPlay, and only once the mode
    // is off does a maximized window get back the height reserved for the docked panel.
    RefitMaximized();
    On_UpdateCtrlsState();
    return true;
}

// Needs at least two active windows, none of them a network stream. The stream test runs inside
// the counting loop, so a single active stream already brings up the message, while a single
// active file just returns false.
bool CMirovoDlg::StartSync()
{
    int active = 0;
    for (int i = 0; i < kMaxPlayWnds; ++i) {
        if (!playstate::IsActive(m_pDlgShow->GetWndPlayState(i)))
            continue;
        ++active;
        if (m_pDlgShow->GetWndMediaType(i) == 2)
            return refusal::Tell(this, "IDS_MainWnd_UnSupportInOpenNetStream",
                                 "The operation is not supported in open net stream.");
    }
    if (active < 2 || !m_pDlgShow->StartSyncPlay())
        return false;
    RestoreSelWndSound();
    if (IsPlayAreaFullScreen()) {
        // Hiding comes first because this call also creates the panels and prepares the slide for
        // the current screen. With true it would return in full screen without hiding the docked
        // panel.
        ShowSyncProgressPanel(false);
        m_pFullScreenBars->SlideCtrlBar(false);
        m_pFullScreenBars->SlideSyncPanel(true);
    } else {
        ShowSyncProgressPanel(true);
    }
    // The window list and both time records are read only after the mode has started and the
    // panels exist, since SetSyncInfo fills those panels.
    std::vector<SyncWndInfo> windows;
    FILE_INFO_SYNC first{};
    FILE_INFO_SYNC second{};
    m_pDlgShow->GetSyncPlayInfo(windows, &first, &second);
    m_pSyncPanels->SetSyncInfo(RulerFilesOf(windows), &first, &second);
    RefitMaximized();
    On_UpdateCtrlsState();
    return true;
}

// Toggles twice: the first call restores the normal geometry, the second saves that same geometry
// again and maximizes afresh, with or without room for the docked panel. The user's normal size
// therefore survives the refit.
bool CMirovoDlg::RefitMaximized()
{
    if (!m_bMaximized)
        return false;
    On_ShowMaximized();
    On_ShowMaximized();
    return true;
}

bool CMirovoDlg::On_SyncPlayLocate(double fraction, KNTR4_SYSTEM_TIME* time)
{
    // Written as a negated range test so that a NaN fraction is rejected too; both ends, 0.0 and
    // 1.0, are accepted.
    if (time == nullptr || m_pDlgShow == nullptr || !(fraction >= 0.0 && fraction <= 1.0))
        return false;
    m_pDlgShow->SetSyncPlayPrecent(fraction);
    return true;
}

bool CMirovoDlg::On_ABRepeat()
{
    if (m_pDlgShow == nullptr || m_pDlgShow->IsSyncPlay())
        return false;
    bool setA = false, setB = false;
    int a = 0, b = 0;
    m_pDlgShow->GetRepeatPointA(&setA, &a);
    m_pDlgShow->GetRepeatPointB(&setB, &b);
    // With both points set the command cancels the repeat. If one or none is set, it sets both
    // anew, replacing a lone point.
    if (setA && setB) {
        m_pDlgShow->CancelRepeatAB();
        UpdateRepeatMarks();
        return true;
    }
    const uint32_t current = m_pDlgShow->GetCurrentFrameNum();
    const bool reverse = m_pDlgShow->IsBackPlay();
    // The repeated range is what playback still has ahead of it. At frame 300 of 1000, forward
    // play repeats 300 to 1000 and reverse play repeats 0 to 300.
    if (!SetRepeatPointA(reverse ? 0 : current))
        return false;
    return SetRepeatPointB(reverse ? current : m_pDlgShow->GetFileTotalFrames());
}

bool CMirovoDlg::SetRepeatPointA(uint32_t frame)
{
    return SetRepeatPoint(true, frame);
}

bool CMirovoDlg::SetRepeatPointB(uint32_t frame)
{
    return SetRepeatPoint(false, frame);
}

bool CMirovoDlg::SetRepeatPoint(bool isA, uint32_t frame)
{
    if (m_pDlgShow == nullptr || m_pDlgShow->IsSyncPlay())
        return false;
    // The play area's own refusal (a frame past the end) leaves the marks as they are.
    if (isA)
        m_pDlgShow->SetRepeatPointA(static_cast<int>(frame));
    else
        m_pDlgShow->SetRepeatPointB(static_cast<int>(frame));
    // The marks are redrawn from here for both points, so callers setting a point need no refresh
    // of their own.
    UpdateRepeatMarks();
    return true;
}

// Converts a slider value to a frame of the current file and moves one repeat point there. A file
// with no frames has no position to convert to and is refused.
bool CMirovoDlg::On_ChangeRepeatPointValue(bool isA, unsigned int value)
{
    if (m_pDlgShow == nullptr || m_pSliderPlayProgress == nullptr)
        return false;
    const uint32_t frames = m_pDlgShow->GetFileTotalFrames();
    if (frames == 0)
        return false;
    const uint32_t span = ProgressSliderSpan();
    const uint32_t frame = playprogress::FrameOfValue(frames, value, span);
    bool setOther = false;
    int other = 0;
    if (isA) {
        m_pDlgShow->GetRepeatPointB(&setOther, &other);
        // A must stay strictly before B. With B at frame 500, moving A to 499 is taken, while 500
        // or more leaves both points unchanged and still counts as handled. The branch for B
        // mirrors this.
        if (setOther && frame >= static_cast<uint32_t>(other))
            return true;
        SetRepeatPointA(frame);
    } else {
        m_pDlgShow->GetRepeatPointA(&setOther, &other);
        if (setOther && frame <= static_cast<uint32_t>(other))
            return true;
        SetRepeatPointB(frame);
    }
    return true;
}

bool CMirovoDlg::On_PlayProgressSliderMouseMoveValue(bool inside, QPoint pos, unsigned int value)
{
    if (m_pSliderTips == nullptr || m_pDlgShow == nullptr ||
        !playstate::IsActive(m_pDlgShow->GetPlayState()))
        return false;
    // The hide timer may still be running here; when it fires it hides the already hidden tip and
    // clears itself.
    if (!inside) {
        m_pSliderTips->hide();
        return true;
    }
    KNTR4_SYSTEM_TIME range[2]{};
    if (m_pPlaylist == nullptr ||
        !m_pPlaylist->GetGlobalTimeRange(m_pDlgShow->GetSelWndFilePath(), range))
        return false;
    const uint32_t span = ProgressSliderSpan();
    if (span == 0)
        return false;
    // Position as a share of the slider, mapped onto the file's recorded time range: value 250 on
    // a span of 1000 gives 0.25. The zero test above protects this division.
    const float fraction = static_cast<float>(value) / static_cast<float>(span);
    KNTR4_SYSTEM_TIME at{};
    if (!CPlayHelper::GetGlobalTimeByPrecent(fraction, &at, &range[0], &range[1]))
        return false;
    m_pSliderTips->SetTipText(TipText(at));
    const int top = m_pSliderPlayProgress->mapToGlobal(QPoint(0, 0)).y();
    // Centres the tip on the pointer and hangs it from the slider's top edge. For a slider top at
    // 700 and a tip 40 high, the tip starts at 675 and ends at 715.
    m_pSliderTips->move(pos.x() - m_pSliderTips->width() / 2,
                        top - m_pSliderTips->height() + kSliderTipOverlap);
    m_pSliderTips->show();
    // Without this, an earlier timer would keep running with its id overwritten, and timerEvent
    // would no longer recognise or stop it.
    if (m_nSliderTipsTimerId != 0)
        killTimer(m_nSliderTipsTimerId);
    m_nSliderTipsTimerId = startTimer(kSliderTipHideMs);
    return true;
}

void CMirovoDlg::timerEvent(QTimerEvent* event)
{
    if (m_nSliderTipsTimerId != 0 && event->timerId() == m_nSliderTipsTimerId &&
        m_pSliderTips != nullptr) {
        m_pSliderTips->hide();
        // Qt timers repeat until killed, so it is stopped after its first shot; the id returns to
        // 0, which means no timer is pending.
        killTimer(m_nSliderTipsTimerId);
        m_nSliderTipsTimerId = 0;
        return;
    }
    QDialog::timerEvent(event);
}
