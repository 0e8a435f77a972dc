// The play window's playback control: start, pause, stop, stepping, speed levels, seeking, reverse
// play, sound, overlays, sync group and A-B repeat. GUI thread.
#include "CPlayWnd.h"

#include <algorithm>
#include <utility>

#include <QDebug>
#include <QTimer>

#include "CLanguageParser.h"
#include "FisheyeView.h"
#include "LayerFailureLog.h"
#include "PlayWndHost.h"

namespace {

// Levels are powers of two, so level 4 is 16 times the normal speed and level -4 a sixteenth of
// it.
constexpr int kMaxSpeedLevel = 4;
// Volumes are in percent. Up to 100 the layer's own volume is used; the part above 100 goes to
// Kntr4_AdjustWaveAudio.
constexpr int kMaxVolume = 200;
constexpr int kFullVolume = 100;
constexpr int kKeyBytes = 16;
constexpr unsigned kKeyBits = 128;
constexpr int kRepeatABMilliseconds = 500;
// 63 has the six lowest bits set, one for each overlay kind from 1 to 32 that SetRenderPrivateData
// accepts.
constexpr int kAllOverlays = 63;
constexpr int kTemperatureOverlay = 32;
const int kTemperatureSubKinds[] = {4, 2, 1};

// A language text that must carry exactly one `marker`; otherwise the English default is used, so
// an outside language file never decides how a value is formatted.
QString TextWithOne(const char* key, const QString& defaultText, const QString& marker)
{
    // "Speed * %d" has one marker and is used. A text with none or two of them gives way to the
    // default.
    QString text;
    CLanguageParser::FindString(key, text, defaultText);
    return text.count(marker) == 1 ? text : defaultText;
}

}  // namespace

// ---- start, pause, stop -------------------------------------------------------------------------

bool CPlayWnd::Play(bool bForce)
{
    // A paused or stopped window may start without force. Force is needed only to issue play again
    // on a window that already counts as playing.
    if ((m_nPlayState == STATE_PLAYING && !bForce) || m_lPort < 0)
        return false;
    // Play goes on from the picture a step under way lands on; the steps not started are dropped.
    m_stepper.DropSteps();
    // A stream needs its session before the layer can play it. A session already there is kept,
    // and a failure ends the start before anything else is changed on the port.
    if (m_nMediaType == MEDIA_STREAM && m_lSession == -1 && m_nPlayState == STATE_STOPPED &&
        !CreateNetSession(m_strFilePath, m_nTransmitMode, m_nTransmitPort))
        return false;
    // Registering again also clears the error latch, so this start can report its own first error.
    SetRunTimeInfoCallBack(true);
    if (m_bFisheyeFile) {
        // Fisheye files use engine 1 whatever m_nHardDecode says. In both branches a refusal is
        // only logged and play is still tried.
        if (Kntr4_SetDecodeEngineEx(m_lPort, 1) == 0)
            qDebug() << "Kntr4_SetDecodeEngine Err";
    } else if (Kntr4_SetDecodeEngineEx(m_lPort, static_cast<uint32_t>(m_nHardDecode)) == 0) {
        LogLayerFailure(m_lPort, "CPlayWnd::Play Kntr4_SetDecodeEngineEx");
    }
    if (m_bFisheyeFile)
        m_pFisheye->ChangeViewMode(m_pFisheye->GetViewMode());
    m_nWidthScale = FisheyeWidthScale();
    // BackPlay on a stopped window only stores the direction; this is where it takes effect.
    const bool played =
        m_bBackPlay ? Kntr4_ReversePlay(m_lPort) != 0 : Kntr4_Play(m_lPort, m_hDisplayWnd) != 0;
    if (!played) {
        // Both the format and the arguments go through a variadic call, so the port is read out
        // with load() to pass a plain number.
        qDebug().noquote() << QString::asprintf(
            m_bBackPlay
                ? "CPlayWnd::PlayNotSync() Kntr4_ReversePlay Fail m_lPort=%d, dwErrorCode=%u"
                : "CPlayWnd::PlayNotSync() Kntr4_Play Fail m_lPort=%d, dwErrorCode=%u",
            m_lPort.load(), Kntr4_GetLastError(m_lPort));
        return false;
    }
    // Nothing is left to show after the last picture, so the end is announced as if play had
    // reached it: with 100 frames, that is at number 99. For a stream both queries give 0, and 0 -
    // 1 wraps to the largest unsigned value, so the test fails as it should.
    if (m_nPlayState == STATE_PAUSED && GetCurrentFrameNum() == GetFileTotalFrames() - 1) {
        m_nPlayState = STATE_PLAYING;
        OnPlayEvent(102);
        return true;
    }
    // The layer knows only single steps, so the stored level is replayed: level 3 makes three
    // Kntr4_Fast calls, level -2 two Kntr4_Slow calls. Level 0 also leaves the B-frame setting
    // alone.
    if (m_nPlaySpeed > 0) {
        SetThrowBFrameNum(2);
        for (int i = 0; i < m_nPlaySpeed; ++i)
            Kntr4_Fast(m_lPort);
    } else if (m_nPlaySpeed < 0) {
        SetThrowBFrameNum(0);
        for (int i = 0; i < -m_nPlaySpeed; ++i)
            Kntr4_Slow(m_lPort);
    }
    m_nPlayState = STATE_PLAYING;
    return true;
}

bool CPlayWnd::Pause()
{
    if (m_nPlayState != STATE_PLAYING || m_lPort < 0)
        return false;
    // A refusal by the layer is logged but does not keep the window from counting as paused;
    // Resume treats its own call the same way.
    if (Kntr4_Pause(m_lPort, 1) == 0)
        qDebug().noquote() << QString::asprintf(
            "CPlayWnd::Pause() Kntr4_Pause Fail m_lPort=%d, dwErrorCode=%u", m_lPort.load(),
            Kntr4_GetLastError(m_lPort));
    m_nPlayState = STATE_PAUSED;
    return true;
}

bool CPlayWnd::Resume()
{
    if (m_nPlayState != STATE_PAUSED || m_lPort < 0)
        return false;
    if (Kntr4_Pause(m_lPort, 0) == 0)
        qDebug().noquote() << QString::asprintf(
            "CPlayWnd::Pause() Kntr4_Pause Fail m_lPort=%d, dwErrorCode=%u", m_lPort.load(),
            Kntr4_GetLastError(m_lPort));
    m_nPlayState = STATE_PLAYING;
    return true;
}

// Brings the per-file state back to its defaults without calling the layer for speed, direction or
// overlays. Several of the values are chosen so that the first report of the next file differs
// from them.
void CPlayWnd::ResetPlayParams()
{
    m_nPlaySpeed = 0;
    // BackPlay stays refused until FileRefCallBack announces the index of the next file.
    m_bFileRefCreated = false;
    m_strKey.clear();
    EndPartZoom();
    m_bConCapturing = false;
    m_bBackPlay = false;
    m_osd.Set(QString());
    // -1 is neither on nor off, so the next SetVolume calls EnableSound whichever state it is
    // asked for.
    m_nSoundState = -1;
    // No real frame rate equals -1, so the first decoded picture reports its rate again.
    m_nFrameRate = -1;
    m_nPicWidth = 0;
    m_nPicHeight = 0;
    m_nRenderPrivateData = kAllOverlays;
    m_nThrowBFrameNum = 0;
    m_nMotionFlow = 0;
    m_nRotateAngle = -1;
    CancelRepeatAB();
    {
        // Watermarks arrive on the layer's thread, so the record is cleared under its lock.
        std::lock_guard<std::mutex> lock(m_watermarkMutex);
        m_stWatermark = WatermarkInfo{};
    }
    // Stops the 40 ms refresh, which would otherwise go on for a window that has nothing slow to
    // show.
    On_FileDecLowFrameRate(false);
}

// ---- position queries ---------------------------------------------------------------------------

namespace {
template <typename Query>
unsigned AskWhilePlaying(int32_t port, int state, int mediaType, Query query)
{
    // Without a port, when stopped, or for a stream the answer is 0 and the layer is not asked.
    // Callers must read a total of 0 as "length not known".
    if (port < 0 || (state != CPlayWnd::STATE_PLAYING && state != CPlayWnd::STATE_PAUSED) ||
        mediaType == CPlayWnd::MEDIA_STREAM)
        return 0;
    return query(port);
}
}  // namespace

unsigned CPlayWnd::GetFileTime()
{
    return AskWhilePlaying(m_lPort, m_nPlayState, m_nMediaType, &Kntr4_GetFileTime);
}

unsigned CPlayWnd::GetFileTotalFrames()
{
    return AskWhilePlaying(m_lPort, m_nPlayState, m_nMediaType, &Kntr4_GetFileTotalFrames);
}

unsigned CPlayWnd::GetPlayedTime()
{
    return AskWhilePlaying(m_lPort, m_nPlayState, m_nMediaType, &Kntr4_GetPlayedTime);
}

unsigned CPlayWnd::GetPlayedTimeEx()
{
    return AskWhilePlaying(m_lPort, m_nPlayState, m_nMediaType, &Kntr4_GetPlayedTimeEx);
}

unsigned CPlayWnd::GetCurrentFrameNum()
{
    // 0 is also the number of the first picture, so this alone does not tell whether anything is
    // playing.
    return AskWhilePlaying(m_lPort, m_nPlayState, m_nMediaType, &Kntr4_GetCurrentFrameNum);
}

bool CPlayWnd::GetCurGlobalTime(KNTR4_SYSTEM_TIME* pTime)
{
    if (m_lPort < 0 || pTime == nullptr) {
        qDebug() << "CPlayWnd::GetCurGlobalTime (m_lPort < 0) || (pGlobalTime == NULL)";
        return false;
    }
    // The layer fills a local record, so the caller's one stays untouched when the call fails.
    KNTR4_SYSTEM_TIME time{};
    if (Kntr4_GetSystemTime(m_lPort, &time) == 0) {
        qDebug().noquote() << QString::asprintf("Kntr4_GetSystemTime dwErr=%u",
                                                Kntr4_GetLastError(m_lPort));
        return false;
    }
    *pTime = time;
    return true;
}

bool CPlayWnd::CheckKeyFramePos(unsigned nValue, unsigned nKind, KNTR4_KEYFRAME_POS* pPos)
{
    if (m_lPort < 0)
        return false;
    // Here the layer writes straight into the caller's record, so it is to be used only when the
    // result is true. CheckNextKeyFramePos works the same way.
    if (Kntr4_GetKeyFramePos(m_lPort, nValue, nKind, pPos) == 0) {
        qDebug().noquote() << QString::asprintf(
            "CPlayWnd::CheckKeyFramePos() Kntr4_GetKeyFramePos Fail dwErr=%u, nSubWndIndex=%d, "
            "m_lPort=%d",
            Kntr4_GetLastError(m_lPort), m_nSubWndIndex, m_lPort.load());
        return false;
    }
    return true;
}

bool CPlayWnd::CheckNextKeyFramePos(unsigned nValue, unsigned nKind, KNTR4_KEYFRAME_POS* pPos)
{
    if (m_lPort < 0)
        return false;
    if (Kntr4_GetNextKeyFramePos(m_lPort, nValue, nKind, pPos) == 0) {
        qDebug().noquote() << QString::asprintf(
            "CPlayWnd::CheckNextKeyFramePos() Kntr4_GetNextKeyFramePos Fail dwErr=%u, "
            "nSubWndIndex=%d, m_lPort=%d",
            Kntr4_GetLastError(m_lPort), m_nSubWndIndex, m_lPort.load());
        return false;
    }
    return true;
}

// ---- stepping, speed, seeking -------------------------------------------------------------------

bool CPlayWnd::FrameForward()
{
    // Windows in a sync group are not stepped singly; this holds for both directions.
    if (m_bSyncGroup || m_lPort < 0)
        return false;
    // Behind a step back still under way, a step forward waits its turn there.
    if (m_stepper.IsBusy())
        return AskStep(true);
    // With no step or seek pending the forward step is made at once, and its result is known on
    // return. FrameBackward instead always goes through the stepper.
    if (Kntr4_OneByOne(m_lPort) == 0) {
        LogLayerFailure(m_lPort, "CPlayWnd::FrameForward() Kntr4_OneByOne()");
        return false;
    }
    // Stepping from play leaves the window paused on the new picture.
    m_nPlayState = STATE_PAUSED;
    return true;
}

// A step back may decode a whole group before its picture: the window asks for it and goes on,
// and the picture comes when it is decoded. Each press is one picture back.
bool CPlayWnd::FrameBackward()
{
    if (m_bSyncGroup || m_lPort < 0)
        return false;
    return AskStep(false);
}

bool CPlayWnd::IsStepping()
{
    return m_stepper.IsStepping();
}

bool CPlayWnd::IsMoving()
{
    return m_stepper.IsBusy();
}

bool CPlayWnd::AskStep(bool bForward)
{
    // A step that returns after a stop or close of what it stepped is dropped on arrival.
    const bool asked = m_stepper.Ask(
        m_lPort, bForward,
        [this, bForward, opening = m_poster.Opening()](bool bDone, uint32_t nError) {
            // The stepper's answer does not touch the window itself. It posts StepLanded under the
            // opening noted when the step was asked.
            m_poster.PostFor(
                opening, [this, bForward, bDone, nError] { StepLanded(bForward, bDone, nError); });
        });
    if (!asked)
        return false;
    // The step pauses play; the controls show so at once.
    if (m_nPlayState == STATE_PLAYING)
        m_nPlayState = STATE_PAUSED;
    return true;
}

void CPlayWnd::StepLanded(bool bForward, bool bDone, uint32_t nError)
{
    if (!bDone) {
        // AskStep has already set the window to paused, so a failed step from play leaves it
        // paused on the picture it had.
        LogLayerError(nError, bForward ? "CPlayWnd::FrameForward() Kntr4_OneByOne()"
                                       : "CPlayWnd::FrameBackward() Kntr4_OneByOneBack()");
    } else if (m_nPlayState != STATE_PLAYING) {
        // A play pressed since goes on from the step's picture.
        m_nPlayState = STATE_PAUSED;
    }
    // The controls no longer show a step under way, also for one that failed or outlasted the
    // layer's bound: nothing else tells them it ended.
    emit Sig_UpdateCtrlStatus();
}

QString CPlayWnd::SpeedText(int nLevel) const
{
    if (nLevel == 0) {
        QString text;
        CLanguageParser::FindString("IDS_Global_Play", text, "Playing");
        return text;
    }
    // Level 3 gives 1 << 3, shown as "Speed * 8"; level -2 gives "Speed / 4". The sign only picks
    // the text.
    const int factor = 1 << (nLevel > 0 ? nLevel : -nLevel);
    const QString text = nLevel > 0 ? TextWithOne("IDS_MainWnd_SpeedUp", "Speed * %d", "%d")
                                    : TextWithOne("IDS_MainWnd_SpeedDown", "Speed / %d", "%d");
    return CLanguageParser::FillNumber(text, factor);
}

bool CPlayWnd::StepSpeed(int nDirection)
{
    if ((m_nPlayState != STATE_PLAYING && m_nPlayState != STATE_PAUSED) || m_lPort < 0)
        return false;
    // At the bound nothing is sent and the level stays, but the text is still shown and the result
    // is true.
    const int bound = nDirection > 0 ? kMaxSpeedLevel : -kMaxSpeedLevel;
    if (m_nPlaySpeed != bound) {
        // While paused only the stored level changes; Play then replays it to the layer. While
        // playing, a refused call leaves the level as it was.
        if (m_nPlayState == STATE_PLAYING &&
            (nDirection > 0 ? Kntr4_Fast(m_lPort) : Kntr4_Slow(m_lPort)) == 0)
            return false;
        m_nPlaySpeed += nDirection;
        // The B-frame setting follows the side of normal speed, and only when moving away from it
        // or back to it. Going from 0 to 1 sets 2 and from 1 to 0 sets 0, while from 2 to 1 or
        // from -1 to 0 leaves it alone.
        if (nDirection > 0 && m_nPlaySpeed > 0)
            SetThrowBFrameNum(2);
        else if (nDirection < 0 && m_nPlaySpeed <= 0)
            SetThrowBFrameNum(0);
    }
    m_osd.Set(SpeedText(m_nPlaySpeed));
    if (m_nPlayState == STATE_PAUSED)
        RefreshPlayEx(0);
    m_osd.StartHideTimer();
    return true;
}

bool CPlayWnd::Fast()
{
    return StepSpeed(1);
}

bool CPlayWnd::Slow()
{
    return StepSpeed(-1);
}

bool CPlayWnd::SetPlaySpeed(int nLevel)
{
    if (m_lPort < 0 || nLevel < -kMaxSpeedLevel || nLevel > kMaxSpeedLevel ||
        nLevel == m_nPlaySpeed)
        return false;
    // Fast and Slow change m_nPlaySpeed themselves, so the loops count from a copy. Going from 0
    // to 3 takes three steps, each with its own layer call while playing.
    const int current = m_nPlaySpeed;
    for (int i = current; i < nLevel; ++i)
        Fast();
    for (int i = current; i > nLevel; --i)
        Slow();
    m_nPlaySpeed = nLevel;
    return true;
}

bool CPlayWnd::GoToStart()
{
    if (m_lPort < 0)
        return false;
    // The result says only that the seek was asked for. A failure comes later, through the handler
    // given here.
    return AskSeek(FrameStepper::SeekTo::Frame, 0, [this](uint32_t nError) {
        qDebug().noquote() << QString::asprintf(
            "CPlayWnd::GoToStart() Kntr4_SetCurrentFrameNum Fail m_lPort=%d, dwErrorCode=%u",
            m_lPort.load(), nError);
    });
}

bool CPlayWnd::GoToEnd()
{
    if (m_lPort < 0)
        return false;
    // Without a known length (a stream, or nothing playing) there is no last frame to go to.
    const unsigned total = GetFileTotalFrames();
    if (total == 0)
        return false;
    // Frames are numbered from 0, so 100 frames end at 99. The total is captured by value because
    // the handler runs after this call has returned.
    return AskSeek(FrameStepper::SeekTo::Frame, total - 1, [total](uint32_t nError) {
        qDebug() << "CPlayWnd::GoToEnd() Kntr4_SetCurrentFrameNum Fail lTotalFrames=" << total
                 << " dwError=" << nError;
    });
}

bool CPlayWnd::SetFramePos(unsigned nFrame)
{
    if (m_lPort < 0)
        return false;
    return AskSeek(FrameStepper::SeekTo::Frame, nFrame, [](uint32_t nError) {
        qDebug().noquote() << QString::asprintf(
            "CPlayWnd::SetFramePos() Kntr4_SetCurrentFrameNum Fail dwErr=%u", nError);
    });
}

bool CPlayWnd::SetTimePos(int nSeconds)
{
    if (m_lPort < 0)
        return false;
    // The stepper takes milliseconds, so 90 seconds becomes 90,000.
    return AskSeek(
        FrameStepper::SeekTo::Ms, static_cast<uint32_t>(nSeconds) * 1000u, [](uint32_t nError) {
            qDebug().noquote() << QString::asprintf("CPlayWnd::SetTimePos() Fail dwErr=%u", nError);
        });
}

bool CPlayWnd::SetPlayedTimeMs(int nMilliseconds)
{
    if (m_lPort < 0)
        return false;
    return AskSeek(FrameStepper::SeekTo::Ms, static_cast<uint32_t>(nMilliseconds),
                   [](uint32_t nError) { qDebug() << "Kntr4_SetPlayedTimeEx fails" << nError; });
}

// A seek may decode a whole group before its picture: the window asks for it and goes on, and
// the picture and the controls follow when it lands. A newer seek replaces it.
bool CPlayWnd::AskSeek(FrameStepper::SeekTo to, uint32_t nValue,
                       std::function<void(uint32_t)> failed)
{
    // The opening is noted now, when the seek is asked, so a landing after the window has moved on
    // to another opening is dropped. The handler is moved into the callback because it has to
    // outlive this call.
    m_stepper.Seek(m_lPort, to, nValue,
                   [this, opening = m_poster.Opening(), failed = std::move(failed)](
                       bool bDone, uint32_t nError) {
                       m_poster.PostFor(opening, [this, bDone, nError, failed] {
                           // A turn at the repeat edge waits for the seek that ends it, the
                           // turn's own or one the user asked since.
                           if (std::exchange(m_bRepeatResumeAfterSeek, false))
                               ResumeAtRepeatEdge();
                           if (!bDone)
                               failed(nError);
                           // Also after a failed seek: the controls no longer show one under
                           // way, and show where play is.
                           emit Sig_UpdateCtrlStatus();
                       });
                   });
    // Always true, since the result of the seek is not known yet.
    return true;
}

// ---- direction, decoding options, key -----------------------------------------------------------

bool CPlayWnd::BackPlay(bool bReverse)
{
    // Reverse play needs the file's index, which counts as present only once FileRefCallBack has
    // announced it for this port.
    if (m_lPort < 0 || m_bSyncGroup || !m_bFileRefCreated)
        return false;
    if (m_nPlayState == STATE_PLAYING || m_nPlayState == STATE_PAUSED) {
        const bool turned =
            bReverse ? Kntr4_ReversePlay(m_lPort) != 0 : Kntr4_Play(m_lPort, m_hDisplayWnd) != 0;
        // A refused turn leaves direction, speed and repeat edge as they were.
        if (!turned) {
            qDebug().noquote() << QString::asprintf(
                bReverse ? "CPlayWnd::BackPlay() Kntr4_ReversePlay Fail m_lPort=%d, dwErrorCode=%u"
                         : "CPlayWnd::BackPlay() Kntr4_Play Fail m_lPort=%d, dwErrorCode=%u",
                m_lPort.load(), Kntr4_GetLastError(m_lPort));
            return false;
        }
        // Turning starts the layer playing, so a paused window has to be paused again to keep its
        // state.
        if (m_nPlayState == STATE_PAUSED && Kntr4_Pause(m_lPort, 1) == 0)
            qDebug().noquote() << QString::asprintf(
                "CPlayWnd::BackPlay() Kntr4_Pause Fail m_lPort=%d, dwErrorCode=%u", m_lPort.load(),
                Kntr4_GetLastError(m_lPort));
    }
    // After a turn the speed starts from normal, so the B-frame setting and the stored level are
    // both cleared.
    SetThrowBFrameNum(0);
    m_bBackPlay = bReverse;
    m_nPlaySpeed = 0;
    // The repeat edge depends on the direction: B when playing forward, A when playing backward.
    UpdateRepeatEdge();
    return true;
}

bool CPlayWnd::SetThrowBFrameNum(int nNum)
{
    if (m_lPort < 0)
        return false;
    if (Kntr4_ThrowBFrameNum(m_lPort, static_cast<uint32_t>(nNum)) == 0) {
        qDebug().noquote() << QString::asprintf("Kntr4_ThrowBFrameNum dwErr=%u",
                                                Kntr4_GetLastError(m_lPort));
        return false;
    }
    // Stored only when the layer has accepted it, so GetThrowBFrameNum gives the value in force.
    // SetMotionFlow keeps the same rule.
    m_nThrowBFrameNum = nNum;
    return true;
}

bool CPlayWnd::SetMotionFlow(int nMode)
{
    if (m_lPort < 0)
        return false;
    if (Kntr4_MotionFlow(m_lPort, static_cast<uint32_t>(nMode)) == 0) {
        qDebug().noquote() << QString::asprintf("Kntr4_MotionFlow dwErr=%u",
                                                Kntr4_GetLastError(m_lPort));
        return false;
    }
    m_nMotionFlow = nMode;
    return true;
}

void CPlayWnd::SetDecryptKey(const QString& key)
{
    // The key travels as UTF-8 in a 16-byte buffer; a longer key would be cut inside its text.
    const QByteArray bytes = key.toUtf8();
    // The limit is in bytes and not characters: 16 ASCII letters fit, but six characters of three
    // bytes each make 18 and are refused. The stored key then stays as it was.
    if (m_lPort < 0 || bytes.size() > kKeyBytes)
        return;
    m_strKey = key;
    // Zero-filled, so the bytes after a shorter key are defined. The layer is given the full 128
    // bits whatever the length of the key.
    char buffer[kKeyBytes] = {};
    std::copy(bytes.begin(), bytes.end(), buffer);
    Kntr4_SetSecretKey(m_lPort, 1, buffer, kKeyBits);
}

// ---- overlays and colour ------------------------------------------------------------------------

bool CPlayWnd::SetRenderPrivateData(int nKind, bool bShow)
{
    // Exactly one bit may be set: 4 & 3 is 0 and passes, 6 & 5 is 4 and does not. That leaves 1,
    // 2, 4, 8, 16 and 32.
    const bool singleBit = nKind > 0 && nKind <= kTemperatureOverlay && (nKind & (nKind - 1)) == 0;
    if (m_lPort < 0 || !singleBit)
        return false;
    bool done = Kntr4_RenderPrivateData(m_lPort, nKind, bShow ? 1 : 0) != 0;
    if (done && nKind == kTemperatureOverlay) {
        // The temperature overlay also has sub-kinds that are switched one by one, after the kind
        // itself. One refusal makes the whole call fail.
        for (int sub : kTemperatureSubKinds) {
            if (Kntr4_RenderPrivateDataEx(m_lPort, nKind, sub, bShow ? 1 : 0) == 0) {
                done = false;
                break;
            }
        }
    }
    if (!done) {
        const char* name = nKind == 1   ? "KNTR4_RENDER_ANA_INTEL_DATA "
                           : nKind == 2 ? "KNTR4_RENDER_MD "
                           : nKind == 4 ? "KNTR4_RENDER_ADD_POS "
                                        : "";
        qDebug().noquote() << QString::asprintf("Kntr4_RenderPrivateData %sdwErr=%u", name,
                                                Kntr4_GetLastError(m_lPort));
        return false;
    }
    // The mask changes only after the layer has accepted. Hiding kind 4 turns 63 into 59.
    m_nRenderPrivateData = bShow ? (m_nRenderPrivateData | nKind) : (m_nRenderPrivateData & ~nKind);
    return true;
}

int CPlayWnd::GetRenderPrivateData() const
{
    return m_nRenderPrivateData;
}

void CPlayWnd::SetColor(int nBrightness, int nContrast, int nSaturation, int nHue)
{
    if (m_lPort >= 0 && Kntr4_SetColor(m_lPort, 0, nBrightness, nContrast, nSaturation, nHue) == 0)
        qDebug().noquote() << QString::asprintf("Kntr4_SetColor dwErr=%u",
                                                Kntr4_GetLastError(m_lPort));
}

void CPlayWnd::GetColor(int* pBrightness, int* pContrast, int* pSaturation, int* pHue)
{
    // Without a port the four values are not written, so the caller should set them beforehand.
    if (m_lPort >= 0 && Kntr4_GetColor(m_lPort, 0, pBrightness, pContrast, pSaturation, pHue) == 0)
        qDebug().noquote() << QString::asprintf("Kntr4_GetColor dwErr=%u",
                                                Kntr4_GetLastError(m_lPort));
}

// ---- sound --------------------------------------------------------------------------------------

bool CPlayWnd::EnableSound(bool bOn)
{
    if (m_lPort < 0)
        return false;
    if ((bOn ? Kntr4_PlaySoundShare(m_lPort) : Kntr4_StopSoundShare(m_lPort)) == 0)
        return false;
    // A refused call leaves the old state, so the next SetVolume sees the difference and tries
    // again.
    m_nSoundState = bOn ? 1 : 0;
    return true;
}

QString CPlayWnd::VolumeText(int nVolume) const
{
    QString label;
    CLanguageParser::FindString("IDS_Global_SoundVolume", label, "Volume");
    QString text = label + ": " + QString::number(nVolume) + "%";
    const QString hotKey = m_pHost->GetVolumeUpHotKeyText();
    // The hint names the key that raises the volume; without a configured key there is none.
    if (nVolume == kFullVolume && !hotKey.isEmpty()) {
        // Shown at exactly 100, the point above which the sound is amplified. TextWithOne makes
        // sure there is one place for the key's name.
        QString hint = TextWithOne("IDS_Global_PressHotKeyToIncreaseVolume",
                                   "Press %s to increase volume", "%s");
        text += " " + hint.replace("%s", hotKey);
    }
    return text;
}

bool CPlayWnd::SetVolume(bool bSoundOn, int nVolume, bool bShowText)
{
    if (m_lPort < 0)
        return false;
    // The clamped value is used for the layer and for the text alike, so a request for 250 sets
    // and shows 200.
    const int volume = std::clamp(nVolume, 0, kMaxVolume);
    if (m_nPlayState != STATE_PLAYING && m_nPlayState != STATE_PAUSED)
        return false;
    // Sound is switched only when the wanted state differs from the known one. After a reset the
    // state is -1 and always differs.
    if (m_nSoundState != (bSoundOn ? 1 : 0))
        EnableSound(bSoundOn);
    if (bSoundOn) {
        const float factor = static_cast<float>(volume) / 100.0f;
        // The percentage is spread over 16 bits: 50 gives 32,767. From 100 upward the value is
        // held at 65,535, because a larger one would not fit the type.
        const auto value =
            factor >= 1.0f ? uint16_t{65535} : static_cast<uint16_t>(factor * 65535.0f);
        if (Kntr4_SetVolume(m_lPort, value) == 0) {
            qDebug().noquote() << QString::asprintf(
                "CPlayWnd::SetVolume() Kntr4_SetVolume Fail dwErr=%u", Kntr4_GetLastError(m_lPort));
            return false;
        }
        // Volume 150 asks for an extra 50. At 100 or less it passes 0, which takes back an
        // amplification set earlier.
        Kntr4_AdjustWaveAudio(m_lPort, factor > 1.0f ? volume - kFullVolume : 0);
    }
    if (bShowText) {
        m_osd.Set(VolumeText(volume));
        if (m_nPlayState == STATE_PAUSED)
            RefreshPlayEx(0);
        m_osd.StartHideTimer();
    }
    return true;
}

// ---- sync group ---------------------------------------------------------------------------------

bool CPlayWnd::SetSyncGroup(bool bJoin)
{
    if (m_lPort < 0)
        return false;
    // 0 joins the group and -1 leaves it; every window joins the same group 0.
    if (Kntr4_SetSycGroup(m_lPort, bJoin ? 0 : -1) == 0) {
        LogLayerFailure(m_lPort, bJoin ? "CPlayWnd::SetSyncGroup() Kntr4_SetSycGroup(m_lPort, 0)"
                                       : "CPlayWnd::SetSyncGroup() Kntr4_SetSycGroup(m_lPort, -1)");
        return false;
    }
    // While set, this flag blocks single steps and BackPlay for the window.
    m_bSyncGroup = bJoin;
    return true;
}

// ---- A-B repeat ---------------------------------------------------------------------------------

bool CPlayWnd::SetRepeatPointA(unsigned nFrame)
{
    // A must be an existing picture. The total is 0 for a stream or a stopped window, so no A is
    // accepted there.
    if (m_lPort < 0 || nFrame >= GetFileTotalFrames() || m_pHost->IsSyncPlay() ||
        (m_nPlayState != STATE_PLAYING && m_nPlayState != STATE_PAUSED))
        return false;
    m_bRepeatA = true;
    m_nRepeatA = static_cast<int>(nFrame);
    UpdateRepeatEdge();
    return true;
}

bool CPlayWnd::SetRepeatPointB(unsigned nFrame)
{
    // B may equal the total and then means the end itself, one past the last picture. 0 is refused
    // because no picture comes before it.
    if (m_lPort < 0 || nFrame == 0 || nFrame > GetFileTotalFrames() || m_pHost->IsSyncPlay() ||
        (m_nPlayState != STATE_PLAYING && m_nPlayState != STATE_PAUSED))
        return false;
    m_bRepeatB = true;
    m_nRepeatB = static_cast<int>(nFrame);
    // A must lie before B. If it is missing, or for example at 300 when B is set to 200, the
    // repeat starts from frame 0.
    if (!m_bRepeatA || static_cast<unsigned>(m_nRepeatA) >= nFrame) {
        m_bRepeatA = true;
        m_nRepeatA = 0;
    }
    UpdateRepeatEdge();
    // Made at the first use and kept. It is connected only here, so setting B again does not make
    // the slot run twice per tick.
    if (m_pRepeatABTimer == nullptr) {
        m_pRepeatABTimer = new QTimer(this);
        if (!connect(m_pRepeatABTimer, &QTimer::timeout, this, &CPlayWnd::On_RepeatABTimer))
            return false;
    }
    // Starting it again restarts the period. The timer catches positions outside the range, while
    // DecCallBack handles the edge itself.
    m_pRepeatABTimer->start(kRepeatABMilliseconds);
    return true;
}

bool CPlayWnd::GetRepeatPointA(bool* pSet, unsigned* pFrame) const
{
    // The frame is 0 while the point is not set, and 0 is also a valid A, so a caller needs the
    // flag to tell them apart.
    if (pSet != nullptr)
        *pSet = m_bRepeatA;
    if (pFrame != nullptr)
        *pFrame = static_cast<unsigned>(m_nRepeatA);
    return true;
}

bool CPlayWnd::GetRepeatPointB(bool* pSet, unsigned* pFrame) const
{
    if (pSet != nullptr)
        *pSet = m_bRepeatB;
    if (pFrame != nullptr)
        *pFrame = static_cast<unsigned>(m_nRepeatB);
    return true;
}

bool CPlayWnd::CancelRepeatAB()
{
    m_bRepeatA = false;
    m_bRepeatB = false;
    m_nRepeatA = 0;
    m_nRepeatB = 0;
    // Called after the flags are cleared, which sets the edge to -1 so that DecCallBack no longer
    // stops at it.
    UpdateRepeatEdge();
    if (m_pRepeatABTimer != nullptr)
        m_pRepeatABTimer->stop();
    return true;
}

bool CPlayWnd::On_RepeatABTimer()
{
    if (!m_bRepeatA || !m_bRepeatB || m_pHost->IsSyncPlay())
        return false;
    const unsigned total = GetFileTotalFrames();
    const unsigned current = GetCurrentFrameNum();
    const auto a = static_cast<unsigned>(m_nRepeatA);
    const auto b = static_cast<unsigned>(m_nRepeatB);
    if (!m_bBackPlay) {
        // Playing forward, the range includes A but not B. With A at 100 and B at 200, positions
        // 99 and 200 go to 100 while 150 plays on. The last test also turns at the final picture,
        // which lies before B when B names the end.
        if (current < a || current >= b || current >= total - 1)
            SetFramePos(a);
    } else if (current <= a || current > b) {
        // Playing backward, the range includes B but not A. If B equals the total there is no such
        // picture: with 1000 frames the jump goes to 999.
        SetFramePos(b == total ? total - 1 : b);
    }
    return true;
}

void CPlayWnd::UpdateRepeatEdge()
{
    if (!(m_bRepeatA && m_bRepeatB)) {
        // DecCallBack takes any negative edge as "no repeat", so both points are needed before it
        // stops a picture.
        m_nRepeatEdge = -1;
        return;
    }
    // DecCallBack compares with "at or below" for backward play and "at or above" for forward
    // play, so the direction is stored together with the edge.
    m_bRepeatEdgeBackward = m_bBackPlay;
    if (m_bBackPlay) {
        m_nRepeatEdge = m_nRepeatA;
        return;
    }
    // B may name the end itself, past the last picture.
    const unsigned total = GetFileTotalFrames();
    // With 1000 frames, a B of 1000 becomes edge 999, since picture 1000 never comes; a B of 200
    // stays. With an unknown length B is used as it is.
    m_nRepeatEdge = total > 0 ? std::min(m_nRepeatB, static_cast<int>(total) - 1) : m_nRepeatB;
}

void CPlayWnd::TurnAtRepeatEdge()
{
    // Cleared first, so the next picture at an edge can stop play again.
    m_bRepeatTurning = false;
    if (m_bRepeatA && m_bRepeatB) {
        const unsigned total = GetFileTotalFrames();
        const auto b = static_cast<unsigned>(m_nRepeatB);
        // Play goes on once the seek has landed, from its picture, and not from the edge.
        m_bRepeatResumeAfterSeek = SetFramePos(m_bBackPlay ? (b == total ? total - 1 : b)
                                                           : static_cast<unsigned>(m_nRepeatA));
        // AskSeek's landing clears this flag and resumes play, also when the seek failed.
        if (m_bRepeatResumeAfterSeek)
            return;
    }
    // Reached when the repeat was cancelled after the callback had paused the layer, or when no
    // seek could be asked. Without this the layer would stay paused while the window counts as
    // playing.
    ResumeAtRepeatEdge();
}

// The pause at the edge was made on the layer alone, so STATE_PLAYING here means that only the
// layer has to be released.
void CPlayWnd::ResumeAtRepeatEdge()
{
    // A pause the user made meanwhile stays.
    if (m_nPlayState == STATE_PLAYING && Kntr4_Pause(m_lPort, 0) == 0)
        LogLayerFailure(m_lPort, "CPlayWnd::TurnAtRepeatEdge Kntr4_Pause");
}

// ---- accessors ----------------------------------------------------------------------------------

int CPlayWnd::GetPlaySpeed() const
{
    // This is the level from -4 to 4 and not the factor; SpeedText turns it into one.
    return m_nPlaySpeed;
}

bool CPlayWnd::IsBackPlay() const
{
    return m_bBackPlay;
}

bool CPlayWnd::IsSyncGroup() const
{
    return m_bSyncGroup;
}

int CPlayWnd::GetThrowBFrameNum() const
{
    return m_nThrowBFrameNum;
}

int CPlayWnd::GetMotionFlow() const
{
    return m_nMotionFlow;
}

QString CPlayWnd::GetDecryptKey() const
{
    return m_strKey;
}
