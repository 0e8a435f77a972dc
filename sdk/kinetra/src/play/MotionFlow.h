// Frame interpolation on the CPU: between two consecutive pictures it makes the picture halfway,
// the blend of the two by libavfilter's tmix, so that the play shows twice the pictures. Play
// thread only.
#pragma once

#include "decode/Picture.h"
#include "output/PictureFilter.h"

namespace kinetra {

class MotionFlow {
public:
    // The picture to show before `next`: halfway between the last picture given and `next`;
    // null for the first picture, after a jump, or when the filter fails.
    PicturePtr Between(const PicturePtr& next);
    // Forgets the last picture (a seek, a step, the mode switched off).
    void Reset();

private:
    PictureFilter m_filter;
    PicturePtr m_last;
};

}  // namespace kinetra
