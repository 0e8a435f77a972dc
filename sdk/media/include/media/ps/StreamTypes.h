// The stream types of an MPEG-2 program stream map (ISO/IEC 13818-1 2.4.4.10, and the private
// types from 0x80 up that the recorders use) and the media header's codec codes they stand for.
// Pure functions, any thread.
#pragma once

#include <cstdint>

namespace media {

// The media header's VideoCodec code of a stream type; 0 when it is not a video type.
uint16_t VideoCodecOfStreamType(uint8_t streamType);
// The media header's AudioCodec code of a stream type; 0 when it is not an audio type.
uint16_t AudioCodecOfStreamType(uint8_t streamType);
// The stream type the writer uses for a codec code; 0 when none carries it.
uint8_t StreamTypeOfVideoCodec(uint16_t videoCodec);
uint8_t StreamTypeOfAudioCodec(uint16_t audioCodec);

}  // namespace media
