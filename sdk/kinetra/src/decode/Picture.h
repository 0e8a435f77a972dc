// A decoded picture as the layer hands it on: planar 4:2:0, most often the decoder's own frame
// held by reference, with its place in the medium. Immutable once made; shared between the play
// thread and the callers that ask for the shown picture.
#pragma once

#include <cstdint>
#include <memory>

#include "decode/PicturePlanes.h"

namespace kinetra {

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
    PicturePlanes planes;
};

using PicturePtr = std::shared_ptr<const Picture>;

}  // namespace kinetra
