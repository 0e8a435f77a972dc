/*
 * Mixes the queues of the ports that have sound on into one stream. Push runs on the caller's
 * thread: it resamples a block to 48 kHz stereo and appends it to the port's queue. The output's
 * thread takes from the queues through MixInto, and both sides meet under m_mutex. Drop, Resample
 * and StartOutput are called with that mutex held and must not lock it again. The output opens
 * when a port turns its sound on and stays open when ports turn theirs off.
 */
#include "sound/SoundMixer.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "sound/DeviceSoundSink.h"
#include "sound/SoundOutput.h"

namespace kinetra {
namespace {

// Sound queued beyond this is dropped, oldest first: a port that decodes ahead of the output
// must not grow its queue for ever.
constexpr size_t kMaxQueuedSamples = size_t{SoundMixer::kRate} * SoundMixer::kChannels;

}  // namespace

SoundMixer& SoundMixer::Instance()
{
    // Never destroyed: play threads may still push while the process exits.
    static SoundMixer* mixer = new SoundMixer;
    return *mixer;
}

void SoundMixer::Enable(int32_t port, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Channel& channel = m_channels[port];
    channel.enabled = on;
    if (!on) {
        // Only the queue goes: volume, amplification and the resampler stay for the next time the
        // sound is turned on.
        channel.samples.clear();
    } else if (!m_output) {
        StartOutput();
    }
}

void SoundMixer::SetVolume(int32_t port, uint16_t volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels[port].volume = volume;
}

void SoundMixer::SetAmplification(int32_t port, int percent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels[port].amplification = std::clamp(percent, 0, 100);
}

void SoundMixer::Push(int32_t port, const AudioBlock& block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Channel& channel = m_channels[port];
    // Without a device nothing would take from the queue, so the block is not even resampled.
    if (channel.enabled && m_output && m_output->HasDevice()) {
        Resample(channel, block);
    }
}

void SoundMixer::Reset(int32_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Channel holds the resampler as a plain pointer: assigning a fresh Channel without freeing it
    // first would leak it.
    Drop(m_channels[port]);
    m_channels[port] = Channel();
}

void SoundMixer::Flush(int32_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The resampler goes too, since it can hold back samples from before the seek; the next Push
    // makes a new one.
    Drop(m_channels[port]);
    // The output holds a share of a second of the mix ahead of what is heard: the port's part
    // of it cannot be told from the others', and the whole of it goes.
    if (m_output && m_channels[port].enabled) {
        m_output->Cut();
    }
}

void SoundMixer::SetSinkMaker(SoundSink::Maker makeSink)
{
    // Declared outside the locked block so that the old output is destroyed after the unlock;
    // inside it, the join could wait for ever on a thread stuck in MixInto.
    std::unique_ptr<SoundOutput> closed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sinkMaker = std::move(makeSink);
        closed = std::move(m_output);
        // With a port already sounding the new output opens at once, as no further Enable may come
        // to open it.
        if (std::any_of(m_channels.begin(), m_channels.end(),
                        [](const Channel& channel) { return channel.enabled; })) {
            StartOutput();
        }
    }
    // Its thread mixes under the lock: it is joined after it.
}

void SoundMixer::Drop(Channel& channel)
{
    swr_free(&channel.resampler);
    channel.samples.clear();
}

void SoundMixer::Resample(Channel& channel, const AudioBlock& block)
{
    if (block.channels <= 0 || block.sampleRate <= 0 || block.samples.empty()) {
        return;
    }
    if (channel.resampler == nullptr || channel.inRate != block.sampleRate ||
        channel.inChannels != block.channels) {
        swr_free(&channel.resampler);
        AVChannelLayout in;
        AVChannelLayout out;
        av_channel_layout_default(&in, block.channels);
        av_channel_layout_default(&out, kChannels);
        if (swr_alloc_set_opts2(&channel.resampler, &out, AV_SAMPLE_FMT_S16, kRate, &in,
                                AV_SAMPLE_FMT_S16, block.sampleRate, 0, nullptr) < 0 ||
            swr_init(channel.resampler) < 0) {
            // swr_free nulls the pointer, so the next block tries again; this one is dropped.
            swr_free(&channel.resampler);
            return;
        }
        channel.inRate = block.sampleRate;
        channel.inChannels = block.channels;
    }
    const int inFrames = static_cast<int>(block.samples.size()) / block.channels;
    // An upper bound that also counts what the resampler still holds: 1024 frames at 8 kHz become
    // about 6144 at 48 kHz.
    const int capacity = swr_get_out_samples(channel.resampler, inFrames);
    if (capacity <= 0) {
        return;
    }
    std::vector<int16_t> converted(static_cast<size_t>(capacity) * kChannels);
    auto* outData = reinterpret_cast<uint8_t*>(converted.data());
    const auto* inData = reinterpret_cast<const uint8_t*>(block.samples.data());
    const int frames = swr_convert(channel.resampler, &outData, capacity, &inData, inFrames);
    if (frames <= 0) {
        return;
    }
    channel.samples.insert(channel.samples.end(), converted.begin(),
                           converted.begin() + static_cast<std::ptrdiff_t>(frames) * kChannels);
    // The bound is 48000 * 2 = 96000 samples, one second. Both sizes are even, so the cut falls
    // between frames and left and right do not swap.
    if (channel.samples.size() > kMaxQueuedSamples) {
        channel.samples.erase(
            channel.samples.begin(),
            channel.samples.begin() +
                static_cast<std::ptrdiff_t>(channel.samples.size() - kMaxQueuedSamples));
    }
}

void SoundMixer::MixInto(int16_t* out, int frames)
{
    const size_t count = static_cast<size_t>(frames) * kChannels;
    // Sums are 32 bits wide, so loud ports can add up past the 16-bit range before the clamp;
    // places no port fills stay zero, which is silence.
    std::vector<int32_t> sum(count, 0);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Channel& channel : m_channels) {
            if (!channel.enabled || channel.samples.empty()) {
                continue;
            }
            // 65535 is full volume; amplification adds up to as much again.
            const double gain = channel.volume / 65535.0 * (1.0 + channel.amplification / 100.0);
            // At volume 65535 and amplification 50 the gain is 1.5, and a sample of 20000 adds
            // 30000. A short queue fills just the start of the buffer.
            const size_t take = std::min(count, channel.samples.size());
            for (size_t i = 0; i < take; ++i) {
                sum[i] += static_cast<int32_t>(channel.samples[i] * gain);
            }
            channel.samples.erase(channel.samples.begin(),
                                  channel.samples.begin() + static_cast<std::ptrdiff_t>(take));
        }
    }
    for (size_t i = 0; i < count; ++i) {
        // Two ports adding 30000 each give 60000, which is held at 32767; a plain cast would wrap
        // to a negative value.
        out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
    }
}

void SoundMixer::StartOutput()
{
    // The default device is looked for here, on the calling thread; when there is none the maker
    // is empty and the output exists with HasDevice false.
    m_output = std::make_unique<SoundOutput>(
        *this, m_sinkMaker ? m_sinkMaker : DeviceSoundSink::DefaultDevice());
}

}  // namespace kinetra
