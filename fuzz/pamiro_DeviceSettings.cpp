// The device layer's settings text: every key, any value; the stream URL built from what it read
// always starts with the scheme and the host it was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/DeviceSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const pamiro::DeviceSettings settings =
        pamiro::DeviceSettings::Parse(std::string(reinterpret_cast<const char*>(data), size));
    const std::string url = settings.StreamUrl("10.0.0.1:554", 3, 1);
    if (url.rfind("rtsp://10.0.0.1:554/", 0) != 0 || settings.answerTimeoutMs < 100) {
        __builtin_trap();
    }
    return 0;
}
