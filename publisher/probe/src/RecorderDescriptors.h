// The recorders' private descriptors in MPEG-2 program maps (tags 0x40 to 0x44): a signature "BV",
// the picture size, H.264 flag and frame interval of the video, and the audio parameters. Shared
// by the transport and program stream detectors, which then map the stream types they found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "probe/ProbeRecords.h"

namespace mediaprobe {

struct RecorderDescriptors {
    bool signature = false;
    uint16_t version = 0;
    bool h264Flag = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameInterval = 0;  // 90 kHz units
    uint8_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bitRate = 0;
};

// Reads one descriptor loop of `length` bytes. A known tag with another length, or a descriptor
// that runs past the loop, ends the loop; the video and audio tags count only after a signature.
void ReadRecorderDescriptors(const uint8_t* data, std::size_t length, RecorderDescriptors& out);

// The stream types an MPEG-2 map names, 0 when it names none of that kind.
struct StreamTypes {
    uint8_t video = 0;
    uint8_t audio = 0;
};

// Files a stream type as the video or the audio type when it is one of them; the later wins.
void NoteStreamType(uint8_t streamType, StreamTypes& types);

// Sets the codes of the mapped stream types in the result and, with a detail, its first video and
// audio entries. The system formats stay as the detector set them.
void MapStreamTypes(const StreamTypes& types, const RecorderDescriptors& descriptors,
                    ProbeResult& result, MediaDetail* detail);

}  // namespace mediaprobe
