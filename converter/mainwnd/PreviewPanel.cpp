/*
 * Runs two kinds of preview on one drawing surface: a file through the player, and a device's live
 * picture through the session. ShowTab picks which controls are offered, and the playing flag is
 * shared by both kinds, so its meaning depends on the tab. For a file, StartFile starts a timer
 * whose ticks update the clock and slider and stop playback at the end. For a stream, StartStream
 * only sends the request, and OnStreamStarted records the answer. Stopping ends the drawing source
 * first and clears the surface afterwards.
 */
#include "PreviewPanel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QThread>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "DeviceStreamSession.h"
#include "FileConvertProcess.h"
#include "LanguageTables.h"
#include "PreviewSurface.h"
#include "QuintarStyle.h"
#include "QuintarTips.h"
#include "WidgetMakers.h"

namespace {

// The slider has a fixed number of steps whatever the file's length, so positions are scaled to
// and from seconds.
constexpr int kSliderSteps = 2000;
constexpr int kPreviewTickMs = 200;
const char kNoTime[] = "00:00:00/00:00:00";

// Expects seconds of zero or more; 3725 gives "01:02:05". Hours are not wrapped at 24.
QString ClockText(int seconds)
{
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

}  // namespace

PreviewPanel::PreviewPanel(QWidget* body, QVBoxLayout* column, QWidget* host)
    : QObject(host),
      m_pHost(host),
      m_pPlayer(std::make_unique<FileConvertProcess>()),
      m_pDeviceSession(new DeviceStreamSession)
{
    m_pLabelDivideRight = widget_makers::Label(body, "LabelDivideRight");
    m_pLabelDivideRight->setFixedSize(238, 1);
    auto* preview = new QVBoxLayout();
    preview->setContentsMargins(4, 4, 4, 4);
    m_pDisplayPage = new PreviewSurface(body);
    m_pDisplayPage->setObjectName(QStringLiteral("DisplayPage"));
    m_pDisplayPage->setFixedSize(230, 166);
    m_pSliderPlayProgress = new QSlider(Qt::Horizontal, body);
    m_pSliderPlayProgress->setObjectName(QStringLiteral("SliderPlayProgress"));
    // An empty range holds the slider at 0 until StartFile gives it its steps.
    m_pSliderPlayProgress->setRange(0, 0);
    m_pSliderPlayProgress->setFixedSize(230, 9);
    preview->addWidget(m_pDisplayPage);
    preview->addWidget(m_pSliderPlayProgress);

    m_pButtonLayout = new QHBoxLayout();
    m_pButtonLayout->setContentsMargins(4, 10, 4, 9);
    m_pBtnPlay = widget_makers::SkinButton(body, 23, "BtnPlay");
    m_pBtnStopPlay = widget_makers::SkinButton(body, 23, "BtnStopPlay");
    m_pBtnStopPlay->SetBitmap(quintar_style::Image("bendi/bendiwenjian_video_stop.png"), false,
                              false);
    m_pLabelPlayTime = widget_makers::Label(body, nullptr);
    m_pLabelPlayTime->setFixedHeight(27);
    m_pLabelPlayTime->setText(QString::fromLatin1(kNoTime));
    m_pLabelPlayTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    column->addWidget(m_pLabelDivideRight);
    column->addLayout(preview);
    column->addLayout(m_pButtonLayout);

    connect(m_pBtnPlay, &QPushButton::clicked, this, &PreviewPanel::SigPlayClicked);
    connect(m_pBtnStopPlay, &QPushButton::clicked, this, &PreviewPanel::StopFile);
    // valueChanged also fires when code moves the slider, so RefreshTime and StopFile block it and
    // SeekToSlider ignores small differences.
    connect(m_pSliderPlayProgress, &QSlider::valueChanged, this, &PreviewPanel::SeekToSlider);
    connect(m_pDeviceSession.get(), &DeviceStreamSession::SigPreviewStarted, this,
            &PreviewPanel::OnStreamStarted);
}

PreviewPanel::~PreviewPanel()
{
    Shutdown();
}

// The owner may call this ahead of the destructor, which calls it again: the player object still
// exists then, and resetting an empty session does nothing. Once the session is gone, StartStream
// and StopStream return at once.
void PreviewPanel::Shutdown()
{
    ClosePlayer();
    // The session stops drawing into the surface at once; one still connecting ends on its own.
    m_pDeviceSession.reset();
}

// Changes only the controls' look and layout. A running preview is not stopped here, so the caller
// ends it before switching.
void PreviewPanel::ShowTab(bool fileTab)
{
    m_bFileTab = fileTab;
    m_pBtnPlay->SetBitmap(quintar_style::Image(fileTab ? "bendi/bendiwenjian_video_play.png"
                                                       : "infor/video_play.png"),
                          false, false);
    m_pSliderPlayProgress->setVisible(fileTab);
    FillButtonRow();
}

void PreviewPanel::FillButtonRow()
{
    while (m_pButtonLayout->count() > 0) {
        // takeAt hands over the layout item, which must be deleted; the button or label inside it
        // belongs to the body widget and survives to be added again.
        delete m_pButtonLayout->takeAt(0);
    }
    // A live picture has no length: the stream tab offers play and stop on one button only.
    if (m_bFileTab) {
        m_pButtonLayout->addSpacing(15);
        m_pButtonLayout->addWidget(m_pBtnPlay);
        m_pButtonLayout->addSpacing(10);
        m_pButtonLayout->addWidget(m_pBtnStopPlay);
        m_pButtonLayout->addStretch();
        m_pButtonLayout->addWidget(m_pLabelPlayTime);
    } else {
        m_pButtonLayout->addStretch();
        m_pButtonLayout->addWidget(m_pBtnPlay);
        m_pButtonLayout->addStretch();
    }
    // Taking a widget out of the layout does not hide it, so the two that only the file tab uses
    // are hidden explicitly.
    m_pBtnStopPlay->setVisible(m_bFileTab);
    m_pLabelPlayTime->setVisible(m_bFileTab);
}

void PreviewPanel::Retranslate()
{
    m_pBtnPlay->setToolTip(
        GetLanguageText(m_bPlaying ? QStringLiteral("FMT_Pause") : QStringLiteral("FMT_Play")));
    m_pBtnStopPlay->setToolTip(GetLanguageText(QStringLiteral("FMT_Stop")));
}

void PreviewPanel::SetPlayLook(const char* image, const char* tipKey)
{
    m_pBtnPlay->SetBitmap(quintar_style::Image(image), false, false);
    m_pBtnPlay->setToolTip(GetLanguageText(QString::fromLatin1(tipKey)));
}

void PreviewPanel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_nTimerId) {
        RefreshTime();
    }
}

// The length is reset first, so that of an earlier file cannot linger. The playing state, slider
// range and button change only after the player has accepted the file.
bool PreviewPanel::StartFile(const QString& path, const char* key)
{
    m_nLength = 0;
    if (!m_pPlayer->OpenAndPlay(path, static_cast<media::VideoSurface*>(m_pDisplayPage), key)) {
        quintar_tips::ShowTip(m_pHost, "FMT_FilePlayFailed");
        return false;
    }
    m_pPlayer->PlaySound();
    m_bPlaying = true;
    m_bPaused = false;
    m_nLength = std::max(0, static_cast<int>(m_pPlayer->GetFileTime()));
    m_pSliderPlayProgress->setRange(0, kSliderSteps);
    SetPlayLook("bendi/bendiwenjian_video_pause.png", "FMT_Pause");
    // A timer still running from an earlier start is kept, so there is one clock and one id to
    // kill.
    if (m_nTimerId < 1) {
        m_nTimerId = startTimer(kPreviewTickMs);
    }
    return true;
}

// The flag and the button change only when the player agrees; on false they still show the state
// before the call.
bool PreviewPanel::PauseFile(bool pause)
{
    if (!m_pPlayer->Pause(pause)) {
        return false;
    }
    m_bPaused = pause;
    if (pause) {
        SetPlayLook("bendi/bendiwenjian_video_play.png", "FMT_Play");
    } else {
        SetPlayLook("bendi/bendiwenjian_video_pause.png", "FMT_Pause");
    }
    return true;
}

void PreviewPanel::RefreshTime()
{
    if (m_bPaused || !m_bPlaying) {
        return;
    }
    // A recording without an index (a native block stream) has its length only once the player
    // has read it through; until then the time counts on its own and only the end stops it.
    if (m_nLength <= 0) {
        m_nLength = std::max(0, static_cast<int>(m_pPlayer->GetFileTime()));
    }
    const int played = std::max(0, static_cast<int>(m_pPlayer->GetPlayedTime()));
    m_pLabelPlayTime->setText(ClockText(played) + QLatin1Char('/') + ClockText(m_nLength));
    {
        // Without the block, each tick's setValue would enter SeekToSlider as if the user had
        // moved the slider. At 30 of 120 seconds the value is 30 * 2000 / 120 = 500; with the
        // length unknown it stays at 0.
        const QSignalBlocker block(m_pSliderPlayProgress);
        m_pSliderPlayProgress->setValue(m_nLength > 0 ? played * kSliderSteps / m_nLength : 0);
    }
    // The player's own end mark is needed as well, since the first test cannot succeed while the
    // length is 0.
    if ((m_nLength > 0 && played >= m_nLength) || m_pPlayer->IsPlayEnded()) {
        StopFile();
    }
}

// Does nothing without a known length, which also avoids dividing by zero.
void PreviewPanel::SeekToSlider()
{
    if (!m_bPlaying || m_nLength <= 0) {
        return;
    }
    const int played = std::max(0, static_cast<int>(m_pPlayer->GetPlayedTime()));
    const int expected = played * kSliderSteps / m_nLength;
    const int value = m_pSliderPlayProgress->value();
    // A value within two steps of the current position is not taken as a move. At 30 of 120
    // seconds, 498 to 502 are ignored, while 1000 seeks to 1000 * 120 / 2000 = 60 seconds.
    if (value >= expected - 2 && value <= expected + 2) {
        return;
    }
    m_pPlayer->SetPlayedTime(value * m_nLength / kSliderSteps);
}

void PreviewPanel::ClosePlayer()
{
    if (m_nTimerId > 0) {
        killTimer(m_nTimerId);
        // Zero marks the timer as absent, which lets the next StartFile start a new one.
        m_nTimerId = 0;
    }
    m_pPlayer->StopAndClose();
    m_bPlaying = false;
    m_bPaused = false;
    m_nLength = 0;
}

void PreviewPanel::StopFile()
{
    ClosePlayer();
    {
        const QSignalBlocker block(m_pSliderPlayProgress);
        // Shrinking the range to 0 also pulls the slider back to the start.
        m_pSliderPlayProgress->setRange(0, 0);
    }
    m_pLabelPlayTime->setText(QString::fromLatin1(kNoTime));
    if (m_bFileTab) {
        SetPlayLook("bendi/bendiwenjian_video_play.png", "FMT_Play");
    } else {
        SetPlayLook("infor/video_play.png", "FMT_Play");
    }
    m_pDisplayPage->Clear();
}

// The playing flag alone would also be true for a file, hence the tab test. A busy session counts
// as on, so a request still waiting for its answer can be stopped.
bool PreviewPanel::StreamOn() const
{
    return !m_bFileTab && (m_bPlaying || (m_pDeviceSession && m_pDeviceSession->IsBusy()));
}

// The playing flag is not set here, because the device has yet to answer; until then StreamOn
// relies on the session being busy.
void PreviewPanel::StartStream(const STREAM_ITEM_INFO& task)
{
    if (!m_pDeviceSession) {
        return;
    }
    // The login and the live view run on the session's worker, so a slow or absent device never
    // holds the window; the button says Stop meanwhile, which cancels the request.
    m_pDeviceSession->BeginStartPreview(task, static_cast<media::VideoSurface*>(m_pDisplayPage));
    SetPlayLook("infor/video_stop.png", "FMT_Stop");
}

void PreviewPanel::OnStreamStarted(bool started)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // An answer that arrives after the switch to the file tab is dropped, since the flag and the
    // button now describe the file.
    if (m_bFileTab) {
        return;
    }
    m_bPlaying = started;
    // A refused login or live view shows nothing and leaves the button as it was.
    if (!started) {
        SetPlayLook("infor/video_play.png", "FMT_Play");
    }
}

// The session is told to stop before the surface is cleared, so the last picture does not stay on
// screen.
void PreviewPanel::StopStream()
{
    if (!m_pDeviceSession) {
        return;
    }
    m_pDeviceSession->StopPreview();
    SetPlayLook("infor/video_play.png", "FMT_Play");
    m_pDisplayPage->Clear();
    m_bPlaying = false;
}
