// A player's side of an RTMP connection from its first byte: the handshake, then chunks and
// commands. No crash, the handshake is answered by exactly S0, S1 and S2, what the connection holds
// unfinished stays within its bound, and an ended connection takes nothing more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rtmp/RtmpConnection.h"

namespace {
constexpr std::size_t kHelloReply = 1 + 2 * 1536;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses how the bytes are cut into reads.
    const std::size_t step = 1 + data[0] % 64 * 37;
    ++data;
    --size;
    const ravhost::RtmpLimits limits;
    std::vector<std::size_t> sent;
    ravhost::RtmpConnection connection(
        "fuzz", [&sent](std::vector<uint8_t>&& bytes) { sent.push_back(bytes.size()); },
        [](const std::vector<std::string>& names) { return !names.empty() && names[0] == "cam"; },
        limits);
    bool open = true;
    for (std::size_t at = 0; at < size; at += step) {
        const std::size_t piece = size - at < step ? size - at : step;
        const bool kept = connection.Feed(data + at, piece);
        if (!open && kept)
            __builtin_trap();
        open = open && kept;
        if (connection.Unfinished() > limits.unfinishedBytes + piece + kHelloReply)
            __builtin_trap();
    }
    if (!sent.empty() && data[0] == 3 && size >= kHelloReply && sent[0] != kHelloReply)
        __builtin_trap();
    return 0;
}
