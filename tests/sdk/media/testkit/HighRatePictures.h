// The pictures of a 40 Mbit/s H.264 stream as a 4K camera sends it, made without an encoder, for
// the servers' tests of players that fall behind: cheap to make, large where it matters.
#pragma once

#include "testkit/FfmpegMedia.h"

namespace pstest {

// 25 pictures a second (pts = dts), a key picture each second of 330-410 KB with its parameter
// sets in front, 190 KB pictures between; past its slice header every byte of a picture's slice
// names its index (the index modulo 255, plus one: never a zero, so nothing looks like a start
// code). Not decodable: parsers and servers see real pictures, decoders do not.
Demuxed HighRatePictures(int seconds);

}  // namespace pstest
