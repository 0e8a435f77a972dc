// The limits a server runs with; the loop takes a copy when it starts.
#pragma once

#include <cstdint>
#include <string>

namespace pelliton {

struct RVH_ServerSettings {
    int timeout = 600;  // seconds a pending read or write may wait; 0 or less: no deadline
    // Seconds a pending write may wait when shorter than `timeout`: a peer that takes none of what
    // waits for it, in the server's queue or its kernel's, that long is closed, and what it held
    // (the picture begun on the wire) goes. Players opened one a second that never read then hold
    // what that many of them hold, not a minute's worth of pictures. 0 or less: `timeout` alone.
    int sendTimeout = 12;
    // Seconds a request may take to arrive whole, counted from the connection's start or from the
    // first byte of a later request, however slowly its bytes trickle in; 0 or less: no bound.
    int requestTimeout = 15;
    int workerThreads = 4;
    int maxConnections = 256;
    // Connections one peer address may hold at once; past it, a newcomer of that address takes the
    // place of one of its own that waits for a request or sits idle (below), or gets the busy
    // reply. 0 or less: no bound.
    int maxConnectionsPerAddress = 192;
    // Seconds a connection that plays nothing may sit between requests and still keep its place
    // when the server (or its address) is full: past them, a newcomer takes its place, the one
    // idle longest first. A connection that plays a stream keeps its place however quiet it is.
    int idleSlotSeconds = 10;
    int requestQueueLimit = 128;
    // Bytes that may wait queued to a connection, its own replies with what others send it. Media
    // that others send past them is thinned: the connection loses whole pictures up to a key
    // picture (ConnectionOutput), and it is closed only once a write has waited `sendTimeout`; a
    // reply of its own that would pass them closes it. 0 or less: no bound. Queued bytes count at
    // what they cost in memory: bytes shared by many messages (a segment) count once, with their
    // owner.
    int outputLimit = 8 * 1024 * 1024;
    // How long the oldest picture queued to a connection may wait unsent before the connection
    // drops its unsent pictures down to the next key picture (ConnectionOutput).
    int stallMillis = 2000;
    // What all connections of the listener may hold queued together (OutputBudget), a message
    // sent to many of them counted once. Past it, only a connection with no picture waiting
    // unsent takes more media; the others lose pictures up to a key picture. Sized for 16 tasks
    // of a 4K stream (about 25 Mbit/s) whose players all stall at once: each task's stalled
    // players share the 2 s of it they hold. 0 or less: no bound.
    int64_t totalOutputLimit = 128 * 1024 * 1024;
    // The kernel send buffer of a connection once it takes media that others send it (the
    // kernel doubles it): left to itself the kernel grows it to megabytes for a player that does
    // not read, out of the reach of the bounds above. At 40 Mbit/s it still keeps 100 ms of the
    // stream in flight to a player that reads. 0 or less: the kernel's own.
    int mediaSendBuffer = 256 * 1024;
    // Replies to a connection's own requests that may wait unread before its next requests are
    // read no more (the peer's sending then stops in the kernel); reading goes on once they are
    // sent. 0 or less: no bound, and none for all connections either.
    int replyLimit = 64 * 1024;
    // The same for all connections together, with the reports and control messages they owe:
    // past it, a connection whose replies wait is read no more, and one that already owes such
    // bytes and would owe more is closed (ConnectionOutput); one that owes none is still
    // answered.
    int64_t totalReplyLimit = 32 * 1024 * 1024;
    std::string busyText = "System busy, try again later.";
};

}  // namespace pelliton
