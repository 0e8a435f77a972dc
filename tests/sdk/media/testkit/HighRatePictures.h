// The pictures of a high-rate H.264 stream as a camera sends it, made without an encoder, for the
// servers' tests of players that fall behind or get large key pictures: cheap to make, large
// where it matters.
#pragma once

#include <cstddef>

#include "testkit/FfmpegMedia.h"

namespace pstest {

// The sizes of a stream's pictures and what leads each. The defaults are a 40 Mbit/s 4K camera:
// key pictures of 330 to 410 KB in turn, 190 KB pictures between.
struct PictureShape {
    std::size_t keyBytes = 330 * 1000;  // the first second's key picture
    std::size_t keyStep = 20 * 1000;    // what each second's adds, five seconds in turn
    std::size_t pictureBytes = 190 * 1000;
    // Each picture led by an access unit delimiter, as encoders write them into recordings.
    bool delimited = false;
};

// The 40 Mbit/s camera's pictures as an encoder writes them into a recording.
inline PictureShape DelimitedPictures()
{
    PictureShape shape;
    shape.delimited = true;
    return shape;
}

// A 1080p camera's pictures at 8 Mbit/s: key pictures of 0.75 MB each second, small ones between.
inline PictureShape CameraPictures()
{
    PictureShape shape;
    shape.keyBytes = 750 * 1000;
    shape.keyStep = 0;
    shape.pictureBytes = 10 * 1000;
    return shape;
}

// 25 pictures a second (pts = dts), a key picture each second with its parameter sets in front
// (of a 3840x2160 stream); past its slice header every byte of a picture's slice names its index
// (the index modulo 255, plus one: never a zero, so nothing looks like a start code). Not
// decodable: parsers and servers see real pictures, decoders do not.
Demuxed HighRatePictures(int seconds, const PictureShape& shape = {});

}  // namespace pstest
