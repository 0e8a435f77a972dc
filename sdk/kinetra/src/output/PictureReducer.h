// Reduces a 4:2:0 picture by exact factors of 2, 4 or 8 across and down before its colour
// conversion: each sample the rounded mean of the block of samples it stands for, luma and chroma
// alike (the chroma keeping as many rows as the luma, 4:2:2, when the rows reduce), as an area
// filter converting to RGB keeps it. A picture much smaller on screen than recorded leaves the
// scaler a fraction of its samples to filter and convert; the reduction itself is plain vector
// code, where the scaler's filter across would be a shuffle per pixel. Keeps its result's bytes
// for reuse; one per user.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "decode/PicturePlanes.h"

namespace kinetra {

// Planes as the scaler takes them.
struct ScalerPlanes {
    const uint8_t* data[3] = {};
    int stride[3] = {};
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
};

class PictureReducer {
public:
    // The factors by which a picture `width` x `height` reduces exactly while keeping at least
    // the target's pixels and staying close to an area filter's result; 1 when none does.
    static int Across(int width, int target);
    static int Down(int height, int target);
    // The planes of a `width` x `height` picture reduced to width / `across` x height / `down`,
    // valid until the next call; the factors as Across and Down give them.
    ScalerPlanes Reduce(const PicturePlanes& planes, int width, int height, int across, int down);

private:
    // Keeps exactly `target`, at least twice it, or with `nearly` up to a quarter more; `size`
    // is a multiple of `chromaShare` times the factor.
    static int Factor(int size, int chromaShare, int target, bool nearly);

    std::vector<uint8_t> m_bytes;
};

}  // namespace kinetra
