// Baseline JPEG pictures (ITU-T T.81 B.2): the frame header gives the picture size. Reports
// through the detail record alone.
#include <algorithm>

#include "Bytes.h"
#include "FileIo.h"
#include "media/MediaHeader.h"
#include "probe/Detectors.h"

namespace mediaprobe {
namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kBaselineFrame = 0xC0;

// Markers that stand alone, without a segment length: TEM, RST0-7, SOI, EOI.
bool IsStandalone(uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

// The baseline frame header at `segment` (its length field) of `length` bytes: 8-bit samples and
// three components, the third with identifier 3.
bool ReadBaselineFrame(const uint8_t* segment, std::size_t length, MediaDetail& detail)
{
    // Length, precision, height, width, component count, then three bytes per component.
    if (length < 2 + 1 + 2 + 2 + 1 + 3 * 3 || segment[2] != 8 || segment[7] != 3 ||
        segment[8 + 2 * 3] != 3)
        return false;
    detail.video[0].height = Be16(segment + 3);
    detail.video[0].width = Be16(segment + 5);
    detail.videoCount = 1;
    detail.systemFormat = SYSTEM_JPEG;
    return true;
}

uint32_t WalkMarkers(const uint8_t* data, std::size_t length, MediaDetail& detail)
{
    std::size_t position = 2;
    for (;;) {
        while (position < length && data[position] != kMarker)
            ++position;
        while (position < length && data[position] == kMarker)
            ++position;
        if (position >= length)
            return PROBE_ERR_FILE;
        const uint8_t marker = data[position++];
        if (marker == 0x00 || IsStandalone(marker))
            continue;  // a stuffed byte in coded data, or a marker without a segment
        if (!Fits(length, position, 2))
            return PROBE_ERR_FILE;
        const std::size_t segmentLength = Be16(data + position);
        if (marker == kBaselineFrame) {
            if (segmentLength == 0 || !Fits(length, position, segmentLength) ||
                !ReadBaselineFrame(data + position, segmentLength, detail))
                return PROBE_ERR_FILE;
            return PROBE_OK;
        }
        if (segmentLength < 2)
            return PROBE_ERR_FILE;
        position += segmentLength;
    }
}

}  // namespace

uint32_t DetectJpegFile(std::FILE* file, MediaDetail* detail, uint8_t* buffer,
                        std::size_t bufferSize)
{
    if (file == nullptr || detail == nullptr || buffer == nullptr || bufferSize == 0)
        return PROBE_ERR_ARGUMENT;
    *detail = MediaDetail{};
    const int64_t size = FileSize(file);
    if (size < 0)
        return PROBE_ERR_FILE;
    const std::size_t length = ReadFromStart(
        file, buffer,
        static_cast<std::size_t>(std::min<uint64_t>(static_cast<uint64_t>(size), bufferSize)));
    if (length < 2 || buffer[0] != kMarker || buffer[1] != kStartOfImage)
        return PROBE_ERR_FILE;
    return WalkMarkers(buffer, length, *detail);
}

}  // namespace mediaprobe
