// RTP output: the packers of sdk/media cut each frame into packets of at most the configured
// size; before the first video packet and whenever the parameter sets or the sound's
// configuration (AAC: once its frames' headers agree on it) change, a parameter packet (payload
// types, SPS, PPS, sound configuration) goes out, since RTP input and output carry no session
// description. Sound frames an AAC packer held until their headers agreed go out each at its own
// time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "MediaFrame.h"
#include "PacketOutput.h"
#include "media/MediaHeader.h"
#include "media/rtp/RtpPacker.h"

namespace morvex {

class RtpFrameSink : public FrameSink {
public:
    static constexpr uint8_t kVideoPayloadType = 96;
    static constexpr uint32_t kG7221DefaultBitRate = 32000;

    // Null when the header names a video codec without a packer, audio that its packer cannot
    // carry as described (G.722.1 at a bit rate other than 24000 or 32000), or the size leaves
    // no payload.
    static std::unique_ptr<RtpFrameSink> Create(const MediaHeader& header, int packetSize,
                                                bool aacWithAdts, PacketOutput& output);

    void Put(const MediaFrame& frame) override;

private:
    RtpFrameSink(const MediaHeader& header, PacketOutput& output);
    void SendParametersWhenChanged(int64_t time90k);
    void SendPackets(media::RtpPacker& packer, const MediaFrame& frame);
    // When a frame is decoded and when it is shown (90 kHz).
    struct FrameTimes {
        int64_t decoded;
        int64_t shown;
    };
    // The times of the sound frame fed with this RTP time stamp; `fallback` when none.
    FrameTimes SoundTimes(uint32_t rtpTime, FrameTimes fallback) const;

    MediaHeader m_header;
    PacketOutput& m_output;
    std::unique_ptr<media::RtpPacker> m_video;
    std::unique_ptr<media::RtpPacker> m_audio;
    media::ParameterSets m_sentSets;
    std::vector<uint8_t> m_sentAudioConfig;
    std::deque<std::pair<uint32_t, FrameTimes>> m_soundTimes;  // by RTP time
};

}  // namespace morvex
