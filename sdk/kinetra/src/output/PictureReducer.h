// Reduces a 4:2:0 picture by an exact factor of 2, 4 or 8 in both directions before its colour
// conversion: each luma sample the rounded mean of the k x k it stands for, the chroma kept at
// half width and full height (4:2:2), as an area filter converting to RGB keeps it. One pass over
// the source, which leaves the conversion a fraction of the pixels. Keeps its result's bytes for
// reuse; one per user.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/PicturePlanes.h"

namespace kinetra {

// Planes as the scaler takes them: 4:2:2 for a reduced picture, the source's 4:2:0 otherwise.
struct ScalerPlanes {
    const uint8_t* data[3] = {};
    int stride[3] = {};
};

class PictureReducer {
public:
    // The factor by which a `width` x `height` picture reduces exactly to the target's size; 1
    // when none does.
    static int Factor(int width, int height, int targetWidth, int targetHeight);
    // The reduced picture's planes (4:2:2: chroma of half width, full height), valid until the
    // next call; `factor` as Factor gives it.
    ScalerPlanes Reduce(const PicturePlanes& planes, int width, int height, int factor);

private:
    void ReducePlane(const uint8_t* src, int srcStride, uint8_t* dst, int width, int rows, int kx,
                     int ky);

    std::vector<uint8_t> m_bytes;
    std::vector<uint16_t> m_sums;  // one source row's column sums
};

}  // namespace kinetra
