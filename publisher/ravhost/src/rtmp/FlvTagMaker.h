// Turns the RTP packets of one publish (H.264 video, G.711 or AAC audio, as the media header
// says) into the bodies of FLV video and audio tags: AVC sequence headers whenever the parameter
// sets change, AVC frames with length-prefixed NAL units, G.711 samples, AAC sequence header and
// raw frames: AAC comes raw from the RTP packer, the sequence header says what the configuration
// handed over says (else the media header's rate and channels), with the channels the frames hold.
// Audio packets carry the header's audio payload type (0 mu-law, 8 A-law, 97 others), all other
// packets are video. One owner thread per instance; no socket, no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "media/MediaHeader.h"
#include "media/rtp/RtpUnpacker.h"
#include "rtmp/DecodingClock.h"
#include "rtmp/RtmpMessage.h"

namespace ravhost {

struct FlvTag {
    uint8_t type = RTMP_VIDEO;  // RTMP_VIDEO or RTMP_AUDIO
    uint32_t timestamp = 0;     // milliseconds, decoding time
    bool keyFrame = false;
    bool sequenceHeader = false;
    std::vector<uint8_t> body;
};

class FlvTagMaker {
public:
    // False when the header's codecs cannot travel in FLV: video must be H.264; audio G.711,
    // AAC or none.
    static bool Supports(const MediaHeader& header);

    explicit FlvTagMaker(const MediaHeader& header);

    // One RTP packet in; the tags it completes are appended to `out`. False for bytes that are not
    // an RTP packet.
    bool Feed(const uint8_t* packet, std::size_t size, std::vector<FlvTag>& out);
    // AAC: the stream's AudioSpecificConfig, as the RTP packer's headers agreed on it or a session
    // description announced it (empty: unknown); it goes in a sequence header, with the channels
    // of the frame it comes before, before the first frame and whenever what it says changes.
    void SetAudioConfig(std::vector<uint8_t> config);
    // Lets the frames held for their decoding times go (end of stream).
    void Flush(std::vector<FlvTag>& out);

private:
    struct Clock {
        bool started = false;
        uint32_t last = 0;
        uint32_t first = 0;
        int64_t extended = 0;  // the RTP time with its wraps counted, from the first packet
        int64_t Advance(uint32_t timestamp);
        // The unit's RTP time in ms, from the clock's origin (as the sender stamps it).
        int64_t SenderMs(uint32_t clockRate) const
        {
            return (static_cast<int64_t>(first) + extended) * 1000 / clockRate;
        }
    };

    // A kind's time (ms from its own first unit) on the tags' common time line. The kind that
    // comes second is placed by the sender's stamps against the other kind's latest unit; stamps
    // that lie far apart (clocks of unrelated origins, a wrapped clock) place it where the stream
    // has got to.
    int64_t Aligned(std::optional<int64_t>& shift, int64_t ms, int64_t senderMs);

    void Video(media::AccessUnit& unit, std::vector<FlvTag>& out);
    void EmitVideo(std::vector<DecodingClock::Frame>& timed, std::vector<FlvTag>& out);
    void Audio(media::AccessUnit& unit, std::vector<FlvTag>& out);
    // The raw AAC frame of the unit, after the sequence header when this is the stream's first
    // frame; false when the stream's configuration cannot be told.
    bool RawAac(const media::AccessUnit& unit, uint32_t timestamp, std::vector<uint8_t>& body,
                std::vector<FlvTag>& out);

    MediaHeader m_header;
    uint8_t m_audioPayloadType;
    uint32_t m_audioClock;
    std::unique_ptr<media::RtpUnpacker> m_video;
    std::unique_ptr<media::RtpUnpacker> m_audio;
    Clock m_videoClock;
    Clock m_audioTime;
    std::vector<uint8_t> m_sps;
    std::vector<uint8_t> m_pps;
    DecodingClock m_decodingClock;
    uint32_t m_lastVideoTime = 0;
    std::optional<int64_t> m_videoShift;
    std::optional<int64_t> m_audioShift;
    int64_t m_latestMs = 0;
    int64_t m_latestSenderMs = 0;  // the sender's stamp of the unit at m_latestMs
    bool m_placedAny = false;
    std::vector<uint8_t> m_aacConfig;
    std::vector<uint8_t> m_sentAacConfig;  // what the latest sequence header said
};

}  // namespace ravhost
