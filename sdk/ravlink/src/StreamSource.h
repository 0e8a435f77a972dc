// One way of pulling a stream (HTTP/HLS through libavformat, RTSP through the plug-in). Owned by
// its session through a shared pointer, so that a thread of the source may outlive the session.
#pragma once

#include <cstdint>

#include "SessionSettings.h"

namespace ravlink {

class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Blocks until the stream is open (RVL_OK) or has failed (an RvlError). Close may be called
    // meanwhile from another thread and makes it fail.
    virtual int32_t Open(const SessionSettings& settings) = 0;
    // Stops delivery and the source's threads; may be called from inside a callback.
    virtual void Close() = 0;
};

}  // namespace ravlink
