/*
 * Converts decoded audio frames to one output sample format through libswresample, handing the
 * result to a callback. The resampler is built from the first frame and kept while format, rate
 * and channel layout stay the same. When they change, Convert drains the old resampler before
 * building the next, then runs the frame through it.
 */
#include "media/sound/SoundConverter.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace media {

SoundConverter::SoundConverter(const Output& output) : m_output(output) {}

SoundConverter::~SoundConverter()
{
    swr_free(&m_context);
    av_channel_layout_uninit(&m_inLayout);
}

bool SoundConverter::Matches(const AVFrame& frame) const
{
    return m_context != nullptr && frame.format == m_inFormat && frame.sample_rate == m_inRate &&
           av_channel_layout_compare(&frame.ch_layout, &m_inLayout) == 0;
}

bool SoundConverter::Build(const AVFrame& frame)
{
    swr_free(&m_context);
    av_channel_layout_uninit(&m_inLayout);
    m_inFormat = AV_SAMPLE_FMT_NONE;
    if (av_channel_layout_copy(&m_inLayout, &frame.ch_layout) < 0) {
        return false;
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout,
                              std::min(frame.ch_layout.nb_channels, m_output.mostChannels));
    // Without a configured rate the output follows the input's, so a rebuild may change it.
    const int outRate = m_output.sampleRate > 0 ? m_output.sampleRate : frame.sample_rate;
    const bool built = swr_alloc_set_opts2(&m_context, &outLayout, m_output.format, outRate,
                                           &m_inLayout, static_cast<AVSampleFormat>(frame.format),
                                           frame.sample_rate, 0, nullptr) >= 0 &&
                       swr_init(m_context) >= 0;
    // Read before the uninit below, which clears the layout.
    m_outChannels = outLayout.nb_channels;
    av_channel_layout_uninit(&outLayout);
    if (!built) {
        // A null context makes Matches fail, so the next frame tries to build again.
        swr_free(&m_context);
        return false;
    }
    m_inFormat = frame.format;
    m_inRate = frame.sample_rate;
    m_outRate = outRate;
    return true;
}

bool SoundConverter::Convert(const AVFrame& frame, const Take& take)
{
    if (frame.nb_samples <= 0 || frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0 ||
        frame.extended_data == nullptr) {
        return false;
    }
    if (!Matches(frame)) {
        // Null input flushes the samples still held back. This must precede Build, which frees
        // them and replaces the rate and channel count they are reported with.
        if (m_context != nullptr && !Run(nullptr, 0, take)) {
            return false;
        }
        if (!Build(frame)) {
            return false;
        }
    }
    return Run(frame.extended_data, frame.nb_samples, take);
}

bool SoundConverter::Run(const uint8_t* const* in, int count, const Take& take)
{
    // An upper bound that counts samples buffered from earlier calls; zero means nothing can come
    // out, which is no failure.
    const int room = swr_get_out_samples(m_context, count);
    if (room <= 0) {
        return room == 0;
    }
    // Planar formats need one pointer per channel, packed ones a single pointer to interleaved
    // samples.
    const int planeCount = av_sample_fmt_is_planar(m_output.format) != 0 ? m_outChannels : 1;
    int lineSize = 0;
    const int bytes =
        av_samples_get_buffer_size(&lineSize, m_outChannels, room, m_output.format, 1);
    if (bytes < 0) {
        return false;
    }
    m_storage.resize(static_cast<size_t>(bytes));
    m_planes.assign(static_cast<size_t>(planeCount), nullptr);
    if (av_samples_fill_arrays(m_planes.data(), &lineSize, m_storage.data(), m_outChannels, room,
                               m_output.format, 1) < 0) {
        return false;
    }
    const int converted =
        swr_convert(m_context, m_planes.data(), room, const_cast<const uint8_t**>(in), count);
    if (converted < 0) {
        return false;
    }
    // The piece points into m_storage, which the next Run overwrites, so `take` must use or copy
    // it before returning. Its false result fails the conversion.
    return converted == 0 || take(Piece{m_planes.data(), converted, m_outChannels, m_outRate});
}

}  // namespace media
