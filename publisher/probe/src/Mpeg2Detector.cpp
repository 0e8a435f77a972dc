// Both MPEG-2 system streams over a buffer or a file's first mebibyte.
#include "FileIo.h"
#include "probe/Detectors.h"

namespace mediaprobe {
namespace {

constexpr std::size_t kMpeg2FileLeast = 1024;

}  // namespace

// Transport stream goes first here, while DetectMpeg2File starts with program stream; data that
// both would accept is therefore named differently by the two. The second detector's answer is
// final.
uint32_t DetectMpeg2Buffer(const uint8_t* data, std::size_t length, ProbeResult* result,
                           MediaDetail* detail)
{
    if (DetectTransportStream(data, length, result, detail) == PROBE_OK)
        return PROBE_OK;
    return DetectProgramStream(data, length, result, detail);
}

uint32_t DetectMpeg2File(std::FILE* file, ProbeResult* result, uint8_t* buffer,
                         std::size_t bufferSize, MediaDetail* detail)
{
    std::size_t length = 0;
    if (result == nullptr)
        return PROBE_ERR_ARGUMENT;
    if (const uint32_t answer = ReadProbeStart(file, buffer, bufferSize, kMpeg2FileLeast, length))
        return answer;
    // A program stream attempt that fails writes neither result nor detail, so the transport
    // stream attempt starts from what the caller passed.
    if (DetectProgramStream(buffer, length, result, detail) == PROBE_OK)
        return PROBE_OK;
    return DetectTransportStream(buffer, length, result, detail);
}

}  // namespace mediaprobe
