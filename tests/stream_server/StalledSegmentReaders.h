// Peers that each ask an HLS server for one segment and never read it, as a hostile or stalled
// player does: what they cost the server's process in resident memory, and whether a playlist
// request is answered while they hold their connections.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LoopbackClient.h"
#include "PeerFlood.h"

namespace testnet {

struct StalledReaders {
    long riseKiB = -1;  // the most the resident memory rose; -1 when a peer could not connect
    std::string playlistReply;  // the reply to a playlist request made while the peers hold
};

inline StalledReaders StallSegmentReaders(int port, const std::string& segmentPath,
                                          const std::string& playlistPath, int count)
{
    StalledReaders result;
    const long before = ResidentKiB();
    std::vector<std::unique_ptr<LoopbackClient>> peers;
    for (int i = 0; i < count; ++i) {
        peers.push_back(std::make_unique<LoopbackClient>(port, kFloodReceiveBuffer));
        if (!peers.back()->connected())
            return result;
    }
    Flood(peers, "GET " + segmentPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 1);
    result.riseKiB = PeakResidentKiB() - before;
    LoopbackClient player(port);
    player.Send("GET " + playlistPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Generous for a loaded machine; a server busy with the readers answered none in 20 s.
    result.playlistReply = player.ReceiveReply(10000);
    return result;
}

}  // namespace testnet
