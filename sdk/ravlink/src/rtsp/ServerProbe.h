// Asks an RTSP server whether it is there, for what the RTSP client plug-in does not tell apart:
// its end message comes after a BYE or the end of the range as well as when the connection dropped
// (a server that still takes connections ended its stream, one that refuses them is gone), and one
// failure code stands for a refused connection and an unknown host alike.
#pragma once

#include <chrono>
#include <string>

namespace ravlink {

// The port an RTSP URL names ("rtsp://[user:password@]host[:port]/..."), 554 when it names none; 0
// when the URL has no host.
struct RtspServerAddress {
    explicit RtspServerAddress(const std::string& url);

    std::string host;  // without the brackets of an IPv6 literal
    int port = 0;
};

enum class ServerReach {
    Accepting,   // a TCP connection was accepted
    Refusing,    // the host answered that nothing listens on the port
    Unresolved,  // the host name is unknown
    Silent,      // nothing answered within the bound
};

// Tries one TCP connection to `host`:`port` within `bound`, and closes it at once.
ServerReach ReachServer(const std::string& host, int port, std::chrono::milliseconds bound);

}  // namespace ravlink
