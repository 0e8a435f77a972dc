// RTP input: one whole packet per push, without a session description. Packets of the audio
// payload type of the header's audio codec (0 PCMU, 8 PCMA, 14 MPEG audio, 97 others) are audio,
// all others video; parameter sets travel in band. Runs on the caller's thread.
#pragma once

#include <memory>

#include "MediaFrame.h"
#include "media/MediaHeader.h"
#include "media/nal/PictureClock.h"
#include "media/rtp/RtpUnpacker.h"

namespace morvex {

class RtpFrameSource : public FrameSource {
public:
    // Null when the header's video codec has no unpacker.
    static std::unique_ptr<RtpFrameSource> Create(const MediaHeader& header, FrameSink& sink);

    int32_t Push(const uint8_t* data, std::size_t size) override;
    void Finish() override;
    void Close() override;

private:
    struct Track {
        std::unique_ptr<media::RtpUnpacker> unpacker;
        uint32_t clock = 90000;
        bool started = false;
        uint32_t lastTimestamp = 0;
        int64_t extended = 0;  // the RTP time with its wraps counted
    };

    RtpFrameSource(const MediaHeader& header, FrameSink& sink);
    void Drain(Track& track, bool video);

    MediaHeader m_header;
    FrameSink& m_sink;
    Track m_video;
    Track m_audio;
    uint8_t m_audioPayloadType;
    bool m_closed = false;
    // RTP carries presentation times only: the pictures' decode times come from their order.
    media::PictureClock m_clock;
};

}  // namespace morvex
