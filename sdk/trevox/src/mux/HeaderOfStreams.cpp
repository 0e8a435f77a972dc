/*
 * Fills the media header from the streams about to be written, with zeros in the fields of a kind
 * that is absent.
 */
#include "mux/HeaderOfStreams.h"

namespace trevox {

MediaHeader HeaderOfStreams(uint16_t systemFormat, const OutputStreams& streams)
{
    const AVCodecParameters* audio = streams.audio;
    // Sample width follows from the codec id: 16 for little-endian PCM, 8 for A-law and mu-law,
    // and 0 for other codecs, which tells a reader that no width is stated.
    const int bits =
        audio == nullptr                                                                      ? 0
        : audio->codec_id == AV_CODEC_ID_PCM_S16LE                                            ? 16
        : audio->codec_id == AV_CODEC_ID_PCM_ALAW || audio->codec_id == AV_CODEC_ID_PCM_MULAW ? 8
                                                                                              : 0;
    return MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, systemFormat,
                       static_cast<uint16_t>(streams.video != nullptr ? streams.videoCode : 0),
                       static_cast<uint16_t>(audio != nullptr ? streams.audioCode : 0),
                       static_cast<uint8_t>(audio != nullptr ? audio->ch_layout.nb_channels : 0),
                       static_cast<uint8_t>(bits),
                       static_cast<uint32_t>(audio != nullptr ? audio->sample_rate : 0),
                       static_cast<uint32_t>(audio != nullptr ? audio->bit_rate : 0));
}

}  // namespace trevox
