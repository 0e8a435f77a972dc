// Cuts a peer's byte stream (after the handshake) into RTMP messages: the four chunk header forms,
// extended time stamps, interleaved chunk streams and the peer's chunk size. A peer that breaks the
// chunk rules (a continuation with no header before it, an oversized message, too many chunk
// streams) fails the reader for good. No socket, no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rtmp/RtmpMessage.h"

namespace ravhost {

class RtmpChunkReader {
public:
    enum Result { NEED_MORE, MESSAGE, FAILED };

    static constexpr uint32_t kDefaultChunkSize = 128;
    static constexpr std::size_t kMaxChunkStreams = 64;

    explicit RtmpChunkReader(uint32_t maxMessageSize = 1024 * 1024) : m_maxMessage(maxMessageSize)
    {
    }

    void Feed(const uint8_t* data, std::size_t size);
    // The next whole message, once enough bytes have been fed.
    Result Next(RtmpMessage& message);
    // The peer's Set Chunk Size: 1 to 2^31-1; false (and failed) otherwise.
    bool SetChunkSize(uint32_t size);
    // The peer's Abort: drops the partial message of that chunk stream.
    void Abort(uint32_t chunkStream);
    const std::string& Error() const { return m_error; }

private:
    struct ChunkStream {
        uint32_t timestamp = 0;
        uint32_t delta = 0;
        uint32_t length = 0;
        uint8_t type = 0;
        uint32_t streamId = 0;
        bool extended = false;
        std::vector<uint8_t> partial;
    };

    // Parses one chunk at m_pos; NEED_MORE without consuming when it is not whole yet.
    Result ParseChunk(RtmpMessage& message);
    Result Fail(const char* why);

    uint32_t m_maxMessage;
    uint32_t m_chunkSize = kDefaultChunkSize;
    std::vector<uint8_t> m_input;
    std::size_t m_pos = 0;
    std::map<uint32_t, ChunkStream> m_streams;
    std::string m_error;
};

}  // namespace ravhost
