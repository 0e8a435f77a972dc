// Decodes the source's audio, resamples it to the target rate in one channel and encodes it in the
// target codec, in the encoder's frame size (40 ms frames for sample codecs). Output packets carry
// 90 kHz time stamps counted from the first sample. One owner thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "codec/EncodeFrame.h"
#include "codec/SoundTimeLine.h"
#include "media/sound/SoundConverter.h"

struct AVAudioFifo;

namespace trevox {

class AudioTranscoder {
public:
    struct Target {
        AVCodecID codec = AV_CODEC_ID_AAC;
        int sampleRate = 0;  // 0: the source's, or the nearest the codec takes
        int bitRate = 0;     // bit/s; 0: the codec's usual
        bool globalHeader = true;
    };
    using Emit = EmitPacket;

    static std::unique_ptr<AudioTranscoder> Open(const AVCodecParameters* source,
                                                 AVRational timeBase, const Target& target);
    ~AudioTranscoder();
    AudioTranscoder(const AudioTranscoder&) = delete;
    AudioTranscoder& operator=(const AudioTranscoder&) = delete;

    const AVCodecParameters* Output() const { return m_output; }
    bool Feed(const AVPacket* packet, const Emit& emit);
    // Source packets the decoder refused as damaged.
    int64_t RefusedPackets() const { return m_refused; }
    // When the first decoded sample is heard in the source's clock, 90 kHz (samples the source
    // marks to skip, such as an encoder's priming, are not counted); AV_NOPTS_VALUE until one has
    // been decoded.
    int64_t FirstPresented() const { return m_firstPresented; }
    // The output counts from `origin` (90 kHz, the source's clock): decoded samples before it
    // are cut off, to the sample, and with `silenceBefore` (a container that starts every sound
    // track at its own start) the time from it to a later first sample is filled with silence.
    // Called before the first sample is fed.
    void StartFrom(int64_t origin, bool silenceBefore)
    {
        m_start = origin;
        m_silenceBefore = silenceBefore;
    }

    // The rate the codec is run at for a wanted rate (0: the source's `sourceRate`).
    static int RateFor(const AVCodec* codec, AVCodecID id, int wanted, int sourceRate);

private:
    AudioTranscoder() = default;
    bool EncodeFrames(bool drain, const Emit& emit);
    bool NoteFirstSample(const AVFrame* frame);
    bool QueueSilence(int64_t duration90k);
    // Fills a gap before `frame` with silence or cuts what of it overlaps the sound before.
    bool KeepTimeLine(const AVFrame* frame);
    bool QueuePiece(const media::SoundConverter::Piece& piece);
    bool Encode(AVFrame* frame, const Emit& emit);

    AVCodecContext* m_decoder = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVCodecParameters* m_output = nullptr;
    std::unique_ptr<media::SoundConverter> m_converter;  // into the encoder's shape
    AVAudioFifo* m_fifo = nullptr;
    AVFrame* m_decodedFrame = nullptr;
    AVPacket* m_packet = nullptr;
    int m_frameSize = 0;
    int64_t m_samplesOut = 0;
    AVRational m_sourceTimeBase{1, 90000};
    int64_t m_firstPresented = AV_NOPTS_VALUE;
    int64_t m_start = AV_NOPTS_VALUE;
    bool m_silenceBefore = false;
    int64_t m_refused = 0;
    int64_t m_cutSamples = 0;  // at the encoder's rate, still to drop
    SoundTimeLine m_timeLine;  // where the decoded sound plays against its stamps
};

}  // namespace trevox
