// The play area's operations that pass a call to the selected window or to window i, each with the
// value it answers when there is no window to ask or the call is refused.
#include <algorithm>
#include <iterator>

#include <QDir>

#include "CDlgShow.h"
#include "CPlayWnd.h"

namespace {

// `call(w)` on `w`, or `refused` without a window.
template <typename Result, typename Call>
Result Forward(CPlayWnd* w, Result refused, Call call)
{
    // The result type comes from `refused` alone, so callers choose its literal with care: 0u for
    // an unsigned answer, -1L for a long one. The call runs before Forward returns, which lets
    // lambdas capture the caller's locals and pointers.
    return w != nullptr ? call(w) : refused;
}

// A repeat point of `w` read by `get`, its frame handed out as the main window's int.
bool ReadRepeatPoint(const CPlayWnd* w, bool (CPlayWnd::*get)(bool*, unsigned*) const, bool* pSet,
                     int* pPos)
{
    // `*pPos` is written only after the window has answered true, so a refusal leaves the caller's
    // position as it was.
    unsigned frame = 0;
    if (w == nullptr || pPos == nullptr || !(w->*get)(pSet, &frame))
        return false;
    *pPos = static_cast<int>(frame);
    return true;
}

}  // namespace

// --- state of the whole area ---

int CDlgShow::GetPlayState() const
{
    // Outside synchronized playback the area is simply its selected window.
    if (!m_bSyncPlay)
        return Forward(SelWnd(), 0, [](CPlayWnd* w) { return w->GetPlayState(); });
    if (m_vecSyncWndInfo.empty())
        return 0;
    // One playing window settles the answer at once. A paused one is only remembered, because a
    // later window in the array may still be playing.
    bool paused = false;
    for (const CPlayWnd* w : m_pPlayWnd) {
        if (w == nullptr)
            continue;
        if (w->GetPlayState() == CPlayWnd::STATE_PLAYING)
            return CPlayWnd::STATE_PLAYING;
        paused = paused || w->GetPlayState() == CPlayWnd::STATE_PAUSED;
    }
    // In a gap between recordings the area plays on its clock while every window waits.
    const bool waiting = std::any_of(std::begin(m_bSyncWndHeld), std::end(m_bSyncWndHeld),
                                     [](bool held) { return held; });
    // Must be tested before `paused`: waiting windows are themselves paused. If window 0 has ended
    // and window 1 waits for its begin, the area counts as playing while the clock runs and as
    // paused while it stands.
    if (waiting && m_bSyncHoldRunning)
        return CPlayWnd::STATE_PLAYING;
    return paused ? CPlayWnd::STATE_PAUSED : CPlayWnd::STATE_STOPPED;
}

bool CDlgShow::IsSyncPlay() const
{
    return m_bSyncPlay;
}

int CDlgShow::GetPlaySpeed() const
{
    if (!m_bSyncPlay)
        return Forward(SelWnd(), 0, [](CPlayWnd* w) { return w->GetPlaySpeed(); });
    // The first playing or paused window speaks for the whole area, since speed steps go to all
    // such windows together during synchronized playback.
    for (const CPlayWnd* w : m_pPlayWnd)
        if (w != nullptr && IsPlayingOrPaused(w))
            return w->GetPlaySpeed();
    return 0;
}

// --- the selected window or window i ---

unsigned CDlgShow::GetFileTotalFrames() const
{
    return Forward(SelWnd(), 0u, [](CPlayWnd* w) { return w->GetFileTotalFrames(); });
}

unsigned CDlgShow::GetFileTime() const
{
    return Forward(SelWnd(), 0u, [](CPlayWnd* w) { return w->GetFileTime(); });
}

unsigned CDlgShow::GetPlayedTime() const
{
    return Forward(SelWnd(), 0u, [](CPlayWnd* w) { return w->GetPlayedTime(); });
}

unsigned CDlgShow::GetCurrentFrameNum() const
{
    return Forward(SelWnd(), 0u, [](CPlayWnd* w) { return w->GetCurrentFrameNum(); });
}

unsigned CDlgShow::GetWndPlayedTime(int i) const
{
    // An index outside 0..15 yields null from GetPlayWnd and so ends in the 0 given here. Windows
    // beyond the current layout still exist and answer for themselves.
    return Forward(GetPlayWnd(i), 0u, [](CPlayWnd* w) { return w->GetPlayedTime(); });
}

unsigned CDlgShow::GetWndFileTime(int i) const
{
    return Forward(GetPlayWnd(i), 0u, [](CPlayWnd* w) { return w->GetFileTime(); });
}

int CDlgShow::GetWndPlayState(int i) const
{
    return Forward(GetPlayWnd(i), 0, [](CPlayWnd* w) { return w->GetPlayState(); });
}

int CDlgShow::GetWndMediaType(int i) const
{
    return Forward(GetPlayWnd(i), 0, [](CPlayWnd* w) { return w->GetMediaType(); });
}

bool CDlgShow::IsWndStepping(int i) const
{
    return Forward(GetPlayWnd(i), false, [](CPlayWnd* w) { return w->IsStepping(); });
}

bool CDlgShow::IsWndHardDecode(int i) const
{
    return Forward(GetPlayWnd(i), false, [](CPlayWnd* w) { return w->IsHardDecode(); });
}

QString CDlgShow::GetWndFilePath(int i) const
{
    return Forward(GetPlayWnd(i), QString(), [](CPlayWnd* w) { return w->GetFilePath(); });
}

QString CDlgShow::GetSelWndFilePath() const
{
    return GetWndFilePath(m_nSelWndIndex);
}

// What the window learnt when it opened the file, so the controls never probe the file again.
bool CDlgShow::IsSelWndFisheyeFile() const
{
    return Forward(SelWnd(), false, [](CPlayWnd* w) { return w->IsFisheyeFile(); });
}

bool CDlgShow::GetWatermarkInfo(WatermarkInfo* pInfo) const
{
    // The null test comes first, so the window is never asked to fill a missing struct.
    return pInfo != nullptr &&
           Forward(SelWnd(), false, [pInfo](CPlayWnd* w) { return w->GetWatermarkInfo(pInfo); });
}

bool CDlgShow::GetPictureInfo(PictureInfo* pInfo) const
{
    return pInfo != nullptr &&
           Forward(SelWnd(), false, [pInfo](CPlayWnd* w) { return w->GetPictureInfo(pInfo); });
}

bool CDlgShow::IsFileRefCreated() const
{
    return Forward(SelWnd(), false, [](CPlayWnd* w) { return w->IsFileRefCreated(); });
}

bool CDlgShow::SetThrowBFrameNum(int nNum)
{
    return Forward(SelWnd(), false, [nNum](CPlayWnd* w) { return w->SetThrowBFrameNum(nNum); });
}

bool CDlgShow::SetMotionFlow(int nMode)
{
    return Forward(SelWnd(), false, [nMode](CPlayWnd* w) { return w->SetMotionFlow(nMode); });
}

int CDlgShow::GetThrowBFrameNum() const
{
    // Here -1 tells a missing window apart from a count of 0, unlike the getters that answer 0 for
    // both.
    return Forward(SelWnd(), -1, [](CPlayWnd* w) { return w->GetThrowBFrameNum(); });
}

int CDlgShow::GetMotionFlow() const
{
    return Forward(SelWnd(), 0, [](CPlayWnd* w) { return w->GetMotionFlow(); });
}

bool CDlgShow::SetRotateAngle(int nAngle)
{
    return Forward(SelWnd(), false, [nAngle](CPlayWnd* w) { return w->SetRotateAngle(nAngle); });
}

int CDlgShow::GetRotateAngle() const
{
    return Forward(SelWnd(), -1, [](CPlayWnd* w) { return w->GetRotateAngle(); });
}

bool CDlgShow::SetWndRenderPrivateData(int i, int nKind, bool bOn)
{
    // The window's setter gives no result to pass on, so true means only that there was a window
    // to tell.
    return Forward(GetPlayWnd(i), false, [nKind, bOn](CPlayWnd* w) {
        w->SetRenderPrivateData(nKind, bOn);
        return true;
    });
}

int CDlgShow::GetWndRenderPrivateData(int i) const
{
    return Forward(GetPlayWnd(i), 0, [](CPlayWnd* w) { return w->GetRenderPrivateData(); });
}

bool CDlgShow::SetWndImageScaleMode(int i, int nMode)
{
    return Forward(GetPlayWnd(i), false,
                   [nMode](CPlayWnd* w) { return w->SetImageScaleMode(nMode); });
}

bool CDlgShow::GetWndImageScaleMode(int i, int* pMode) const
{
    // On false the caller's value stays untouched, as it is written only inside the forwarded
    // call.
    return pMode != nullptr && Forward(GetPlayWnd(i), false, [pMode](CPlayWnd* w) {
               *pMode = w->GetImageScaleMode();
               return true;
           });
}

bool CDlgShow::GetWndScaledPictureSize(int i, int* pWidth, int* pHeight) const
{
    return Forward(GetPlayWnd(i), false, [pWidth, pHeight](CPlayWnd* w) {
        return w->GetScaledPictureSize(pWidth, pHeight);
    });
}

bool CDlgShow::SetWndPrecentMode(int i, int nMode)
{
    return Forward(GetPlayWnd(i), false, [nMode](CPlayWnd* w) { return w->SetPrecentMode(nMode); });
}

bool CDlgShow::GetWndPrecentMode(int i, int* pMode) const
{
    return pMode != nullptr && Forward(GetPlayWnd(i), false, [pMode](CPlayWnd* w) {
               *pMode = w->GetPrecentMode();
               return true;
           });
}

bool CDlgShow::SetWndVolume(int i, bool bOn, int nVolume, bool bShowText)
{
    return Forward(GetPlayWnd(i), false,
                   [=](CPlayWnd* w) { return w->SetVolume(bOn, nVolume, bShowText); });
}

// --- position commands, refused during synchronized playback ---

bool CDlgShow::SelWndCommand(const std::function<void(CPlayWnd*)>& call)
{
    // The shared path of the position commands. What the window answers is not looked at, so true
    // means that the command was passed on, not that it took effect. Use it only where the caller
    // can do without the outcome; BackPlay, which returns the window's answer, does the same steps
    // by hand.
    if (m_bSyncPlay || SelWnd() == nullptr)
        return false;
    call(SelWnd());
    return EmitUpdateCtrlStatus();
}

bool CDlgShow::FrameForward()
{
    return SelWndCommand([](CPlayWnd* w) { w->FrameForward(); });
}

bool CDlgShow::FrameBackward()
{
    return SelWndCommand([](CPlayWnd* w) { w->FrameBackward(); });
}

bool CDlgShow::SetFramePos(int nFrame)
{
    // The frame must be 0 or more: the cast would turn -1 into 4294967295.
    return SelWndCommand([nFrame](CPlayWnd* w) { w->SetFramePos(static_cast<unsigned>(nFrame)); });
}

bool CDlgShow::SetTimePos(int nSeconds)
{
    return SelWndCommand([nSeconds](CPlayWnd* w) { w->SetTimePos(nSeconds); });
}

bool CDlgShow::SetWndTimePos(int i, int nSeconds)
{
    // Unlike SetTimePos this may move a window that is not selected, and it leaves the controls
    // alone, so the caller has to refresh them if needed.
    if (m_bSyncPlay || GetPlayWnd(i) == nullptr)
        return false;
    GetPlayWnd(i)->SetTimePos(nSeconds);
    return true;
}

bool CDlgShow::GoToStart()
{
    if (SelWnd() == nullptr)
        return false;
    // During synchronized playback the window stays where it is, yet the controls are still
    // refreshed and the answer is true. The commands built on SelWndCommand answer false there
    // instead.
    if (!m_bSyncPlay)
        SelWnd()->GoToStart();
    return EmitUpdateCtrlStatus();
}

bool CDlgShow::GoToEnd()
{
    if (SelWnd() == nullptr)
        return false;
    if (!m_bSyncPlay)
        SelWnd()->GoToEnd();
    return EmitUpdateCtrlStatus();
}

bool CDlgShow::BackPlay(bool bOn)
{
    if (m_bSyncPlay || SelWnd() == nullptr)
        return false;
    // Kept across the refresh, so the caller learns whether the window accepted the change; the
    // controls are updated in either case.
    const bool result = SelWnd()->BackPlay(bOn);
    emit Sig_UpdateCtrlStatus();
    return result;
}

bool CDlgShow::IsBackPlay() const
{
    return Forward(SelWnd(), false, [](CPlayWnd* w) { return w->IsBackPlay(); });
}

bool CDlgShow::OpenInWnd(int i, OpenInfo* pInfo)
{
    CPlayWnd* w = GetPlayWnd(i);
    if (m_bSyncPlay || w == nullptr || pInfo == nullptr)
        return false;
    // The window may go on using the pool after this returns, which is why the destructor closes
    // every window before it stops the pool.
    return w->OpenAndPlay(pInfo, m_opener);
}

bool CDlgShow::PlayWnd(int i)
{
    CPlayWnd* w = GetPlayWnd(i);
    // Refused for a window that plays already or is in STATE_NONE; from the paused, stopped and
    // opened states the call goes through to Play.
    if (m_bSyncPlay || w == nullptr || w->GetPlayState() == CPlayWnd::STATE_NONE ||
        w->GetPlayState() == CPlayWnd::STATE_PLAYING)
        return false;
    return w->Play(false);
}

bool CDlgShow::StopWnd(int i)
{
    CPlayWnd* w = GetPlayWnd(i);
    // The tests run from left to right, so Stop is reached only with a window and outside
    // synchronized playback.
    return !m_bSyncPlay && w != nullptr && w->Stop();
}

bool CDlgShow::SetRepeatPointA(int nPos)
{
    CPlayWnd* w = SelWnd();
    // The null test has to stand before IsPlayingOrPaused, which reads the window without checking
    // it. A stopped or merely opened window takes no repeat point.
    return w != nullptr && IsPlayingOrPaused(w) && w->SetRepeatPointA(static_cast<unsigned>(nPos));
}

bool CDlgShow::SetRepeatPointB(int nPos)
{
    CPlayWnd* w = SelWnd();
    return w != nullptr && IsPlayingOrPaused(w) && w->SetRepeatPointB(static_cast<unsigned>(nPos));
}

bool CDlgShow::GetRepeatPointA(bool* pSet, int* pPos) const
{
    // Reading a point needs no playing or paused window, unlike setting one. Both getters share
    // ReadRepeatPoint and differ only in the member function they name.
    return ReadRepeatPoint(SelWnd(), &CPlayWnd::GetRepeatPointA, pSet, pPos);
}

bool CDlgShow::GetRepeatPointB(bool* pSet, int* pPos) const
{
    return ReadRepeatPoint(SelWnd(), &CPlayWnd::GetRepeatPointB, pSet, pPos);
}

bool CDlgShow::CancelRepeatAB()
{
    return Forward(SelWnd(), false, [](CPlayWnd* w) { return w->CancelRepeatAB(); });
}

// --- fisheye and zoom ---

void CDlgShow::PTZControl(int nCode)
{
    CPlayWnd* w = SelWnd();
    // Controls for the view are dropped without a word unless the selected window plays or is
    // paused; ChangeViewMode and SetAutoSpeed keep the same rule.
    if (w == nullptr || !IsPlayingOrPaused(w))
        return;
    w->PTZControl(nCode);
    w->SRRotate();
}

void CDlgShow::ChangeViewMode(int nMode)
{
    CPlayWnd* w = SelWnd();
    if (w != nullptr && IsPlayingOrPaused(w))
        w->ChangeViewMode(nMode);
}

void CDlgShow::SetAutoSpeed(int nSpeed)
{
    CPlayWnd* w = SelWnd();
    if (w != nullptr && IsPlayingOrPaused(w))
        w->SetAutoSpeed(nSpeed);
}

int CDlgShow::GetViewMode() const
{
    CPlayWnd* w = SelWnd();
    // -1 covers two cases: no selected window, and one that is neither playing nor paused.
    return w != nullptr && IsPlayingOrPaused(w) ? w->GetViewMode() : -1;
}

bool CDlgShow::IsPTZAutoScan() const
{
    return Forward(SelWnd(), false, [](CPlayWnd* w) { return w->IsPTZAutoScan(); });
}

bool CDlgShow::SetPartZoom(bool bOn)
{
    return Forward(SelWnd(), false, [bOn](CPlayWnd* w) { return w->SetPartZoom(bOn); });
}

bool CDlgShow::IsPartZoom() const
{
    return Forward(SelWnd(), false, [](CPlayWnd* w) { return w->IsPartZoom(); });
}

bool CDlgShow::PartZoomScale(bool bZoomIn)
{
    return Forward(SelWnd(), false, [bZoomIn](CPlayWnd* w) {
        // Either step is only passed on, so true says that a window was there, not that the scale
        // changed.
        if (bZoomIn)
            w->On_PartZoomScalePlus();
        else
            w->On_PartZoomScaleMinus();
        return true;
    });
}

// --- calls the main window does not make ---

long CDlgShow::GetSelWndPort() const
{
    // The cast makes the window's port fit the long answer; -1 stands for no window.
    return Forward(SelWnd(), -1L, [](CPlayWnd* w) { return static_cast<long>(w->GetPort()); });
}

bool CDlgShow::GetPictureSize(int* pWidth, int* pHeight) const
{
    // Both pointers are required: a caller interested in one dimension still has to pass the
    // other.
    return pWidth != nullptr && pHeight != nullptr &&
           Forward(SelWnd(), false,
                   [pWidth, pHeight](CPlayWnd* w) { return w->GetPictureSize(pWidth, pHeight); });
}

void CDlgShow::RefreshPlayEx(int nRegion)
{
    if (CPlayWnd* w = SelWnd())
        w->RefreshPlayEx(nRegion);
}

bool CDlgShow::SetPlayedTimeMs(int nMilliseconds)
{
    return SelWndCommand([nMilliseconds](CPlayWnd* w) { w->SetPlayedTimeMs(nMilliseconds); });
}

bool CDlgShow::SetPlaySpeed(int nLevel)
{
    // Refused during synchronized playback, because a level set on one window alone would let it
    // run away from the others. Unlike the position commands it returns the window's own answer
    // and does not refresh the controls.
    return !m_bSyncPlay &&
           Forward(SelWnd(), false, [nLevel](CPlayWnd* w) { return w->SetPlaySpeed(nLevel); });
}

bool CDlgShow::CheckKeyFramePos(unsigned nValue, unsigned nKind, KNTR4_KEYFRAME_POS* pPos)
{
    return Forward(SelWnd(), false,
                   [=](CPlayWnd* w) { return w->CheckKeyFramePos(nValue, nKind, pPos); });
}

bool CDlgShow::CheckNextKeyFramePos(unsigned nValue, unsigned nKind, KNTR4_KEYFRAME_POS* pPos)
{
    return Forward(SelWnd(), false,
                   [=](CPlayWnd* w) { return w->CheckNextKeyFramePos(nValue, nKind, pPos); });
}

bool CDlgShow::SetVieModuleConfig(int nMask, bool bEnable)
{
    return Forward(SelWnd(), false,
                   [=](CPlayWnd* w) { return w->SetVieModuleConfig(nMask, bEnable); });
}

bool CDlgShow::SetVieParam(const VieParam* pParam)
{
    return pParam != nullptr &&
           Forward(SelWnd(), false, [pParam](CPlayWnd* w) { return w->SetVieParam(pParam); });
}

bool CDlgShow::GetVieParam(VieParam* pParam) const
{
    return pParam != nullptr &&
           Forward(SelWnd(), false, [pParam](CPlayWnd* w) { return w->GetVieParam(pParam); });
}

void CDlgShow::GetColor(int* pBrightness, int* pContrast, int* pSaturation, int* pHue) const
{
    // Takes the colours of the first playing or paused window in index order, which need not be
    // the selected one. With no such window nothing is written, so callers should set their
    // variables beforehand.
    for (CPlayWnd* w : m_pPlayWnd) {
        if (w != nullptr && IsPlayingOrPaused(w)) {
            w->GetColor(pBrightness, pContrast, pSaturation, pHue);
            return;
        }
    }
}

bool CDlgShow::StopByPort(long lPort)
{
    for (CPlayWnd* w : m_pPlayWnd) {
        if (w != nullptr && w->GetPort() == lPort) {
            // The search ends at the first window with this port, and the answer is true whatever
            // Stop returns; false means that no window has the port.
            w->Stop();
            return true;
        }
    }
    return false;
}

bool CDlgShow::Close()
{
    if (SelWnd() == nullptr)
        return false;
    // Synchronized playback involves several windows, so all that are not in STATE_NONE are closed
    // together; otherwise only the selected one is. A selected window is required in both cases.
    if (m_bSyncPlay) {
        for (CPlayWnd* w : m_pPlayWnd)
            if (w != nullptr && w->GetPlayState() != CPlayWnd::STATE_NONE)
                w->Close();
    } else {
        SelWnd()->Close();
    }
    return EmitUpdateCtrlStatus();
}

// --- snapshots and continuous capture ---

int CDlgShow::CapPic(int nPicType, const QString& folder)
{
    // The 0 given without a window is the same code as a failed capture, so callers need no extra
    // case.
    return Forward(SelWnd(), 0, [&](CPlayWnd* w) { return w->Capture(nPicType, folder); });
}

bool CDlgShow::StartConCapPic(bool bStart, int nMode, int nInterval, int nMaxCount,
                              const QString& folder, int nPicType)
{
    CPlayWnd* w = SelWnd();
    if (w == nullptr)
        return false;
    // The worker starts with the first request and stays running between captures, so later calls
    // find it and skip the start. It has to run before the window begins to queue pictures, or
    // they would wait unwritten.
    if (!m_conCapThread.isRunning())
        m_conCapThread.start(QThread::InheritPriority);
    const QString native = QDir::toNativeSeparators(folder);
    // Created before the window gets the path. An existing folder is no error for mkpath, so
    // repeated runs into the same folder are fine.
    QDir().mkpath(native);
    return w->StartConCapPic(bStart, nMode, nInterval, nMaxCount, native, nPicType);
}

bool CDlgShow::IsConCapturing() const
{
    return Forward(SelWnd(), false, [](CPlayWnd* w) { return w->IsConCapturing(); });
}

bool CDlgShow::On_ConCapPicFail(int nIndex)
{
    // The index has travelled with the picture from AddNode through the worker and back. It is
    // looked up only now, on the GUI thread, and still names the same window, because the windows
    // live as long as the area.
    return Forward(GetPlayWnd(nIndex), false, [](CPlayWnd* w) { return w->OnConCapPicFail(); });
}
