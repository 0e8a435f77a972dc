// The recorders' own format: a media header ("QXVB") or an older header, each optionally followed
// by the block stream, or the block stream alone.
#include "BlockStream.h"
#include "Bytes.h"
#include "FileIo.h"
#include "LegacyFileHeader.h"
#include "MediaHeaderCopy.h"
#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"
#include "probe/Detectors.h"

namespace mediaprobe {
namespace {

constexpr std::size_t kNativeFileLeast = 2048;

void MarkNative(ProbeResult& result, MediaDetail* detail)
{
    result.systemFormat = SYSTEM_NATIVE;
    if (detail != nullptr)
        detail->systemFormat = SYSTEM_NATIVE;
}

}  // namespace

uint32_t DetectNativeBuffer(const uint8_t* data, std::size_t length, ProbeResult* result,
                            MediaDetail* detail)
{
    // The minimum applies to a bare block stream as well, although that has no header.
    if (data == nullptr || result == nullptr || length < MEDIA_HEADER_SIZE)
        return PROBE_NOT_RECOGNISED;
    const uint8_t* stream = data + MEDIA_HEADER_SIZE;
    const std::size_t streamLength = length - MEDIA_HEADER_SIZE;
    MediaHeader header;
    if (media::ReadMediaHeader(data, length, header)) {
        // Copied before the blocks are walked, so a failed walk below still leaves the header's
        // values in the result.
        CopyMediaHeader(header, *result);
        if (streamLength == 0)
            return PROBE_OK;
        // The walk fills a separate record so that only the video codec and its extra value
        // replace the header's; the audio fields stay as the header gave them.
        ProbeResult found{};
        if (!WalkBlockStream(stream, streamLength, found, detail))
            return PROBE_NOT_RECOGNISED;
        result->videoCodec = found.videoCodec;
        result->videoExtra = found.videoExtra;
        MarkNative(*result, detail);
        return PROBE_OK;
    }
    if (IsLegacyMagic(data)) {
        const uint32_t answer = ReadLegacyFileHeader(data, *result, detail);
        if (streamLength == 0 || answer != PROBE_OK)
            return answer;
        ProbeResult found{};
        // Unlike the media header case, a failed walk is tolerated here: the older header's own
        // values stand and the answer is still PROBE_OK.
        if (WalkBlockStream(stream, streamLength, found, detail)) {
            result->videoCodec = found.videoCodec;
            result->videoExtra = found.videoExtra;
        }
        return PROBE_OK;
    }
    // With no header recognised, the walk starts at the first byte, and its findings replace the
    // whole result.
    ProbeResult found{};
    if (!WalkBlockStream(data, length, found, detail))
        return PROBE_NOT_RECOGNISED;
    *result = found;
    MarkNative(*result, detail);
    return PROBE_OK;
}

uint32_t DetectNativeFile(std::FILE* file, ProbeResult* result, uint8_t* buffer,
                          std::size_t bufferSize, MediaDetail* detail)
{
    std::size_t length = 0;
    if (result == nullptr)
        return PROBE_ERR_ARGUMENT;
    if (const uint32_t answer = ReadProbeStart(file, buffer, bufferSize, kNativeFileLeast, length))
        return answer;
    if (DetectNativeBuffer(buffer, length, result, detail) != PROBE_OK) {
        // Only the system format is reset; other fields may still hold what a rejected header
        // supplied.
        result->systemFormat = SYSTEM_UNKNOWN;
        return PROBE_NOT_RECOGNISED;
    }
    return PROBE_OK;
}

}  // namespace mediaprobe
