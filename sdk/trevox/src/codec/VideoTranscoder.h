// Decodes the source's video, scales it to the target size (when it differs) and encodes it as
// H.264 (libx264) or MJPEG on the ticks of the target frame rate: each picture at the tick of its
// time, dropped when an earlier one took that tick, and repeated over the ticks up to the next
// only where the rate must be held. Output packets carry 90 kHz time stamps counted from the
// first picture. One owner thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "codec/EncodeFrame.h"

struct SwsContext;

namespace trevox {

class VideoTranscoder {
public:
    struct Target {
        AVCodecID codec = AV_CODEC_ID_H264;
        int width = 0;  // 0: the source's; odd sizes become even
        int height = 0;
        int bitRateKbps = 0;  // 0: constant quality
        AVRational frameRate{25, 1};
        bool holdRate = false;      // a rate the user chose: no tick is left without a picture
        bool globalHeader = false;  // parameter sets in the extradata, not before key frames
    };
    using Emit = EmitPacket;

    // Null when the source cannot be decoded or the encoder cannot be opened.
    static std::unique_ptr<VideoTranscoder> Open(const AVCodecParameters* source,
                                                 AVRational timeBase, const Target& target);
    ~VideoTranscoder();
    VideoTranscoder(const VideoTranscoder&) = delete;
    VideoTranscoder& operator=(const VideoTranscoder&) = delete;

    const AVCodecParameters* Output() const { return m_output; }
    // Feeds one source packet, or null to drain; false when encoding or `emit` failed.
    bool Feed(const AVPacket* packet, const Emit& emit);
    int64_t DecodedFrames() const { return m_decoded; }
    // Source packets the decoder refused as damaged.
    int64_t RefusedPackets() const { return m_refused; }
    // When the first output picture is presented in the source's clock, 90 kHz; AV_NOPTS_VALUE
    // until a picture has been decoded.
    int64_t FirstPresented() const { return m_firstPresented; }

private:
    VideoTranscoder() = default;
    bool Encode(AVFrame* frame, const Emit& emit);
    bool Convert(const AVFrame* frame);
    AVFrame* Prepared(AVFrame* frame);

    AVCodecContext* m_decoder = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVCodecParameters* m_output = nullptr;
    SwsContext* m_scaler = nullptr;
    AVFrame* m_decodedFrame = nullptr;
    AVFrame* m_scaled = nullptr;
    AVPacket* m_packet = nullptr;
    AVRational m_sourceTimeBase{1, 90000};
    double m_fps = 25.0;
    bool m_holdRate = false;
    double m_origin = -1.0;  // seconds of the first picture
    int64_t m_firstPresented = AV_NOPTS_VALUE;
    int64_t m_nextIndex = 0;
    int64_t m_decoded = 0;
    int64_t m_refused = 0;
};

}  // namespace trevox
