// The conversion layer's look at a stream's first payload, over the first bytes of a program or
// transport stream: every payload it finds lies within the bytes given.
#include <cstddef>
#include <cstdint>

#include "input/PayloadSniff.h"

namespace {

void CheckInside(const uint8_t* payload, size_t length, const uint8_t* data, size_t size)
{
    if (payload == nullptr) {
        return;
    }
    if (payload < data || length > size || payload + length > data + size) {
        __builtin_trap();
    }
    trevox::AudioOfPayload(payload, length);
    trevox::VideoOfPayload(payload, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t length = 0;
    CheckInside(trevox::FirstProgramAudioPayload(data, size, length), length, data, size);
    const uint16_t pid = size >= 2 ? static_cast<uint16_t>(((data[0] << 8) | data[1]) & 0x1FFF) : 0;
    CheckInside(trevox::FirstTransportPayload(data, size, pid, length), length, data, size);
    return 0;
}
