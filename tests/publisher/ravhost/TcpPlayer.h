// A player of one of the server's streams over one TCP connection (RTSP with interleaved media,
// or RTMP), as the tests and benchmarks of players that never read drive it: it asks to play,
// then reads every picture or none. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Ravhost.h"
#include "RavhostTestKit.h"

namespace ravhosttest {

// A player that keeps little in its kernel of what it does not read.
constexpr int kSmallReceiveBuffer = 64 * 1024;

class TcpPlayer {
public:
    // A player of the server's listener of that publish type (RVH_PUBLISH_RTSP or _RTMP);
    // receiveBuffer > 0: its socket's receive buffer.
    static std::unique_ptr<TcpPlayer> Make(int32_t type, const RvhServerConfig& config,
                                           int receiveBuffer = 0);
    virtual ~TcpPlayer() = default;
    // Asks to play the stream of that name; false when the server refused.
    virtual bool Start(const std::string& name) = 0;
    // Reads until the server ends the stream: whether every picture of it came, whole and in
    // order.
    virtual bool GetsEveryPicture(const TestStream& stream) = 0;
    // What came of the stream's pictures until the server ended it.
    struct Kept {
        int whole = 0;
        int cut = 0;  // some of their parts came, not all
    };
    virtual Kept PicturesKept(const TestStream& stream) = 0;
    // The player's socket.
    virtual int Fd() const = 0;
};

}  // namespace ravhosttest
