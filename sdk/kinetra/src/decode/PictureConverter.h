// Turns decoder frames of any pixel format into packed 4:2:0 pictures. One per play thread.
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
};

}  // namespace kinetra
