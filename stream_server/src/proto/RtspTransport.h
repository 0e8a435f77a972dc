// The client's "Transport" header of a SETUP (RFC 2326 12.39), reduced to what the server
// answers: profile, lower transport and the port or channel pair.
#pragma once

#include <string>

namespace pelliton {

struct RtspTransport {
    bool valid = false;
    bool secure = false;       // RTP/SAVP
    bool interleaved = false;  // lower transport TCP
    int firstPort = -1;        // client_port=a-b, or interleaved=a-b
    int secondPort = -1;
};

// The first transport of the header that names RTP/AVP or RTP/SAVP; not valid when its pair is
// not numbers, or names a channel above 255 or a port above 65535.
RtspTransport ParseRtspTransport(const std::string& header);

}  // namespace pelliton
