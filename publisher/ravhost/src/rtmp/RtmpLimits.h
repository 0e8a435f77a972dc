// What the RTMP server lets its peers cost: the bytes one connection and all of them together may
// hold before a message is whole, the replies they may leave unread, the largest message a player
// may send, and how long a peer may take. Queued bytes count at what they cost in memory. Players
// only send small commands, so the input bounds are far below what a publishing peer would need;
// the server takes no streams. Read on the server's loop thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace ravhost {

struct RtmpLimits {
    // The largest message (command, control, acknowledgement) a player may send.
    uint32_t messageBytes = 64 * 1024;
    // What one connection may hold unfinished: partial messages of all its chunk streams together,
    // the part of a chunk still to come and the handshake.
    std::size_t unfinishedBytes = 128 * 1024;
    // The same across every connection of the server.
    std::size_t totalUnfinishedBytes = 16 * 1024 * 1024;
    // What may wait for a player that reads too slowly; past it the player loses whole pictures
    // up to the next key picture (ConnectionOutput).
    std::size_t outputBytes = 8 * 1024 * 1024;
    // How long the oldest picture queued to a player may wait unsent before the player drops its
    // unsent pictures down to the next key picture.
    std::chrono::milliseconds pictureWait{2000};
    // What all connections may hold waiting together (OutputBudget), a tag sent to many players
    // counted once. Past it, only a player with no picture waiting unsent takes more; the others
    // lose pictures up to a key picture. Sized as the RTSP listener's. 0: no bound.
    std::size_t totalOutputBytes = 128 * 1024 * 1024;
    // A player whose socket takes none of what waits for it for this long is closed, and the
    // picture begun on its wire goes: a short stall (a Wi-Fi link that drops out) only costs it
    // pictures, while players opened one a second that never read hold what 12 of them hold.
    std::chrono::milliseconds stallDeadline{12000};
    // Replies to a connection's own messages that may wait unsent before the server reads no more
    // from it (its peer's sending then stops in the kernel); reading goes on once they are sent.
    std::size_t replyBytes = 64 * 1024;
    // The same for a connection that does not play yet: a player's commands up to play are
    // answered with a few hundred bytes, so a peer that floods them is held after a few dozen.
    std::size_t startReplyBytes = 8 * 1024;
    // The same across every connection of the server, with the control messages they owe: past
    // it, a connection whose replies wait is read no more, and one that already owes such bytes
    // and would owe more is closed (ConnectionOutput).
    std::size_t totalReplyBytes = 16 * 1024 * 1024;
    // A connection holding unfinished bytes must complete a message within this.
    std::chrono::milliseconds messageDeadline{10000};
    // A connection that has not started to play by then is closed.
    std::chrono::milliseconds playDeadline{30000};
    // A connection being closed gets this long to take its last bytes.
    std::chrono::milliseconds closeDeadline{10000};
};

}  // namespace ravhost
