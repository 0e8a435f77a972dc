/*
 * Translates between codec numbers and program stream type bytes, with one table for video and one
 * for audio. Both directions scan the same rows from the top, and 0 means no match either way. Row
 * order matters only when going from codec to type: H.265 is read from 0x24 or 0xB2 but written as
 * 0x24.
 */
#include "media/ps/StreamTypes.h"

#include "media/MediaHeader.h"

namespace media {
namespace {

struct StreamTypeCodec {
    uint8_t streamType;
    uint16_t codec;
};

// Where a codec has two types, the first listed is the one the writer uses.
const StreamTypeCodec kVideoTypes[] = {
    {0x1B, VIDEO_H264},  {0x24, VIDEO_H265},   {0xB2, VIDEO_H265},
    {0xB1, VIDEO_MJPEG}, {0x02, VIDEO_MPEG2},  {0x01, VIDEO_MPEG2},
    {0x10, VIDEO_MPEG4}, {0xB0, VIDEO_LEGACY}, {0x80, VIDEO_STREAM_TYPE_80},
};

const StreamTypeCodec kAudioTypes[] = {
    {0x03, AUDIO_MPEG},           {0x04, AUDIO_MPEG},           {0x0F, AUDIO_AAC},
    {0x90, AUDIO_G711_ALAW},      {0x91, AUDIO_G711_ULAW},      {0x92, AUDIO_G7221},
    {0x93, AUDIO_STREAM_TYPE_93}, {0x96, AUDIO_STREAM_TYPE_96}, {0x98, AUDIO_G726_16},
    {0x99, AUDIO_STREAM_TYPE_99}, {0x9C, AUDIO_STREAM_TYPE_9C}, {0x9D, AUDIO_STREAM_TYPE_9D},
};

// Type bytes do not repeat within a table, so at most one row can match.
template <std::size_t N>
uint16_t CodecOf(const StreamTypeCodec (&table)[N], uint8_t streamType)
{
    for (const StreamTypeCodec& row : table) {
        if (row.streamType == streamType)
            return row.codec;
    }
    return 0;
}

// Returns the first row's type, so AUDIO_MPEG gives 0x03 although 0x04 is read as the same codec.
template <std::size_t N>
uint8_t TypeOf(const StreamTypeCodec (&table)[N], uint16_t codec)
{
    for (const StreamTypeCodec& row : table) {
        if (row.codec == codec)
            return row.streamType;
    }
    return 0;
}

}  // namespace

uint16_t VideoCodecOfStreamType(uint8_t streamType)
{
    return CodecOf(kVideoTypes, streamType);
}

uint16_t AudioCodecOfStreamType(uint8_t streamType)
{
    return CodecOf(kAudioTypes, streamType);
}

uint8_t StreamTypeOfVideoCodec(uint16_t videoCodec)
{
    // Answered before the table is searched, so "no codec" gets 0, which AddVideoStream refuses.
    return videoCodec == VIDEO_NONE ? 0 : TypeOf(kVideoTypes, videoCodec);
}

uint8_t StreamTypeOfAudioCodec(uint16_t audioCodec)
{
    return audioCodec == AUDIO_NONE ? 0 : TypeOf(kAudioTypes, audioCodec);
}

}  // namespace media
