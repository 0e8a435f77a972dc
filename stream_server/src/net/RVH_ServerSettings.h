// The limits a server runs with; the loop takes a copy when it starts.
#pragma once

#include <string>

namespace pelliton {

struct RVH_ServerSettings {
    int timeout = 600;  // seconds a pending read or write may wait; 0 or less: no deadline
    // Seconds a request may take to arrive whole, counted from the connection's start or from the
    // first byte of a later request, however slowly its bytes trickle in; 0 or less: no bound.
    int requestTimeout = 15;
    int workerThreads = 4;
    int maxConnections = 256;
    int requestQueueLimit = 128;
    // Bytes that others may queue to a connection and it has not read yet; past them it is
    // closed. Its own replies do not count. 0 or less: no bound.
    int outputLimit = 8 * 1024 * 1024;
    std::string busyText = "System busy, try again later.";
};

}  // namespace pelliton
