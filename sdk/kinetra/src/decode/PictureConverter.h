// Turns decoder frames into 4:2:0 pictures: a 4:2:0 frame by reference, any other pixel format
// converted into packed bytes from a small pool that the pictures of the past give back to. One
// per play thread.
#pragma once

#include <memory>

#include "decode/Picture.h"

struct AVFrame;
struct SwsContext;

namespace kinetra {

class PictureConverter {
public:
    PictureConverter() = default;
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // Null when the frame has no size or cannot be converted.
    std::shared_ptr<Picture> Convert(const AVFrame* frame);

private:
    SwsContext* m_scaler = nullptr;
    // A few spares cover the pictures in flight; a cleared cache of recent pictures gives back
    // more than that, and the rest is freed.
    const std::shared_ptr<PixelPool> m_pool = PixelPool::Create(4);
};

}  // namespace kinetra
