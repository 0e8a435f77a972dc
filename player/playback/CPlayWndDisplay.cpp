// The play window's display operations: where the video surface sits for the aspect and display
// size modes, picture rotation, image enhancement, the watermark record, the picture's size and
// the shown picture drawn again. GUI thread, except the watermark report, which comes on the
// playback layer's thread.
#include "CPlayWnd.h"

#include <cstring>

#include <QDebug>
#include <QLabel>

#include "DisplayLayout.h"
#include "PictureInfo.h"

namespace {

// Highest mode that SetPrecentMode accepts, so the valid range is 0 to 4.
constexpr int kMaxPrecentMode = 4;
constexpr int kVieModuleBits = 0xFF;
// Smallest report that SetWatermarkInfo can read: its last field starts at offset 18 and is 3
// bytes long.
constexpr int kWatermarkReportBytes = 21;

const int32_t kDefaultVieParam[18] = {0, 0, 0, 0, 25, 0, 0, 0, 220, 26, 0, 60, 80, 2, 5, 50, 0, 0};

}  // namespace

// Uses the target only while a picture is playing or paused; in other states the surface fills the
// whole window. The surface pointer is not checked here, so callers do that first.
void CPlayWnd::PlaceDisplayWnd(const QRect& target)
{
    const bool showing = m_nPlayState == STATE_PLAYING || m_nPlayState == STATE_PAUSED;
    m_pDisplayWnd->setGeometry(showing ? target : rect());
}

bool CPlayWnd::SetImageScaleMode(int nMode)
{
    if (m_pDisplayWnd == nullptr)
        return false;
    // The aspect is worked out from the turned shape, so a picture on its side is not fitted as if
    // it were upright.
    const QSize shown = TurnedPictureSize(QSize(m_nPicWidth, m_nPicHeight));
    PlaceDisplayWnd(
        DisplayLayout::AspectTarget(size(), nMode, shown.width(), shown.height(), m_nWidthScale));
    m_nImageScaleMode = nMode;
    return true;
}

int CPlayWnd::GetImageScaleMode() const
{
    return m_nImageScaleMode;
}

// The placement builds on the current image scale mode: GetScaledPictureSize applies that mode to
// the picture, the result is turned if needed, and PrecentTarget places it within the window. A
// mode outside 0 to 4 leaves the stored mode and the surface as they were.
bool CPlayWnd::SetPrecentMode(int nMode)
{
    if (nMode < 0 || nMode > kMaxPrecentMode || m_pDisplayWnd == nullptr)
        return false;
    m_nPrecentMode = nMode;
    int width = 0;
    int height = 0;
    GetScaledPictureSize(&width, &height);
    const QSize shown = TurnedPictureSize(QSize(width, height));
    PlaceDisplayWnd(DisplayLayout::PrecentTarget(size(), nMode, shown.width(), shown.height()));
    return true;
}

int CPlayWnd::GetPrecentMode() const
{
    return m_nPrecentMode;
}

bool CPlayWnd::GetScaledPictureSize(int* pWidth, int* pHeight) const
{
    return DisplayLayout::ScaledPictureSize(m_nImageScaleMode, m_nPicWidth, m_nPicHeight, pWidth,
                                            pHeight);
}

bool CPlayWnd::SetRotateAngle(int nAngle)
{
    if (m_lPort < 0)
        return false;
    // The angle is stored only after the playback library accepts it, so a refused angle leaves
    // the member and the surface layout unchanged.
    if (Kntr4_SetRotateAngle(m_lPort, 0, nAngle) == 0) {
        qDebug().noquote() << QString::asprintf(
            "CPlayWnd::SetRotateAngle() Kntr4_SetRotateAngle Fail nRegion=%d GetLastError()=%u", 0,
            Kntr4_GetLastError(m_lPort));
        return false;
    }
    // Must be set before SetImageScaleMode runs, because TurnedPictureSize reads it to decide
    // whether to swap the sides.
    m_nRotateAngle = nAngle;
    // A quarter turn swaps the picture's sides: the surface takes the turned shape, so that the
    // picture keeps its aspect, and a paused picture is shown turned at once.
    SetImageScaleMode(m_nImageScaleMode);
    if (m_bPartZoom)
        On_PartZoomReset();
    if (m_nPlayState == STATE_PAUSED)
        RefreshPlayEx(0);
    return true;
}

QSize CPlayWnd::TurnedPictureSize(QSize picture) const
{
    // Angle codes 0 and 1 are the quarter turns, not degrees; other codes keep the sides. With
    // code 1 a 1920x1080 picture becomes 1080x1920.
    const bool quarter = m_nRotateAngle == 0 || m_nRotateAngle == 1;
    return quarter ? picture.transposed() : picture;
}

int CPlayWnd::GetRotateAngle() const
{
    return m_nRotateAngle;
}

void CPlayWnd::SetWatermarkInfo(const KNTR4_WATERMARK_INFO* pReport)
{
    // The length check covers the fixed offsets read below, up to byte 20; a shorter report is
    // dropped and the previous record stays.
    if (pReport == nullptr || pReport->pData == nullptr ||
        pReport->nDataLen < kWatermarkReportBytes)
        return;
    const uint8_t* raw = pReport->pData;
    // Held over all the copies, so that GetWatermarkInfo on another thread cannot see a
    // half-written record.
    std::lock_guard<std::mutex> lock(m_watermarkMutex);
    // Field by field: the rest of the record stays as it is.
    std::memcpy(&m_stWatermark.dwPackedTime, raw, 4);
    std::memcpy(&m_stWatermark.dwDeviceSN, raw + 4, 4);
    std::memcpy(m_stWatermark.byMac, raw + 8, 6);
    m_stWatermark.byDeviceType = raw[14];
    m_stWatermark.byDeviceInfo = raw[15];
    m_stWatermark.byChannel = raw[16];
    m_stWatermark.bySNPrefixMarker = raw[17];
    std::memcpy(m_stWatermark.bySNPrefix, raw + 18, 3);
}

bool CPlayWnd::GetWatermarkInfo(WatermarkInfo* pInfo) const
{
    if (pInfo == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_watermarkMutex);
    *pInfo = m_stWatermark;
    return true;
}

// A failure to switch the modules is only logged and the region call still follows; the result
// reports the region call alone.
bool CPlayWnd::SetVieModuleConfig(int nMask, bool bEnable)
{
    if (m_lPort < 0)
        return false;
    if (Kntr4_VIE_SetModuConfig(m_lPort, nMask, bEnable ? 1 : 0) == 0)
        qDebug().noquote() << QString::asprintf(
            "Kntr4_VIE_SetModuConfig Fail m_lPort=%d, dwErrorCode=%u", m_lPort.load(),
            Kntr4_GetLastError(m_lPort));
    if (Kntr4_VIE_SetRegion(m_lPort, 0, nullptr) == 0) {
        qDebug().noquote() << QString::asprintf(
            "Kntr4_VIE_SetRegion Fail m_lPort=%d, dwErrorCode=%u", m_lPort.load(),
            Kntr4_GetLastError(m_lPort));
        return false;
    }
    return true;
}

bool CPlayWnd::SetVieParam(const VieParam* pParam)
{
    if (m_lPort < 0 || pParam == nullptr)
        return false;
    // Stored before the library call, so the member keeps the new values even when that call
    // fails, and ApplyVieAfterOpen can send them again later.
    m_stVieParam = *pParam;
    if (Kntr4_VIE_SetParaConfig(m_lPort, pParam) == 0) {
        qDebug().noquote() << QString::asprintf(
            "Kntr4_SetVIEDynamicParam() Fail m_lPort=%d, dwErrorCode=%u", m_lPort.load(),
            Kntr4_GetLastError(m_lPort));
        return false;
    }
    return true;
}

bool CPlayWnd::GetVieParam(VieParam* pParam) const
{
    if (pParam == nullptr)
        return false;
    *pParam = m_stVieParam;
    return true;
}

bool CPlayWnd::IsVieEnabled() const
{
    // Only the low eight bits of the first parameter count as module switches here.
    return (m_stVieParam.nParam[0] & kVieModuleBits) != 0;
}

// Fills the caller's record only; the window's own parameters change when the record is passed to
// SetVieParam. The first default is 0, so these values leave the modules off.
void CPlayWnd::SetDefaultVieParam(VieParam* pParam)
{
    if (pParam != nullptr)
        std::memcpy(pParam->nParam, kDefaultVieParam, sizeof(kDefaultVieParam));
}

// Sends the stored enhancement settings to the port: first the modules named in the mask are
// enabled, then the parameters are set. A zero mask sends nothing.
void CPlayWnd::ApplyVieAfterOpen()
{
    const int mask = m_stVieParam.nParam[0];
    if (mask == 0)
        return;
    SetVieModuleConfig(mask, true);
    // A copy, because SetVieParam assigns its argument to m_stVieParam and would otherwise read
    // from and write to the same object.
    const VieParam params = m_stVieParam;
    SetVieParam(&params);
}

bool CPlayWnd::GetPictureInfo(PictureInfo* pInfo) const
{
    if (pInfo == nullptr)
        return false;
    pInfo->strFilePath = m_strFilePath;
    pInfo->nFrameRate = m_nFrameRate;
    int width = 0;
    int height = 0;
    // The port is asked for its size only when the decode engine is 1; with another engine, or if
    // the query fails, the size held by the window is used.
    if (Kntr4_GetDecodeEngine(m_lPort) == 1 &&
        Kntr4_GetPictureSize(m_lPort, &width, &height) != 0) {
        pInfo->nWidth = width;
        pInfo->nHeight = height;
    } else {
        pInfo->nWidth = m_nPicWidth;
        pInfo->nHeight = m_nPicHeight;
    }
    return true;
}

// Does nothing without a port or when the window is neither playing nor paused.
void CPlayWnd::RefreshPlayEx(int nRegion)
{
    if (m_lPort >= 0 && (m_nPlayState == STATE_PLAYING || m_nPlayState == STATE_PAUSED))
        Kntr4_RefreshPlayEx(m_lPort, nRegion);
}

bool CPlayWnd::GetPictureSize(int* pWidth, int* pHeight)
{
    if (m_lPort < 0)
        return false;
    if (pWidth == nullptr || pHeight == nullptr) {
        qDebug() << "GetImageSize fail 1";
        return false;
    }
    if (Kntr4_GetPictureSize(m_lPort, pWidth, pHeight) == 0) {
        qDebug() << "GetImageSize fail 2";
        return false;
    }
    // The window's copy of the size changes only after a successful query, so a failure keeps the
    // last good values.
    m_nCapWidth = *pWidth;
    m_nCapHeight = *pHeight;
    return true;
}

bool CPlayWnd::IsPlayingOrPaused() const
{
    return m_nPlayState == STATE_PLAYING || m_nPlayState == STATE_PAUSED;
}
