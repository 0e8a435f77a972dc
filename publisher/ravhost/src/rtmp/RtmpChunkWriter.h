// Serialises RTMP messages into chunks: a full header on the first chunk, one-byte headers on the
// rest, extended time stamps where needed. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtmp/RtmpMessage.h"

namespace ravhost {

void WriteRtmpMessage(const RtmpMessage& message, uint32_t chunkSize, std::vector<uint8_t>& out);

// The same chunks cut between whole chunks into parts of at most `chunksPerPart` chunks, each
// part allocated to its exact size: sent one after the other they are WriteRtmpMessage's bytes,
// and what has gone out of a large message can be freed before the rest.
std::vector<std::vector<uint8_t>> WriteRtmpMessageParts(const RtmpMessage& message,
                                                        uint32_t chunkSize,
                                                        std::size_t chunksPerPart);

}  // namespace ravhost
