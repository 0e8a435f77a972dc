// libavcodec audio decoding to interleaved signed 16-bit samples (at most two channels, the
// medium's own rate) for the decode callback and the sound mixer. One per play thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/sound/SoundConverter.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace kinetra {

struct AudioBlock {
    int channels = 0;
    int sampleRate = 0;
    int64_t stampMs = 0;
    std::vector<int16_t> samples;  // interleaved
};

class AudioDecoder {
public:
    static std::unique_ptr<AudioDecoder> Open(const AVStream* stream);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Decodes one packet; the blocks it yields are appended to `out`. Broken packets are skipped.
    void Decode(const AVPacket* packet, int64_t startPts, std::vector<AudioBlock>& out);
    void Flush();

private:
    AudioDecoder();

    AVCodecContext* m_context = nullptr;
    media::SoundConverter m_converter;
    AVFrame* m_frame = nullptr;
};

}  // namespace kinetra
