/*
 * Finds out what a file or a memory buffer holds by trying one detector after another until one
 * answers PROBE_OK. The plain calls are the Ex calls without a detail record; the Ex calls check
 * the arguments, clear the outputs and run the detectors. The two detail calls run an Ex call with
 * a result of their own and then carry the result's codes into the detail where that is needed. A
 * detector's failure is not passed on: when none succeeds the answer is PROBE_NOT_RECOGNISED.
 */
#include "probe/MediaProbe.h"

#include <algorithm>
#include <memory>

#include "FileIo.h"
#include "media/MediaHeader.h"
#include "probe/Detectors.h"

namespace mediaprobe {
namespace {

// Made before main and kept for the whole run, so a probe never allocates 2 MiB.
alignas(16) uint8_t g_probeBuffer[PROBE_BUFFER_SIZE];

// unique_ptr calls this only for a non-null pointer, so fclose is not handed null when the open
// failed.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Runs the file detectors in their order; the first that recognises the file wins.
uint32_t RunFileDetectors(std::FILE* file, ProbeResult* result, uint8_t* buffer,
                          std::size_t bufferSize, MediaDetail* detail)
{
    // A detector that gives up leaves the position wherever it stopped, so each attempt begins
    // with a rewind; a failed rewind skips just that detector.
    const auto fromStart = [file] { return SeekTo(file, 0) == PROBE_OK; };
    if (fromStart() && DetectMp4File(file, result, detail) == PROBE_OK)
        return PROBE_OK;
    if (fromStart() && DetectNativeFile(file, result, buffer, bufferSize, detail) == PROBE_OK) {
        if (detail != nullptr)
            detail->nativeFlag = 1;
        return PROBE_OK;
    }
    if (fromStart() && DetectMpeg2File(file, result, buffer, bufferSize, detail) == PROBE_OK)
        return PROBE_OK;
    if (fromStart() && DetectAviFile(file, result, buffer, bufferSize, detail) == PROBE_OK)
        return PROBE_OK;
    // These report through the detail alone, so without one they cannot recognise anything.
    if (detail == nullptr)
        return PROBE_NOT_RECOGNISED;
    if (fromStart() && DetectJpegFile(file, detail, buffer, bufferSize) == PROBE_OK)
        return PROBE_OK;
    if (fromStart() && DetectMp3File(file, detail, buffer, bufferSize) == PROBE_OK)
        return PROBE_OK;
    if (fromStart() && DetectAsfFile(file, detail) == PROBE_OK)
        return PROBE_OK;
    return PROBE_NOT_RECOGNISED;
}

// Tells ProbeFileDetail whether to leave the detail as it is. The JPEG, MP3 and ASF detectors are
// not given the ProbeResult, so completing from it would overwrite their answer with values they
// did not supply.
bool IsFilledByDetector(uint16_t systemFormat)
{
    switch (systemFormat) {
        case SYSTEM_UNKNOWN:
        case SYSTEM_MP4:
        case SYSTEM_AVI:
        case SYSTEM_JPEG:
        case SYSTEM_MP3:
        case SYSTEM_ASF:
            return true;
        default:
            return false;
    }
}

// Completes the detail from the short answer: the system format and the first video and audio
// entries' codes and audio parameters. Sizes and frame rates stay as the detector set them.
void CompleteDetail(const ProbeResult& result, MediaDetail& detail, bool keepBitRate)
{
    detail.systemFormat = result.systemFormat;
    detail.videoCount = 1;
    VideoDetail& video = detail.video[0];
    video.codec = result.videoCodec;
    video.durationMs = 0;
    video.frameCount = 0;
    video.bitRate = 0;
    detail.audioCount = 1;
    AudioDetail& audio = detail.audio[0];
    audio.codec = result.audioCodec;
    audio.channels = result.audioChannels;
    audio.bitsPerSample = result.audioBitsPerSample;
    audio.sampleRate = result.audioSampleRate;
    // A file probe keeps the bit rate, a buffer probe reports 0.
    audio.bitRate = keepBitRate ? result.audioBitRate : 0;
    audio.duration = 0;
}

}  // namespace

// One static array serves the whole process, so two probes that use it at the same time overwrite
// each other's data; callers must take turns.
uint8_t* GetProbeBuffer()
{
    return g_probeBuffer;
}

uint32_t ProbeFile(const char* path, ProbeResult* result, uint8_t* buffer, std::size_t bufferSize)
{
    return ProbeFileEx(path, result, buffer, bufferSize, nullptr);
}

uint32_t ProbeFileEx(const char* path, ProbeResult* result, uint8_t* buffer, std::size_t bufferSize,
                     MediaDetail* detail)
{
    if (path == nullptr || result == nullptr || buffer == nullptr || bufferSize == 0)
        return PROBE_ERR_ARGUMENT;
    *result = ProbeResult{};
    if (detail != nullptr)
        *detail = MediaDetail{};
    std::unique_ptr<std::FILE, FileCloser> file(OpenFileUtf8(path));
    if (!file)
        return PROBE_ERR_FILE;
    return RunFileDetectors(file.get(), result, buffer, bufferSize, detail);
}

uint32_t ProbeBuffer(const uint8_t* data, std::size_t length, ProbeResult* result)
{
    return ProbeBufferEx(data, length, result, nullptr);
}

uint32_t ProbeBufferEx(const uint8_t* data, std::size_t length, ProbeResult* result,
                       MediaDetail* detail)
{
    if (data == nullptr || length == 0 || result == nullptr)
        return PROBE_ERR_ARGUMENT;
    *result = ProbeResult{};
    if (detail != nullptr)
        *detail = MediaDetail{};
    // The chain stops at the first success, so the order decides when data would satisfy two
    // detectors. The RTP and MP4 detectors take no detail; ProbeBufferDetail fills it from the
    // result afterwards.
    if (DetectNativeBuffer(data, length, result, detail) == PROBE_OK ||
        DetectMpeg2Buffer(data, length, result, detail) == PROBE_OK ||
        DetectAviBuffer(data, length, result, detail) == PROBE_OK ||
        DetectRtpBuffer(data, length, result) == PROBE_OK ||
        DetectMp4Buffer(data, length, result) == PROBE_OK)
        return PROBE_OK;
    return PROBE_NOT_RECOGNISED;
}

uint32_t ProbeFileDetail(const char* path, MediaDetail* detail, uint8_t* buffer,
                         std::size_t bufferSize)
{
    if (detail == nullptr)
        return PROBE_ERR_ARGUMENT;
    ProbeResult result;
    const uint32_t answer = ProbeFileEx(path, &result, buffer, bufferSize, detail);
    if (answer != PROBE_OK)
        return answer;
    detail->reserved1[0] = result.reserved1[0];
    detail->reserved1[1] = result.reserved1[1];
    // The test reads the detail's format, not the result's, because a detector such as the JPEG
    // one sets it there alone.
    if (IsFilledByDetector(detail->systemFormat))
        return PROBE_OK;
    CompleteDetail(result, *detail, true);
    // The detector's count is capped before it bounds the index into privateStreams.
    const uint32_t privateCount = std::min<uint32_t>(detail->privateCount, DETAIL_ENTRIES);
    for (uint32_t i = 0; i < privateCount; ++i)
        detail->privateStreams[i].codec = result.privateCodec;
    return PROBE_OK;
}

uint32_t ProbeBufferDetail(const uint8_t* data, std::size_t length, MediaDetail* detail)
{
    // A null detail answers PROBE_NOT_RECOGNISED here, whereas ProbeFileDetail answers
    // PROBE_ERR_ARGUMENT.
    if (detail == nullptr)
        return PROBE_NOT_RECOGNISED;
    ProbeResult result;
    const uint32_t answer = ProbeBufferEx(data, length, &result, detail);
    if (answer != PROBE_OK)
        return answer;
    detail->reserved1[0] = result.reserved1[0];
    detail->reserved1[1] = result.reserved1[1];
    CompleteDetail(result, *detail, false);
    detail->privateCount = 0;
    return PROBE_OK;
}

}  // namespace mediaprobe
