// A TCP socket bound to an IPv4 address and port, for the RTMP listener and the port check.
#pragma once

#include <string>

namespace ravhost {

// The bound, non-blocking socket, or -1 (errno tells why). An empty address binds every
// interface.
int BindTcpSocket(const std::string& address, int port);

}  // namespace ravhost
