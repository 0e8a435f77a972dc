// Decoded sound whose shape changes from frame to frame, as a decoder hands it out when its source
// changes: the fuzz data is cut into frames, each with its own channel count and order, sample
// format, rate and length, and every frame is converted into the player's shape (16-bit, at most
// two channels, the frame's rate) and the converter's (planar float, one channel, 8 kHz).
#include <cstddef>
#include <cstdint>
#include <iterator>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include "media/sound/SoundConverter.h"

namespace {

constexpr AVSampleFormat kFormats[] = {AV_SAMPLE_FMT_U8,   AV_SAMPLE_FMT_S16,  AV_SAMPLE_FMT_S32,
                                       AV_SAMPLE_FMT_FLT,  AV_SAMPLE_FMT_DBL,  AV_SAMPLE_FMT_U8P,
                                       AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_FLTP,
                                       AV_SAMPLE_FMT_DBLP, AV_SAMPLE_FMT_S64,  AV_SAMPLE_FMT_S64P};
constexpr int kRates[] = {8000,  11025, 16000, 22050, 24000, 32000, 44100, 48000,
                          96000, 7350,  12000, 64000, 88200, 1000,  6000,  192000};
constexpr size_t kFrameHeader = 4;

// A frame from 4 bytes (channels and order; format; rate; length) and the samples that follow,
// repeated to fill it; false when the data has ended.
bool NextFrame(const uint8_t*& data, size_t& size, AVFrame* frame)
{
    if (size < kFrameHeader)
        return false;
    const int channels = (data[0] & 7) + 1;
    if ((data[0] & 8) != 0) {
        av_channel_layout_default(&frame->ch_layout, channels);
    } else {
        frame->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
        frame->ch_layout.nb_channels = channels;
    }
    frame->format = kFormats[data[1] % std::size(kFormats)];
    frame->sample_rate = kRates[data[2] % std::size(kRates)];
    frame->nb_samples = data[3] + 1;
    data += kFrameHeader;
    size -= kFrameHeader;
    if (av_frame_get_buffer(frame, 0) < 0)
        return false;
    const int planes =
        av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) != 0 ? channels : 1;
    const size_t bytes = static_cast<size_t>(frame->linesize[0]);
    for (int p = 0; p < planes; ++p) {
        for (size_t at = 0; at < bytes; ++at)
            frame->extended_data[p][at] = size > 0 ? data[at % size] : 0;
    }
    // The next frame's header comes after this frame's own bytes, up to its plane's length.
    const size_t used = bytes < size ? bytes : size;
    data += used;
    size -= used;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    media::SoundConverter player(media::SoundConverter::Output{2, AV_SAMPLE_FMT_S16, 0});
    media::SoundConverter converter(media::SoundConverter::Output{1, AV_SAMPLE_FMT_FLTP, 8000});
    const media::SoundConverter::Take take = [](const media::SoundConverter::Piece& piece) {
        return piece.planes != nullptr && piece.samples > 0 && piece.channels > 0;
    };
    AVFrame* frame = av_frame_alloc();
    for (int count = 0; frame != nullptr && count < 64 && NextFrame(data, size, frame); ++count) {
        player.Convert(*frame, take);
        converter.Convert(*frame, take);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
    return 0;
}
