// Pictures of any size made without encoding them: the first key picture of a fixture followed by
// H.264 filler data, for tests that need huge pictures or segments in seconds.
#pragma once

#include <cstddef>
#include <string>

#include "testkit/FfmpegMedia.h"

namespace pstest {

// `count` key pictures of `bytes` each (Annex B, 25 a second from time 0), each the first key
// picture of the H.264 video of `path` padded by one filler NAL unit; none when `path` has no key
// picture or it is longer than `bytes`.
Demuxed BigPictures(const std::string& path, int count, std::size_t bytes);

}  // namespace pstest
