// The HLS or the RTSP side of the server: the framework's TCP server with that protocol's
// handlers, over a table of publish slots that holds the framework's HLS or RTSP publish
// sessions. RTSP publish points answer at "vod/<name>" and "live/<name>", the two forms of URL the
// publisher hands out; HLS points at "<name>.m3u8". An RTSP point that stops ends its players at
// once (an RTCP BYE; they end their sessions, or their connections close after a bound) and
// answers 404 until it starts again; an HLS point that stops ends its playlist. Export calls on
// one slot are serialised by its slot lock; the handlers read a session under its session lock.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Pelliton.h"
#include "net/RVH_TcpServer.h"
#include "publish/PublishSlotTable.h"

namespace ravhost {

class SlotServer {
public:
    enum Kind { HLS, RTSP };

    // An empty address listens on every interface.
    SlotServer(Kind kind, int port, const std::string& bindAddress);
    ~SlotServer();

    Kind kind() const { return m_kind; }
    int Start(int maxConnections);
    void Stop();

    // The slot index, or a PelError.
    int32_t Create(const std::string& name, const void* header, int32_t headerLength);
    PelError SetParam(int32_t slot, const void* body, int32_t size);
    PelError StartPublish(int32_t slot);
    PelError StopPublish(int32_t slot);
    PelError Input(int32_t slot, const uint8_t* data, int32_t length);
    PelError Destroy(int32_t slot);
    // PLAY requests that the RTSP point of that stream name has answered (0 for HLS).
    int PlayRequests(const std::string& name);

private:
    template <typename Call>
    PelError InSlot(int32_t slot, Call call);
    using Deadline = std::chrono::steady_clock::time_point;
    // A stop ends the players by `deadline` (below).
    PelError Move(int32_t slot, int state, Deadline deadline);
    // Registers the slot's names; on failure none stays registered.
    PelError RegisterNames(int32_t slot);
    // RTSP: the slot's names go and its players are ended: an RTCP BYE, then they have until
    // `deadline` to end their sessions and close their connections, and what is left is closed.
    void EndPlayers(int32_t slot, pelliton::PublishSlot& entry, Deadline deadline);
    // The sessions' report of each request they answered; the user value is the server.
    static int OnSessionMessage(int32_t slot, const char* text, void* user);

    Kind m_kind;
    pelliton::PublishSlotTable m_table;
    pelliton::RVH_TcpServer m_server;
    std::array<std::atomic<int>, PEL_MAX_PUBLISH_SLOTS> m_plays{};
    std::array<std::vector<std::string>, PEL_MAX_PUBLISH_SLOTS> m_names;  // under the slot lock
};

}  // namespace ravhost
