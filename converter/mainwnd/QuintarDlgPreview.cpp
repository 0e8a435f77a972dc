// The preview of the selected file task or the live picture of the selected stream task, the
// media panel's view buttons, the auto-stop countdown of a stream conversion and the CPU display in
// the title bar.
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QThread>
#include <QTimeEdit>
#include <QTimerEvent>

#include "CPUDetectThread.h"
#include "CSkinButton.h"
#include "DeviceStreamSession.h"
#include "FileConvertProcess.h"
#include "FileCvtTableWidget.h"
#include "LanguageTables.h"
#include "PreviewSurface.h"
#include "QuintarDlg.h"
#include "QuintarStyle.h"
#include "StreamCvtTableWidget.h"

namespace {

// The slider has the same range for every recording, so positions are converted to and from
// seconds with m_nPreviewLength.
constexpr int kSliderSteps = 2000;
constexpr int kPreviewTickMs = 200;
constexpr int kCountdownTickMs = 1000;

// 3725 seconds give "01:02:05". The callers clamp their values to zero or more, since a negative
// number would print with minus signs.
QString ClockText(int seconds)
{
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

}  // namespace

// All three timers of the window arrive here and are told apart by id. An id of 0 means that the
// timer is not running, which works because startTimer gives positive ids.
void QuintarDlg::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    if (id == m_nCpuTimerId) {
        RefreshCpuDisplay();
    } else if (id == m_nPreviewTimerId) {
        RefreshPreviewTime();
    } else if (id == m_nCountdownTimerId) {
        // Zero is shown for one full tick before the stop: from 2 the ticks show 1, then 0, and
        // the third one calls StopStreamConvert.
        if (m_nCountdownSeconds <= 0) {
            StopStreamConvert();
            return;
        }
        --m_nCountdownSeconds;
        m_pSpinConvertTime->setTime(QTime(0, 0).addSecs(m_nCountdownSeconds));
    }
}

// The detecting thread is created on the first tick and kept; later ticks only read its latest
// figure.
void QuintarDlg::RefreshCpuDisplay()
{
    if (!m_pCpuThread) {
        m_pCpuThread = std::make_unique<CPUDetectThread>();
        m_pCpuThread->StartDetect();
    }
    if (m_pCpuBar != nullptr) {
        m_pCpuBar->setValue(m_pCpuThread->GetCPUUsage());
    }
}

void QuintarDlg::SetPlayLook(const char* image, const char* tipKey)
{
    m_pBtnPlay->SetBitmap(quintar_style::Image(image), false, false);
    m_pBtnPlay->setToolTip(GetLanguageText(QString::fromLatin1(tipKey)));
}

// One button serves both tabs. On the stream tab it toggles between start and stop, on the file
// tab the first click starts and later ones toggle the pause.
void QuintarDlg::OnBtnPlayClicked()
{
    if (m_nCurTab == TAB_STREAM) {
        if (StreamPreviewOn()) {
            StopStreamPreview();
        } else {
            StartStreamPreview();
        }
        return;
    }
    if (!m_bPreviewPlaying) {
        StartFilePreview();
    } else {
        PauseFilePreview(!m_bPreviewPaused);
    }
}

// Plays the source of m_curFileItem on the display page. The playing flag is set only after the
// player has opened the file, so a failure leaves the state as stopped and the button unchanged.
bool QuintarDlg::StartFilePreview()
{
    if (!m_pPreviewProcess || m_pDisplayPage == nullptr || m_pFileTable == nullptr ||
        m_pFileTable->currentRow() < 0) {
        return false;
    }
    m_nPreviewLength = 0;
    // The key as the row holds it now: it may have been given since the row was chosen.
    const ITEM_INFO row = m_pFileTable->GetRowItem(m_pFileTable->currentRow());
    // The key is passed only when the row's flag is 2; with another value the player gets null.
    if (!m_pPreviewProcess->OpenAndPlay(QString::fromUtf8(m_curFileItem.szSrcPath),
                                        static_cast<media::VideoSurface*>(m_pDisplayPage),
                                        row.nEncryptFlag == 2 ? row.szSecretKey : nullptr)) {
        ShowTip("FMT_FilePlayFailed");
        return false;
    }
    m_pPreviewProcess->PlaySound();
    m_bPreviewPlaying = true;
    m_bPreviewPaused = false;
    // Clamped so that a failed or unknown length becomes 0, which RefreshPreviewTime takes as "not
    // known yet" and asks for again.
    m_nPreviewLength = std::max(0, static_cast<int>(m_pPreviewProcess->GetFileTime()));
    m_pSliderPlayProgress->setRange(0, kSliderSteps);
    SetPlayLook("bendi/bendiwenjian_video_pause.png", "FMT_Pause");
    // The timer keeps running during a pause, so an existing one is reused rather than doubled.
    if (m_nPreviewTimerId < 1) {
        m_nPreviewTimerId = startTimer(kPreviewTickMs);
    }
    return true;
}

// The flag and the button change only if the player accepted the request, so they stay in step
// with what it really does.
bool QuintarDlg::PauseFilePreview(bool pause)
{
    if (!m_pPreviewProcess || !m_pPreviewProcess->Pause(pause)) {
        return false;
    }
    m_bPreviewPaused = pause;
    if (pause) {
        SetPlayLook("bendi/bendiwenjian_video_play.png", "FMT_Play");
    } else {
        SetPlayLook("bendi/bendiwenjian_video_pause.png", "FMT_Pause");
    }
    return true;
}

// Runs on each preview tick: updates the clock and the slider, and stops the preview when the end
// is reached.
void QuintarDlg::RefreshPreviewTime()
{
    if (m_bPreviewPaused || !m_bPreviewPlaying) {
        return;
    }
    // A recording without an index (a native block stream) has its length only once the player
    // has read it through; until then the time counts on its own and only the end stops it.
    if (m_nPreviewLength <= 0) {
        m_nPreviewLength = std::max(0, static_cast<int>(m_pPreviewProcess->GetFileTime()));
    }
    const int played = std::max(0, static_cast<int>(m_pPreviewProcess->GetPlayedTime()));
    m_pLabelPlayTime->setText(ClockText(played) + QLatin1Char('/') + ClockText(m_nPreviewLength));
    {
        // Blocking the signals keeps this move from being reported like one made by the user,
        // which would ask the player to seek.
        const QSignalBlocker block(m_pSliderPlayProgress);
        // 30 seconds of 120 give 30 * 2000 / 120 = 500. While the length is unknown the slider
        // rests at 0, which also avoids a division by zero.
        m_pSliderPlayProgress->setValue(
            m_nPreviewLength > 0 ? played * kSliderSteps / m_nPreviewLength : 0);
    }
    if ((m_nPreviewLength > 0 && played >= m_nPreviewLength) || m_pPreviewProcess->IsPlayEnded()) {
        StopFilePreview();
    }
}

// Turns a slider position into a seek. Without a known length a position has no time to map to, so
// it is ignored.
void QuintarDlg::OnSliderChangeValue()
{
    if (!m_pPreviewProcess || !m_bPreviewPlaying || m_nPreviewLength <= 0) {
        return;
    }
    const int played = std::max(0, static_cast<int>(m_pPreviewProcess->GetPlayedTime()));
    const int expected = played * kSliderSteps / m_nPreviewLength;
    const int value = m_pSliderPlayProgress->value();
    // A value within two steps of the playing position is not taken as a seek. At 50 of 100
    // seconds expected is 1000, so 998 to 1002 do nothing, while 1500 seeks to 1500 * 100 / 2000 =
    // 75 seconds.
    if (value >= expected - 2 && value <= expected + 2) {
        return;
    }
    m_pPreviewProcess->SetPlayedTime(value * m_nPreviewLength / kSliderSteps);
}

void QuintarDlg::OnBtnStopPlayClicked()
{
    StopFilePreview();
}

// Can be called when nothing plays: each step tests its object or just resets a value. The timer
// goes first, so no later tick finds a closed player.
void QuintarDlg::StopFilePreview()
{
    if (m_nPreviewTimerId > 0) {
        killTimer(m_nPreviewTimerId);
        m_nPreviewTimerId = 0;
    }
    if (m_pPreviewProcess) {
        m_pPreviewProcess->StopAndClose();
    }
    m_bPreviewPlaying = false;
    m_bPreviewPaused = false;
    m_nPreviewLength = 0;
    if (m_pSliderPlayProgress != nullptr) {
        // A range of 0 to 0 forces the value to 0; the blocker keeps that jump from being
        // signalled.
        const QSignalBlocker block(m_pSliderPlayProgress);
        m_pSliderPlayProgress->setRange(0, 0);
        m_pLabelPlayTime->setText(QStringLiteral("00:00:00/00:00:00"));
        if (m_nCurTab == TAB_FILE) {
            SetPlayLook("bendi/bendiwenjian_video_play.png", "FMT_Play");
        } else {
            SetPlayLook("infor/video_play.png", "FMT_Play");
        }
    }
    if (m_pDisplayPage != nullptr) {
        m_pDisplayPage->Clear();
    }
}

// m_bPreviewPlaying is shared by both tabs, hence the tab test. A session still busy with its
// login counts as on, so a second click cancels it instead of starting another.
bool QuintarDlg::StreamPreviewOn() const
{
    return m_nCurTab == TAB_STREAM &&
           (m_bPreviewPlaying || (m_pDeviceSession && m_pDeviceSession->IsBusy()));
}

// True means only that the request was handed over. m_bPreviewPlaying stays as it is until
// OnStreamPreviewStarted brings the outcome.
bool QuintarDlg::StartStreamPreview()
{
    if (m_pStreamTable == nullptr || m_pStreamTable->rowCount() == 0 || !m_pDeviceSession ||
        m_pDisplayPage == nullptr) {
        return false;
    }
    // The login and the live view run on the session's worker, so a slow or absent device never
    // holds the window; the button says Stop meanwhile, which cancels the request.
    m_pDeviceSession->BeginStartPreview(m_curStreamItem,
                                        static_cast<media::VideoSurface*>(m_pDisplayPage));
    SetPlayLook("infor/video_stop.png", "FMT_Stop");
    return true;
}

// Touches widgets and flags without a lock, so it must run on the window's own thread; the
// assertion checks this in debug builds.
void QuintarDlg::OnStreamPreviewStarted(bool started)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // An answer that comes after a switch to the file tab is dropped, or it would mark a file
    // preview as playing.
    if (m_nCurTab != TAB_STREAM) {
        return;
    }
    m_bPreviewPlaying = started;
    // A refused login or live view shows nothing and leaves the button as it was.
    if (!started) {
        SetPlayLook("infor/video_play.png", "FMT_Play");
    }
}

// Serves a running picture and a pending request alike, since StreamPreviewOn reports both as on.
void QuintarDlg::StopStreamPreview()
{
    if (!m_pDeviceSession) {
        return;
    }
    m_pDeviceSession->StopPreview();
    if (m_pBtnPlay != nullptr) {
        SetPlayLook("infor/video_play.png", "FMT_Play");
    }
    if (m_pDisplayPage != nullptr) {
        m_pDisplayPage->Clear();
    }
    m_bPreviewPlaying = false;
}

// The choice is stored even when no task is shown, and the next ShowMediaInfo applies it.
void QuintarDlg::OnBtnResourceViewClicked()
{
    m_nInfoView = 0;
    if (m_bMediaInfoShown) {
        ShowMediaInfo();
    }
}

void QuintarDlg::OnBtnTargetViewClicked()
{
    m_nInfoView = 1;
    if (m_bMediaInfoShown) {
        ShowMediaInfo();
    }
}

void QuintarDlg::OnCheckConvertTimeClicked()
{
    if (!m_pCheckConvertTime->isChecked()) {
        StopCountdown();
        return;
    }
    m_bCountdownOn = true;
    // Counting from midnight turns the entered time into seconds: 00:10:00 gives 600.
    m_nCountdownSeconds = QTime(0, 0).secsTo(m_pSpinConvertTime->time());
    // Locked while counting, because timerEvent writes the remaining time into this field.
    m_pSpinConvertTime->setEnabled(false);
    if (m_nCountdownTimerId <= 0) {
        m_nCountdownTimerId = startTimer(kCountdownTickMs);
    }
}

// Ends the countdown without stopping the conversion, and does no harm when none is running.
void QuintarDlg::StopCountdown()
{
    if (m_nCountdownTimerId > 0) {
        killTimer(m_nCountdownTimerId);
        m_nCountdownTimerId = 0;
    }
    m_bCountdownOn = false;
    if (m_pCheckConvertTime != nullptr) {
        // setChecked emits toggled but not clicked, so unchecking the box here is not reported as
        // a click by the user.
        m_pCheckConvertTime->setChecked(false);
        m_pSpinConvertTime->setEnabled(true);
    }
}
