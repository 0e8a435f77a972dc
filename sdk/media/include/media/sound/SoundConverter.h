// Converts decoded sound frames into one output shape (sample format, rate, at most so many
// channels) with libswresample, for the players' and the converter's decoders. One owner thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

struct AVFrame;
struct SwrContext;

namespace media {

class SoundConverter {
public:
    struct Output {
        int mostChannels = 2;  // the frame's channels up to this many; more are mixed down
        AVSampleFormat format = AV_SAMPLE_FMT_S16;
        int sampleRate = 0;  // 0: each frame's own
    };
    // Converted sound, valid while the call that hands it over runs: one plane per channel for a
    // planar format, else one.
    struct Piece {
        uint8_t** planes = nullptr;
        int samples = 0;
        int channels = 0;
        int sampleRate = 0;
    };
    using Take = std::function<bool(const Piece&)>;

    explicit SoundConverter(const Output& output);
    ~SoundConverter();
    SoundConverter(const SoundConverter&) = delete;
    SoundConverter& operator=(const SoundConverter&) = delete;

    // Converts one frame and hands the sound to `take`. The conversion is built for the layout,
    // format and rate of the frame in hand and built again when a frame differs from the one
    // before: a decoder hands out frames of another shape whenever its source changes (a camera
    // that switches from stereo to mono, two recordings joined end to end, one damaged header),
    // and a conversion built for more channels than a frame holds would read past its planes.
    // What the previous conversion still held is handed over first. False for a frame without
    // samples or channels, a shape the library cannot convert, or when `take` refuses.
    bool Convert(const AVFrame& frame, const Take& take);

private:
    bool Matches(const AVFrame& frame) const;
    bool Build(const AVFrame& frame);
    // Runs the conversion over `count` samples of `in` (null drains what it holds).
    bool Run(const uint8_t* const* in, int count, const Take& take);

    Output m_output;
    SwrContext* m_context = nullptr;
    AVChannelLayout m_inLayout{};
    int m_inFormat = AV_SAMPLE_FMT_NONE;
    int m_inRate = 0;
    int m_outChannels = 0;
    int m_outRate = 0;
    std::vector<uint8_t> m_storage;
    std::vector<uint8_t*> m_planes;
};

}  // namespace media
