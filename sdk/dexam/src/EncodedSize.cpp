/*
 * Checks a picture size against the encoder's bounds and fits a grabbed area's size into them.
 */
#include "EncodedSize.h"

#include <algorithm>

namespace dexam {

bool EncodableSize(uint32_t width, uint32_t height)
{
    return width >= kMinSide && width <= kMaxSide && width % 2 == 0 && height >= kMinSide &&
           height <= kMaxSide && height % 2 == 0;
}

void FitToEncoder(uint32_t& width, uint32_t& height)
{
    const uint64_t longer = std::max(width, height);
    // 5120x2880 becomes 4096x2304; both sides divide by the longer side read beforehand, in 64
    // bits so the products cannot overflow.
    if (longer > kMaxSide) {
        // The shape is kept: the longer side becomes the largest one.
        width = static_cast<uint32_t>(width * uint64_t{kMaxSide} / longer);
        height = static_cast<uint32_t>(height * uint64_t{kMaxSide} / longer);
    }
    width = std::max(width & ~1U, kMinSide);
    height = std::max(height & ~1U, kMinSide);
}

}  // namespace dexam
