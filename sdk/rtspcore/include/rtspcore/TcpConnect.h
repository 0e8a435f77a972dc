// Opens the TCP connection of an RTSP session so that a failure keeps its cause: the RTSP
// connection object reports an unknown host, a refused port and a time-out alike.
#pragma once

#include <cstdint>
#include <string>

#include <gio/gio.h>

namespace rtspcore {

enum class ConnectFailure {
    None,
    Refused,      // the host answered that nothing listens on the port
    UnknownHost,  // the host name did not resolve
    Other,        // a time-out, no route, or anything else
};

// A connection to `host` (a name or an address) and `port` within `timeoutUs` (whole seconds,
// rounded up), owned by the caller; null on failure, with `failure` saying why.
GSocketConnection* ConnectTcp(const std::string& host, uint16_t port, int64_t timeoutUs,
                              ConnectFailure& failure);

}  // namespace rtspcore
