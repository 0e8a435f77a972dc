// The RTSP request decoder on outside bytes: no crash, and the same requests whether the bytes
// arrive at once or split at a point the input chooses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "stream_server/RtspDecodeHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t cut = (static_cast<size_t>(data[0]) << 8 | data[1]) % (size - 1);
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    if (rtsptest::DecodePieces(bytes, {}) != rtsptest::DecodePieces(bytes, {cut}))
        __builtin_trap();
    return 0;
}
