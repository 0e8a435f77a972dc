/*
 * Builds a MediaHeader field by field, with reserved2 zeroed, and hands out one shared constant
 * header that describes H.264 video in an MPEG-2 program stream without audio.
 */
#include "media/MediaHeader.h"

MediaHeader::MediaHeader(uint32_t magic, uint16_t version, uint16_t reserved1,
                         uint16_t systemFormat, uint16_t videoCodec, uint16_t audioCodec,
                         uint8_t audioChannels, uint8_t audioBitsPerSample,
                         uint32_t audioSampleRate, uint32_t audioBitRate)
    : magic(magic),
      version(version),
      reserved1(reserved1),
      systemFormat(systemFormat),
      videoCodec(videoCodec),
      audioCodec(audioCodec),
      audioChannels(audioChannels),
      audioBitsPerSample(audioBitsPerSample),
      audioSampleRate(audioSampleRate),
      audioBitRate(audioBitRate),
      reserved2{}
{
}

namespace {
// Built during static initialisation, before main; nothing writes through it afterwards.
const MediaHeader g_desktopMediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_PS,
                                       VIDEO_H264, AUDIO_NONE, 0, 0, 0, 0);
}  // namespace

// The pointer refers to a static object, so the caller must not free it; another file's static
// initialiser could run before it is built.
const MediaHeader* GetDesktopMediaHeader()
{
    return &g_desktopMediaHeader;
}
