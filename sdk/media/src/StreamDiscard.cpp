/*
 * Tells FFmpeg to discard the streams that the caller's predicate rejects, leaving those without a
 * known codec id alone.
 */
#include "media/StreamDiscard.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace media {

unsigned DiscardUnpassedStreams(AVFormatContext& context, unsigned first,
                                const PassesStream& passes)
{
    for (; first < context.nb_streams; ++first) {
        AVStream* stream = context.streams[first];
        if (stream->codecpar->codec_id != AV_CODEC_ID_NONE && !passes(*stream->codecpar))
            stream->discard = AVDISCARD_ALL;
    }
    // Passed back as `first`, this makes a later call examine just the streams added since.
    return first;
}

bool IsPictureOrSound(const AVCodecParameters& stream)
{
    return stream.codec_type == AVMEDIA_TYPE_VIDEO || stream.codec_type == AVMEDIA_TYPE_AUDIO;
}

}  // namespace media
