// The play list's picture of a stream: the first decoded picture of an opening, scaled down to the
// list's size and read as an image. Made once per opening, on the playback layer's decode thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <QImage>

#include "Kinetra.h"

class StreamThumbnail {
public:
    // A new opening gets its own picture.
    void Reset();
    // The picture of the I420 frame `pFrame` (`nSize` bytes); a null image when it is made already
    // or cannot be made. A frame of a size the scaler refuses ends the try: every frame of the
    // opening has that size. `nPort` names the port in the log.
    QImage Make(int32_t nPort, const unsigned char* pFrame, int nSize,
                const KNTR4_FRAME_INFO* pInfo);

private:
    std::atomic<bool> m_bDone{false};
    std::unique_ptr<unsigned char[]> m_pYuvBuf;
    std::unique_ptr<unsigned char[]> m_pBmpBuf;
};
