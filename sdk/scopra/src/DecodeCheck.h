// Whether a file's first pictures (or, without video, its first sounds) decode: libavformat opens
// it past our media header when it has one, with the video the recorders type privately (MJPEG)
// named from the stream map, and up to a few hundred packets are decoded. Pictures that the
// container names not or wrongly are decoded as the conversion layer found them. Any thread.
#pragma once

#include <string>

#include "Scopra.h"

namespace scopra {

// Fills the packet and frame counts of `result`; false when the file does not open.
// `videoName`: the pictures' codec as the conversion layer names it ("HEVC"), or empty.
bool CheckDecoding(const std::string& path, bool skipHeader, const std::string& videoName,
                   SCOPRA_ANALYSIS& result);

}  // namespace scopra
