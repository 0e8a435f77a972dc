// The recorders' headers and block stream, and RTP, in memory and in a file; and the buffer
// entries, which run every buffer detector.
#include <cstring>

#include "ProbeFuzzFile.h"
#include "probe/Detectors.h"
#include "probe/MediaProbe.h"

using namespace mediaprobe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProbeResult fromBuffer{};
    MediaDetail detail{};
    const uint32_t answer = DetectNativeBuffer(data, size, &fromBuffer, &detail);
    ProbeResult withoutDetail{};
    DetectNativeBuffer(data, size, &withoutDetail, nullptr);
    ProbeResult rtp{};
    DetectRtpBuffer(data, size, &rtp);
    MediaDetail entryDetail{};
    ProbeBufferDetail(data, size, &entryDetail);

    // A file of the same bytes, read whole, gives the same answer.
    ProbeFuzzFile file(data, size);
    if (file.get() != nullptr && size >= 2048 && size <= PROBE_READ_SIZE) {
        ProbeResult fromFile{};
        MediaDetail fileDetail{};
        const uint32_t fileAnswer = DetectNativeFile(file.get(), &fromFile, GetProbeBuffer(),
                                                     PROBE_BUFFER_SIZE, &fileDetail);
        if ((fileAnswer == PROBE_OK) != (answer == PROBE_OK))
            __builtin_trap();
        if (answer == PROBE_OK && std::memcmp(&fromFile, &fromBuffer, sizeof fromFile) != 0)
            __builtin_trap();
    }
    return 0;
}
