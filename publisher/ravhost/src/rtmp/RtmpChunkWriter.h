// Serialises RTMP messages into chunks: a full header on the first chunk, one-byte headers on the
// rest, extended time stamps where needed. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "rtmp/RtmpMessage.h"

namespace ravhost {

void WriteRtmpMessage(const RtmpMessage& message, uint32_t chunkSize, std::vector<uint8_t>& out);

}  // namespace ravhost
