// MPEG-2 transport and program streams, with the recorders' descriptors, in memory and in a file.
#include "ProbeFuzzFile.h"
#include "probe/Detectors.h"
#include "probe/MediaProbe.h"

using namespace mediaprobe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProbeResult transport{};
    MediaDetail transportDetail{};
    DetectTransportStream(data, size, &transport, &transportDetail);
    ProbeResult program{};
    MediaDetail programDetail{};
    const uint32_t programAnswer = DetectProgramStream(data, size, &program, &programDetail);
    ProbeResult both{};
    DetectMpeg2Buffer(data, size, &both, nullptr);

    // The file detector tries the program stream first: it agrees with the buffer's answer.
    ProbeFuzzFile file(data, size);
    if (file.get() != nullptr && size >= 1024 && size <= PROBE_READ_SIZE) {
        ProbeResult fromFile{};
        const uint32_t fileAnswer =
            DetectMpeg2File(file.get(), &fromFile, GetProbeBuffer(), PROBE_BUFFER_SIZE, nullptr);
        if (programAnswer == PROBE_OK &&
            (fileAnswer != PROBE_OK || fromFile.systemFormat != program.systemFormat ||
             fromFile.videoCodec != program.videoCodec ||
             fromFile.audioCodec != program.audioCodec))
            __builtin_trap();
    }
    return 0;
}
