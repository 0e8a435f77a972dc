/*
 * Makes one small QImage from a decoded I420 picture: the scaler shrinks it into the first buffer,
 * the playback layer turns that into a BMP in the second, and Qt reads the BMP. An atomic done
 * flag makes later calls return a null image at once until Reset clears it. The buffers are
 * allocated on first use and outlive a reset.
 */
#include "StreamThumbnail.h"

#include <QDebug>
#include <QString>

#include "DownSmpOneFrame.h"
#include "LayerFailureLog.h"

namespace {

constexpr int kThumbWidth = 96;
constexpr int kThumbHeight = 64;
// 12288 bytes, more than the 9216 of an I420 picture at 96 x 64.
constexpr int kThumbYuvBytes = kThumbWidth * kThumbHeight * 2;
constexpr int kThumbI420Bytes = kThumbWidth * kThumbHeight * 3 / 2;
constexpr int kThumbBmpBytes = kThumbWidth * kThumbHeight * 5;

}  // namespace

void StreamThumbnail::Reset()
{
    m_bDone = false;
}

QImage StreamThumbnail::Make(int32_t nPort, const unsigned char* pFrame, int nSize,
                             const KNTR4_FRAME_INFO* pInfo)
{
    if (m_bDone || pFrame == nullptr)
        return QImage();
    if (m_pYuvBuf == nullptr)
        m_pYuvBuf.reset(new unsigned char[kThumbYuvBytes]);
    // A 1920 x 1080 picture needs 3110400 bytes; a shorter buffer never reaches the scaler.
    const long needed = static_cast<long>(pInfo->nWidth) * pInfo->nHeight * 3 / 2;
    DownSmpParam param{const_cast<unsigned char*>(pFrame),
                       pInfo->nWidth,
                       pInfo->nHeight,
                       m_pYuvBuf.get(),
                       kThumbWidth,
                       kThumbHeight};
    const uint32_t scaled = nSize >= needed ? TOVDS_DownSmpOneFrame(&param) : DOWNSMP_ERR_REFUSED;
    if (scaled != DOWNSMP_OK) {
        qDebug().noquote() << QString::asprintf(
            "CPlayWnd::MakeStreamThumbnail TOVDS_DownSmpOneFrame Fail 0x%08x %dx%d", scaled,
            pInfo->nWidth, pInfo->nHeight);
        m_bDone = true;
        return QImage();
    }
    if (m_pBmpBuf == nullptr)
        m_pBmpBuf.reset(new unsigned char[kThumbBmpBytes]);
    int32_t bmpLength = 0;
    if (Kntr4_ConvertToBmp(m_pYuvBuf.get(), kThumbI420Bytes, kThumbWidth, kThumbHeight,
                           KNTR4_T_I420, m_pBmpBuf.get(), kThumbBmpBytes, &bmpLength) == 0) {
        // The done flag stays clear here and when the BMP is unreadable, so the next frame tries
        // again.
        LogLayerFailure(nPort, "CPlayWnd::MakeStreamThumbnail Kntr4_ConvertToBmp");
        return QImage();
    }
    QImage image;
    if (!image.loadFromData(m_pBmpBuf.get(), bmpLength, "BMP")) {
        qDebug() << "CPlayWnd::MakeStreamThumbnail BMP unreadable, length" << bmpLength;
        return QImage();
    }
    m_bDone = true;
    return image;
}
