/*
 * Translates libavcodec's codec ids into the media header's codes and fills that header from the
 * chosen streams' parameters. TsRemuxer also uses the two mappings to choose streams, taking one
 * only when its code is not 0, so a case added here makes the remuxer carry that codec too.
 */
#include "TsMediaHeader.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace ravlink {

uint16_t TsVideoCodecOf(const AVCodecParameters& codec)
{
    switch (codec.codec_id) {
        case AV_CODEC_ID_H264:
            return VIDEO_H264;
        case AV_CODEC_ID_HEVC:
            return VIDEO_H265;
        case AV_CODEC_ID_MPEG2VIDEO:
            return VIDEO_MPEG2;
        case AV_CODEC_ID_MPEG4:
            return VIDEO_MPEG4;
        default:
            return VIDEO_NONE;
    }
}

uint16_t TsAudioCodecOf(const AVCodecParameters& codec)
{
    switch (codec.codec_id) {
        case AV_CODEC_ID_AAC:
            return AUDIO_AAC;
        // Both layers share one code, so the header alone does not tell MP2 from MP3.
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3:
            return AUDIO_MPEG;
        default:
            return AUDIO_NONE;
    }
}

MediaHeader MakeTsMediaHeader(const AVCodecParameters* video, const AVCodecParameters* audio)
{
    MediaHeader header;
    header.magic = MAGIC_MEDIA_HEADER;
    header.version = MEDIA_HEADER_VERSION;
    header.systemFormat = SYSTEM_MPEG2_TS;
    // A null stream leaves its fields as MediaHeader initialises them.
    if (video != nullptr)
        header.videoCodec = TsVideoCodecOf(*video);
    if (audio != nullptr) {
        header.audioCodec = TsAudioCodecOf(*audio);
        // Clamped before narrowing: 256 channels would otherwise wrap to 0.
        header.audioChannels =
            static_cast<uint8_t>(std::clamp(audio->ch_layout.nb_channels, 0, 255));
        // This gives 0 for codecs without a fixed sample size, such as AAC; the raw sample depth
        // then stands in.
        const int bits = av_get_bits_per_sample(audio->codec_id);
        header.audioBitsPerSample =
            static_cast<uint8_t>(std::clamp(bits > 0 ? bits : audio->bits_per_raw_sample, 0, 255));
        // A negative rate becomes 0, where the bare cast would turn -1 into 4294967295.
        header.audioSampleRate = static_cast<uint32_t>(std::max(audio->sample_rate, 0));
        header.audioBitRate = static_cast<uint32_t>(std::max<int64_t>(audio->bit_rate, 0));
    }
    return header;
}

}  // namespace ravlink
