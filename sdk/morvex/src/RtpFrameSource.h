// RTP input: one whole packet per push, without a session description. Packets of the audio
// payload type of the header's audio codec (0 PCMU, 8 PCMA, 14 MPEG audio, 97 others) are audio,
// all others video; parameter sets travel in band. RTCP sender reports pushed among the packets
// (matched to a track by its SSRC) line the tracks up; until they come the tracks are lined up by
// when their first packets arrived. Runs on the caller's thread.
#pragma once

#include <memory>
#include <vector>

#include "MediaFrame.h"
#include "RtpTimeLine.h"
#include "media/MediaHeader.h"
#include "media/nal/PictureClock.h"
#include "media/rtp/RtcpSenderReport.h"
#include "media/rtp/RtpUnpacker.h"

namespace morvex {

class RtpFrameSource : public FrameSource {
public:
    // Null when the header's video codec has no unpacker. `live`: a camera's stream, whose frames
    // are bounded by their arrival.
    static std::unique_ptr<RtpFrameSource> Create(const MediaHeader& header, FrameSink& sink,
                                                  bool live);

    int32_t Push(const uint8_t* data, std::size_t size) override;
    void Finish() override;
    void Close() override;

private:
    struct Track {
        std::unique_ptr<media::RtpUnpacker> unpacker;
        uint32_t clock = 90000;
        bool started = false;
        uint32_t ssrc = 0;
        uint32_t lastTimestamp = 0;
        int64_t extended = 0;  // the RTP time with its wraps counted
    };
    // Reports kept for a source whose first packet has not come yet: one a track.
    static constexpr std::size_t kWaitingReports = 2;

    RtpFrameSource(const MediaHeader& header, FrameSink& sink, bool live);
    void TakeReport(const media::SenderReport& report);
    void Drain(Track& track, bool video);
    static RtpTimeLine::Track Kind(bool video)
    {
        return video ? RtpTimeLine::kVideo : RtpTimeLine::kAudio;
    }

    MediaHeader m_header;
    FrameSink& m_sink;
    Track m_video;
    Track m_audio;
    uint8_t m_audioPayloadType;
    bool m_closed = false;
    RtpTimeLine m_line;
    std::vector<media::SenderReport> m_waitingReports;
    // RTP carries presentation times only: the pictures' decode times come from their order.
    media::PictureClock m_clock;
};

}  // namespace morvex
