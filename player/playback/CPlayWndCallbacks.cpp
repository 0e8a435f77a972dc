// The play window's playback-layer callbacks (on the layer's threads), its on-screen text, its own
// timers, and its mouse, paint and resize handling.
#include "CPlayWnd.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QTimerEvent>

#include "CLanguageParser.h"
#include "NonModalMessageBox.h"
#include "PartZoomWnd.h"
#include "PlayWndHost.h"

namespace {

// OnPlayEvent tells its events apart by these numbers. Play passes the file-end number as a plain
// 102, so a change here must be made there too.
constexpr int kEventFileEnd = 102;
constexpr int kEventSizeChange = 103;
// Each resizeEvent calls Restart with this delay and timerEvent cancels the timer on its first
// tick, so the refresh follows the resize instead of running inside it.
constexpr int kResizeMilliseconds = 100;
// One tick every 40 ms makes 25 refreshes a second while the decoded stream itself brings one
// picture a second or less.
constexpr int kLowFrameRateMilliseconds = 40;

// The setters below register the window itself as the user pointer, so the cast only reverses
// that. There is no null check here: the callbacks test the pointer first.
CPlayWnd* WindowOf(void* user)
{
    return static_cast<CPlayWnd*>(user);
}

// DecCallBack leaves at once for other types, so they touch neither the frame rate nor the repeat
// edge nor the thumbnail.
bool IsPictureType(int type)
{
    return type == 1 || type == KNTR4_T_I420 || type == 7;
}

// The pointers refer to string literals, which live as long as the program, so an entry can be
// copied into a posted task and read there later.
struct RunTimeError {
    int code;
    const char* key;
    const char* text;
};

// Codes missing from this table are ignored by RunTimeInfoCallBack and do not use up the one
// report allowed per start.
const RunTimeError kRunTimeErrors[] = {
    {KNTR4_RUNERR_KEY, "IDS_MYERROR", "Password error OR video error"},
    {KNTR4_RUNERR_HARD_DECODE, "IDS_NetStream_HardDecodeFailed", "DecodeEngine error"},
    {KNTR4_RUNERR_DEMUX, "IDS_MainWnd_PlayFail", "Playing failed."},
    {KNTR4_RUNERR_DECODE, "IDS_MainWnd_PlayFail", "Playing failed."},
    {KNTR4_RUNERR_STREAM, "IDS_MainWnd_PlayFail", "Playing failed."},
};

}  // namespace

// ---- registration -------------------------------------------------------------------------------

bool CPlayWnd::SetDisplayCallBack(bool bOn)
{
    // Without a port the layer is not called and the result is false. Switching off clears the
    // user pointer along with the function.
    return m_lPort >= 0 && Kntr4_SetDisplayCallBackEx(m_lPort, bOn ? &DisplayCallBack : nullptr,
                                                      bOn ? this : nullptr) != 0;
}

bool CPlayWnd::SetWatermarkCallBack(bool bOn)
{
    return m_lPort >= 0 &&
           Kntr4_SetCheckWatermarkCallBack(m_lPort, bOn ? &WatermarkCallBack : nullptr,
                                           bOn ? this : nullptr) != 0;
}

bool CPlayWnd::SetDecCallBack(bool bOn)
{
    // DecCallBack also stops play at the exact repeat edge and makes stream thumbnails. With it
    // off, A-B repeat is left with the coarser check in On_RepeatABTimer.
    return m_lPort >= 0 && Kntr4_SetDecCallBackExMend(m_lPort, bOn ? &DecCallBack : nullptr,
                                                      nullptr, 0, bOn ? this : nullptr) != 0;
}

bool CPlayWnd::SetFileEndCallBack(bool bOn)
{
    return m_lPort >= 0 && Kntr4_SetFileEndCallback(m_lPort, bOn ? &FileEndCallback : nullptr,
                                                    bOn ? this : nullptr) != 0;
}

bool CPlayWnd::SetEncTypeChangeCallBack(bool bOn)
{
    return m_lPort >= 0 &&
           Kntr4_SetEncTypeChangeCallBack(m_lPort, bOn ? &EncTypeChangeCallBack : nullptr,
                                          bOn ? this : nullptr) != 0;
}

bool CPlayWnd::SetRunTimeInfoCallBack(bool bOn)
{
    if (m_lPort < 0)
        return false;
    KNTR4_RUNTIME_CB fn = bOn ? &RunTimeInfoCallBack : nullptr;
    void* user = bOn ? this : nullptr;
    // Both kinds share one callback and one user pointer, and the result is true only when the
    // layer accepts both.
    if (Kntr4_SetRunTimeInfoCallBackEx(m_lPort, KNTR4_RUNTIME_ENGINE, fn, user) == 0 ||
        Kntr4_SetRunTimeInfoCallBackEx(m_lPort, KNTR4_RUNTIME_PLAY, fn, user) == 0)
        return false;
    // Re-arms the error report. Play registers again on every start, so each start can show one
    // error of its own.
    m_bErrorReported = false;
    return true;
}

// ---- callbacks (library threads) ----------------------------------------------------------------

void CPlayWnd::DisplayCallBack(DisplayFrameInfo* pInfo)
{
    if (pInfo == nullptr || pInfo->nUser == nullptr)
        return;
    CPlayWnd* wnd = WindowOf(pInfo->nUser);
    // ResetPlayParams sets the known size to 0 x 0, so the first picture after a reset counts as a
    // change even when it has the size of the one before.
    if (pInfo->nWidth != wnd->m_nPicWidth || pInfo->nHeight != wnd->m_nPicHeight) {
        wnd->m_nPicWidth = pInfo->nWidth;
        wnd->m_nPicHeight = pInfo->nHeight;
        // This runs on the layer's thread, so the signal is left to OnPlayEvent in a posted task.
        wnd->m_poster.Post([wnd] { wnd->OnPlayEvent(kEventSizeChange); });
    }
    // A quick test without the lock keeps ordinary display cheap. PostConCapData tests the flag
    // again under its mutex.
    if (wnd->m_bConCapturing)
        wnd->PostConCapData(pInfo);
}

void CPlayWnd::FileRefCallBack(int32_t nPort, void* pUser)
{
    if (pUser == nullptr)
        return;
    CPlayWnd* wnd = WindowOf(pUser);
    // A port given up while it opened may still announce its index: only the window's own counts.
    wnd->m_poster.Post([wnd, nPort] {
        if (nPort == wnd->m_lPort)
            wnd->SetFileRefCreated(true);
    });
}

void CPlayWnd::WatermarkCallBack(int32_t, KNTR4_WATERMARK_INFO* pInfo, void* pUser)
{
    if (pUser != nullptr)
        WindowOf(pUser)->SetWatermarkInfo(pInfo);
}

void CPlayWnd::DecCallBack(int32_t, char* pBuf, int32_t nSize, KNTR4_FRAME_INFO* pInfo, void* pUser,
                           int32_t)
{
    if (pUser == nullptr || pInfo == nullptr || !IsPictureType(pInfo->nType))
        return;
    CPlayWnd* wnd = WindowOf(pUser);
    // Only a change is posted: after a reset to -1, the rates 25, 25, 1 post false once and then
    // true once.
    if (pInfo->nFrameRate != wnd->m_nFrameRate) {
        wnd->m_nFrameRate = pInfo->nFrameRate;
        const bool low = pInfo->nFrameRate <= 1;
        wnd->m_poster.Post([wnd, low] { emit wnd->Sig_FileDecLowFrameRate(low); });
    }
    // Read once, so that the test for -1 (no edge) and the comparison use the same number even if
    // the GUI thread changes the edge in between.
    const int edge = wnd->m_nRepeatEdge;
    if (edge >= 0) {
        const auto number = static_cast<int64_t>(pInfo->dwFrameNum);
        // Playing forward with edge 200, picture 199 passes and 200 stops. Playing backward with
        // edge 50, picture 51 passes and 50 stops.
        const bool reached = wnd->m_bRepeatEdgeBackward ? number <= edge : number >= edge;
        // Held here, at the edge picture itself; a timer on the GUI thread would let several
        // pictures past it before turning.
        if (reached && !wnd->m_bRepeatTurning.exchange(true)) {
            // The exchange lets one picture through until TurnAtRepeatEdge clears the flag. Only
            // the layer is paused: m_nPlayState stays STATE_PLAYING, and ResumeAtRepeatEdge relies
            // on that to know it may go on.
            Kntr4_Pause(wnd->m_lPort, 1);
            wnd->m_poster.Post([wnd] { emit wnd->Sig_RepeatEdgeReached(); });
        }
    }
    if (wnd->m_nMediaType != MEDIA_STREAM)
        return;
    const QImage image = wnd->m_streamThumbnail.Make(
        wnd->m_lPort, reinterpret_cast<const unsigned char*>(pBuf), nSize, pInfo);
    // The image is captured by value. QImage shares its pixels, so the task keeps them alive
    // without a deep copy.
    if (!image.isNull())
        wnd->m_poster.Post(
            [wnd, image] { emit wnd->Sig_UpdateThumbnail(wnd->m_strFilePath, image, nullptr); });
}

void CPlayWnd::FileEndCallback(int32_t, void* pUser)
{
    if (pUser == nullptr)
        return;
    CPlayWnd* wnd = WindowOf(pUser);
    // An end reported while the window is paused or stopped is dropped.
    if (wnd->m_nPlayState == STATE_PLAYING)
        wnd->m_poster.Post([wnd] { wnd->OnPlayEvent(kEventFileEnd); });
}

void CPlayWnd::EncTypeChangeCallBack(int32_t, void*) {}

void CPlayWnd::RunTimeInfoCallBack(int32_t, KNTR4_RUNTIME_INFO* pInfo, void* pUser)
{
    if (pUser == nullptr || pInfo == nullptr)
        return;
    CPlayWnd* wnd = WindowOf(pUser);
    for (const RunTimeError& error : kRunTimeErrors) {
        if (error.code != pInfo->nErrorCode)
            continue;
        // The layer may report the same trouble again and again. The exchange lets only the first
        // report through until the callback is registered anew.
        if (wnd->m_bErrorReported.exchange(true))
            return;
        const int code = error.code;
        // The entry is copied into the task, and the language lookup and both signals run there:
        // first the text to show, then the request to stop.
        wnd->m_poster.Post([wnd, error, code] {
            QString text;
            CLanguageParser::FindString(error.key, text, error.text);
            emit wnd->Sig_ErrorMsg(text);
            emit wnd->Sig_ErrorToStopPlay(wnd->m_strFilePath, code, wnd->m_bFisheyeFile);
        });
        return;
    }
}

// ---- events of the window (GUI thread) ----------------------------------------------------------

void CPlayWnd::OnPlayEvent(int nEvent)
{
    if (nEvent == kEventFileEnd) {
        // Past its last picture the playback layer drops the decoder until the next play.
        m_pHost->PicturesReleased();
        // With both repeat points set, the end of the file is just another turn of the loop, so
        // nobody is told that play ended.
        if (!(m_bRepeatA && m_bRepeatB))
            emit Sig_FileEnd(m_nSubWndIndex);
    } else if (nEvent == kEventSizeChange) {
        emit Sig_WidthHeightChange();
    }
}

bool CPlayWnd::SetFileRefCreated(bool bCreated)
{
    m_bFileRefCreated = bCreated;
    // Clearing the flag is silent; only a created index is announced. BackPlay refuses to turn
    // until the flag is set.
    if (bCreated)
        emit Sig_FileRefCreated(m_nSubWndIndex);
    return true;
}

bool CPlayWnd::IsFileRefCreated() const
{
    return m_bFileRefCreated;
}

bool CPlayWnd::On_WidthHeightChange()
{
    // The scale and the zoomed part were worked out for the old picture size, so both are set
    // again.
    SetImageScaleMode(m_nImageScaleMode);
    if (m_bPartZoom)
        On_PartZoomReset();
    return true;
}

bool CPlayWnd::On_DelayDisplayInfoTimer(bool bStart)
{
    if (!bStart) {
        m_osd.CancelHideTimer();
        return true;
    }
    return m_osd.StartHideTimer();
}

bool CPlayWnd::On_FileDecLowFrameRate(bool bLow)
{
    // The timer keeps ticking until the rate rises or ResetPlayParams calls this with false.
    if (bLow)
        m_lowFrameRateTimer.Restart(kLowFrameRateMilliseconds);
    else
        m_lowFrameRateTimer.Cancel();
    return true;
}

bool CPlayWnd::ErrorMsgBox(const QString& text)
{
    NonModalMessageBox::MsgBox(m_pHost->GetMainWnd(), "ERROR", text);
    return true;
}

// ---- on-screen text -----------------------------------------------------------------------------

QString CPlayWnd::GetOSDText() const
{
    return m_osd.Text();
}

// ---- Qt events ----------------------------------------------------------------------------------

void CPlayWnd::timerEvent(QTimerEvent* event)
{
    // Each timer recognises its own event, and an event none of them claims goes on to QWidget.
    // The resize and zoom-window timers are cancelled here because they are meant to fire once.
    if (m_resizeTimer.IsOwnEvent(event)) {
        m_resizeTimer.Cancel();
        RefreshShownPicture();
    } else if (m_osd.HideOnTimer(event)) {
        // A playing window loses the old text with its next picture; a paused one has no next
        // picture and must be drawn again.
        if (m_nPlayState == STATE_PAUSED)
            RefreshPlayEx(0);
    } else if (m_lowFrameRateTimer.IsOwnEvent(event)) {
        RefreshPlayEx(0);
    } else if (m_zoomWndHideTimer.IsOwnEvent(event)) {
        m_zoomWndHideTimer.Cancel();
        if (m_pPartZoomWnd != nullptr)
            m_pPartZoomWnd->hide();
    } else if (m_zoomRefreshTimer.IsOwnEvent(event)) {
        if (m_nPlayState == STATE_PAUSED)
            RefreshPlayEx(1);
    } else if (m_noDataTimer.IsOwnEvent(event)) {
        WatchStreamSilence();
    } else {
        QWidget::timerEvent(event);
    }
}

void CPlayWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A QWidget subclass with its own paintEvent has to draw PE_Widget itself, or a style sheet's
    // background and border do not appear.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    // Mode 0 leaves the background unfilled while there is a picture. A stopped window is filled
    // in every mode, in black if no valid colour is set.
    if (m_nImageScaleMode != 0 || m_nPlayState == STATE_STOPPED)
        painter.fillRect(rect(), m_clrBackground.isValid() ? m_clrBackground : QColor(Qt::black));
    RefreshShownPicture();
}

// A paused window shows its picture again, rendered for the surface as it is now. A playing one
// does not: its next picture comes within a picture time, converted for the surface's new size,
// and the shown one handed over again would count as a new picture, taking the place of the
// next one before it is painted (windows starting to play dropped pictures so).
void CPlayWnd::RefreshShownPicture()
{
    if (m_nPlayState == STATE_PAUSED)
        RefreshPlayEx(0);
}

void CPlayWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SetImageScaleMode(m_nImageScaleMode);
    m_resizeTimer.Restart(kResizeMilliseconds);
}
