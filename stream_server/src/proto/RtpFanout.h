// Sends each RTP packet that the host pushes to every playing client track of one publish:
// video packets to video tracks, audio packets to audio tracks, over UDP without blocking or
// interleaved through the server's loop, each encrypting client with its own SRTP state. The
// host's thread delivers; the RTSP methods add, change and remove clients; one lock guards the
// list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "proto/RtspClient.h"

namespace pelliton {

class RtpFanout {
public:
    // Queues one interleaved frame (header, packet) to a connection; nonzero when it is gone.
    using PostFn = std::function<int(RVH_SessionId, const uint8_t* header, std::size_t headerSize,
                                     const uint8_t* packet, std::size_t size)>;

    explicit RtpFanout(PostFn post) : m_post(std::move(post)) {}

    void Add(std::unique_ptr<RtspClient> client);
    // Sets the state of the tracks of one RTSP session; how many there were.
    int SetState(RVH_SessionId connection, const std::string& sessionId, int state);
    // Removes the tracks of one RTSP session; how many there were.
    int Remove(RVH_SessionId connection, const std::string& sessionId);
    void RemoveConnection(RVH_SessionId connection);
    // Whether the connection already has a track of this session.
    bool HasSession(RVH_SessionId connection, const std::string& sessionId);

    // One packet from the host; payload types as the stream's description gives them.
    void Deliver(const uint8_t* packet, std::size_t size, int videoPayloadType,
                 int audioPayloadType);

private:
    void SendTo(RtspClient& client, const uint8_t* packet, std::size_t size, int channel);

    PostFn m_post;
    std::mutex m_lock;
    std::vector<std::unique_ptr<RtspClient>> m_clients;
};

}  // namespace pelliton
