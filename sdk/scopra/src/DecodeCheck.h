// Whether a file's first pictures (or, without video, its first sounds) decode: libavformat opens
// it past our media header when it has one, with the video the recorders type privately (MJPEG)
// named from the stream map, and up to a few hundred packets are decoded. Any thread.
#pragma once

#include <string>

#include "Scopra.h"

namespace scopra {

// Fills the packet and frame counts of `result`; false when the file does not open.
bool CheckDecoding(const std::string& path, bool skipHeader, SCOPRA_ANALYSIS& result);

}  // namespace scopra
