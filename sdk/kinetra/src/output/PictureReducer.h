// Reduces the rows of a 4:2:0 picture by an exact factor of 2, 4 or 8 before its colour
// conversion: each luma row the rounded mean of the k rows it stands for, the chroma brought to
// the same number of rows (4:2:2), as an area filter converting to RGB keeps it. The scaler
// filters each row it keeps across the picture, so that a picture much smaller on screen than
// recorded leaves it a fraction of the rows; the pass down the columns is plain vector code,
// where the filter across would be a shuffle per pixel. Keeps its result's bytes for reuse; one
// per user.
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
    // The factor by which the rows of a picture `height` rows high reduce exactly while keeping
    // at least `targetHeight` of them; 1 when none does.
    static int Factor(int height, int targetHeight);
    // The planes of a `width` x `height` picture with height / `factor` rows (4:2:2: chroma of
    // half width, as many rows as luma), valid until the next call and while `planes` are;
    // `factor` as Factor gives it.
    ScalerPlanes Reduce(const PicturePlanes& planes, int width, int height, int factor);

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace kinetra
