// What a host sets on a session before opening it, with the defaults of a session it never set.
#pragma once

#include <cstdint>

namespace ravlink {

struct SessionSettings {
    int32_t openTimeoutMs = 10000;  // bound of the whole open
    // Nothing received for this long ends the session with message 2: the player's own bound of a
    // silent stream, so that a camera lost to one program is lost to the other at the same time.
    int32_t silenceLimitMs = 5000;
    int32_t transmitMode = 0;  // RTSP only: 0 TCP, 1 UDP, 2 HTTP tunnel
    int32_t transmitPort = 0;  // HTTP tunnel port
};

}  // namespace ravlink
