// One RTMP message as the chunk layer carries it, and the message types the server uses.
#pragma once

#include <cstdint>
#include <vector>

namespace ravhost {

enum RtmpMessageType : uint8_t {
    RTMP_SET_CHUNK_SIZE = 1,
    RTMP_ABORT = 2,
    RTMP_ACKNOWLEDGEMENT = 3,
    RTMP_USER_CONTROL = 4,
    RTMP_WINDOW_ACK_SIZE = 5,
    RTMP_SET_PEER_BANDWIDTH = 6,
    RTMP_AUDIO = 8,
    RTMP_VIDEO = 9,
    RTMP_DATA_AMF3 = 15,
    RTMP_COMMAND_AMF3 = 17,
    RTMP_DATA_AMF0 = 18,
    RTMP_COMMAND_AMF0 = 20,
};

struct RtmpMessage {
    uint32_t chunkStream = 0;
    uint8_t type = 0;
    uint32_t streamId = 0;
    uint32_t timestamp = 0;  // milliseconds
    std::vector<uint8_t> payload;
};

}  // namespace ravhost
