// RIFF AVI headers in memory and in a file.
#include <cstring>

#include "ProbeFuzzFile.h"
#include "probe/Detectors.h"
#include "probe/MediaProbe.h"

using namespace mediaprobe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProbeResult fromBuffer{};
    MediaDetail detail{};
    const uint32_t answer = DetectAviBuffer(data, size, &fromBuffer, &detail);

    ProbeFuzzFile file(data, size);
    if (file.get() != nullptr && size >= 1024 && size <= PROBE_READ_SIZE) {
        ProbeResult fromFile{};
        const uint32_t fileAnswer =
            DetectAviFile(file.get(), &fromFile, GetProbeBuffer(), PROBE_BUFFER_SIZE, nullptr);
        if (fileAnswer != answer ||
            (answer == 0 && std::memcmp(&fromFile, &fromBuffer, sizeof fromFile) != 0))
            __builtin_trap();
    }
    return 0;
}
