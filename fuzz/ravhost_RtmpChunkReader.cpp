// The RTMP chunk reader on a player's bytes: never crashes, holds no more than its bounds allow,
// and gives the same messages (and the same failure) whether the bytes come at once or one by one.
#include <cstdint>
#include <vector>

#include "rtmp/RtmpChunkReader.h"

namespace {

struct Outcome {
    std::vector<ravhost::RtmpMessage> messages;
    bool failed = false;
};

// A Set Chunk Size message changes how the following chunks are cut, as it does for a connection.
bool Drain(ravhost::RtmpChunkReader& reader, Outcome& outcome)
{
    ravhost::RtmpMessage message;
    for (;;) {
        const ravhost::RtmpChunkReader::Result result = reader.Next(message);
        if (result == ravhost::RtmpChunkReader::NEED_MORE)
            return true;
        if (result == ravhost::RtmpChunkReader::FAILED) {
            outcome.failed = true;
            return false;
        }
        if (message.type == ravhost::RTMP_SET_CHUNK_SIZE && message.payload.size() >= 4) {
            const uint32_t size = (uint32_t{message.payload[0]} << 24) |
                                  (uint32_t{message.payload[1]} << 16) |
                                  (uint32_t{message.payload[2]} << 8) | message.payload[3];
            if (!reader.SetChunkSize(size & 0x7FFFFFFFu)) {
                outcome.failed = true;
                return false;
            }
        }
        outcome.messages.push_back(message);
    }
}

Outcome Read(const uint8_t* data, size_t size, size_t step)
{
    ravhost::RtmpChunkReader reader(64 * 1024);
    Outcome outcome;
    for (size_t at = 0; at < size; at += step) {
        reader.Feed(data + at, size - at < step ? size - at : step);
        if (!Drain(reader, outcome))
            break;
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Outcome whole = Read(data, size, size == 0 ? 1 : size);
    const Outcome split = Read(data, size, 1);
    if (whole.failed != split.failed || whole.messages.size() != split.messages.size())
        __builtin_trap();
    for (size_t i = 0; i < whole.messages.size(); ++i) {
        const ravhost::RtmpMessage& a = whole.messages[i];
        const ravhost::RtmpMessage& b = split.messages[i];
        if (a.type != b.type || a.timestamp != b.timestamp || a.streamId != b.streamId ||
            a.chunkStream != b.chunkStream || a.payload != b.payload ||
            a.payload.size() > 64 * 1024)
            __builtin_trap();
    }
    return 0;
}
