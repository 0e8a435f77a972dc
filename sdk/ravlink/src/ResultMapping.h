// Turns the results of the libraries underneath into the layer's RvlError codes.
#pragma once

#include <cstdint>
#include <string>

namespace ravlink {

// A libavformat error of an open; `timedOut` says whether the open's deadline had passed.
int32_t RvlErrorFromAv(int avError, bool timedOut);

// A result of the RTSP plug-in's exports or stream operations.
int32_t RvlErrorFromGorvik(int32_t result);

// The result of the RTSP plug-in's Open with the reason its message gave (empty when none came).
int32_t RvlErrorFromGorvikOpen(int32_t result, const std::string& reason);

}  // namespace ravlink
