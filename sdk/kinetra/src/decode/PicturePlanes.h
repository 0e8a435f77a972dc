// The three planes of a 4:2:0 picture (Y, then U and V of half width and height) and what keeps
// them alive: a reference to the decoder's own frame, so that a decoded picture is handed on
// without a copy, or packed bytes (the planes back to back, no padding) that a conversion wrote.
// Copies share the pixels; never written once the picture is handed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "decode/PixelPool.h"

struct AVFrame;

namespace kinetra {

class PicturePlanes {
public:
    PicturePlanes() = default;

    // References the buffers of a planar 4:2:0 frame; false (and empty) when it cannot.
    bool Share(const AVFrame* frame);
    // Packed planes of `width` x `height` for the caller to fill, uninitialised: zeroing a 1080p
    // picture first would double its memory traffic. From `pool` when given, else from the heap.
    uint8_t* Pack(int width, int height, PixelPool* pool = nullptr);
    // Packed planes of someone else's bytes, kept alive by nothing: valid while those bytes are.
    static PicturePlanes View(const uint8_t* packed, int width, int height);

    // The planes from pixel (`left`, `top`) on; an odd place takes the chroma sample it shares
    // with its left or upper neighbour.
    PicturePlanes From(int left, int top) const;

    bool Empty() const { return m_data[0] == nullptr; }
    const uint8_t* Data(int plane) const { return m_data[plane]; }
    int Stride(int plane) const { return m_stride[plane]; }
    // The packed bytes when the planes lie back to back without padding; null otherwise.
    const uint8_t* Packed() const { return m_packed; }
    // Writes the planes packed into `out`, PackedSize(width, height) bytes.
    void CopyPacked(uint8_t* out, int width, int height) const;
    // The memory the planes hold, padding included.
    size_t HeldBytes() const { return m_held; }
    // Whether the planes hold a decoder's frame, which keeps a buffer of its pool while they live.
    bool InDecoderFrame() const { return m_decoderFrame; }

    static size_t PackedSize(int width, int height);

private:
    void PointAtPacked(const uint8_t* packed, int width, int height);

    std::shared_ptr<const void> m_owner;
    const uint8_t* m_data[3] = {};
    int m_stride[3] = {};
    const uint8_t* m_packed = nullptr;
    size_t m_held = 0;
    bool m_decoderFrame = false;
};

}  // namespace kinetra
