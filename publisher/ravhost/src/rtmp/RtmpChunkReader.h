// Cuts a peer's byte stream (after the handshake) into RTMP messages: the four chunk header forms,
// extended time stamps, interleaved chunk streams and the peer's chunk size. A peer that breaks the
// chunk rules (a continuation with no header before it, an oversized message, too many chunk
// streams, a chunk size past any message length) or makes the reader hold more unfinished bytes
// than allowed fails the reader for good. No socket, no clock.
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
    // A message length has 24 bits: a larger chunk size can only come from a broken peer.
    static constexpr uint32_t kMaxChunkSize = 0xFFFFFF;

    // maxUnfinished bounds the partial messages of all chunk streams together plus the part of a
    // chunk still to come.
    explicit RtmpChunkReader(uint32_t maxMessageSize = 64 * 1024,
                             std::size_t maxUnfinished = 128 * 1024)
        : m_maxMessage(maxMessageSize), m_maxUnfinished(maxUnfinished)
    {
    }

    void Feed(const uint8_t* data, std::size_t size);
    // The next whole message, once enough bytes have been fed.
    Result Next(RtmpMessage& message);
    // The peer's Set Chunk Size: 1 to kMaxChunkSize; false (and failed) otherwise.
    bool SetChunkSize(uint32_t size);
    // The peer's Abort: drops the partial message of that chunk stream.
    void Abort(uint32_t chunkStream);
    const std::string& Error() const { return m_error; }
    // Bytes held that are not part of a whole message yet.
    std::size_t Unfinished() const { return m_input.size() - m_pos + m_partialBytes; }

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
    std::size_t m_maxUnfinished;
    uint32_t m_chunkSize = kDefaultChunkSize;
    std::vector<uint8_t> m_input;
    std::size_t m_pos = 0;
    std::map<uint32_t, ChunkStream> m_streams;
    std::size_t m_partialBytes = 0;  // all chunk streams' partial messages
    std::string m_error;
};

}  // namespace ravhost
