// A decoded picture as the layer hands it on: tightly packed planar 4:2:0 (Y, then U, then V), with
// its place in the medium. Immutable once made; shared between the play thread and the callers
// that ask for the shown picture.
#pragma once

#include <cstdint>
#include <memory>

#include "decode/PixelPool.h"

namespace kinetra {

// Pixel bytes left uninitialised when made: every byte is written by the conversion that fills
// them, and zeroing a 1080p picture first would double its memory traffic. Bytes taken from a
// pool go back to it with the picture.
class PixelBytes {
public:
    void resize(size_t size)
    {
        m_bytes = PixelPool::Bytes(new uint8_t[size]);
        m_size = size;
    }
    void resize(size_t size, PixelPool& pool)
    {
        m_bytes = pool.Take(size);
        m_size = size;
    }
    uint8_t* data() { return m_bytes.get(); }
    const uint8_t* data() const { return m_bytes.get(); }
    size_t size() const { return m_size; }

private:
    PixelPool::Bytes m_bytes;
    size_t m_size = 0;
};

struct Picture {
    int width = 0;
    int height = 0;
    int64_t pts = 0;      // in the video stream's time base
    int64_t stampMs = 0;  // from the medium's start
    uint32_t number = 0;  // frame number
    bool keyFrame = false;
    // The recorder's clock when the picture was taken, in ms since 1970 counted as if it were
    // UTC (the recorder's local calendar without a zone); -1 when the medium does not say.
    int64_t recorderMs = -1;
    PixelBytes i420;

    static size_t I420Size(int width, int height)
    {
        const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
        return static_cast<size_t>(width) * height + 2 * chroma;
    }
};

using PicturePtr = std::shared_ptr<const Picture>;

}  // namespace kinetra
