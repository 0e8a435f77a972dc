#include "proto/OneOriginReports.h"

#include <cmath>

#include "media/rtp/RtcpSenderReport.h"
#include "media/rtp/RtpCodecFactory.h"
#include "media/rtp/RtpPacket.h"

namespace pelliton {

OneOriginReports::OneOriginReports(const MediaHeader& header)
    : m_audioPayloadType(media::RtpAudioPayloadType(header.audioCodec))
{
    const uint32_t audioRate = media::RtpClockRate(header.audioCodec, header.audioSampleRate);
    m_tracks[1].rate = audioRate != 0 ? audioRate : 90000;
}

std::vector<uint8_t> OneOriginReports::Before(const uint8_t* packet, std::size_t size)
{
    media::RtpPacket rtp;
    if (!media::ParseRtpPacket(packet, size, rtp))
        return {};
    const bool audio = rtp.payloadType == m_audioPayloadType;
    Track& track = m_tracks[audio ? 1 : 0];
    const Track& other = m_tracks[audio ? 0 : 1];
    if (track.seen) {
        // The line goes on across sources: read next to the track's latest time.
        track.ticks += static_cast<int32_t>(rtp.timestamp - track.lastTimestamp);
    } else {
        track.ticks = rtp.timestamp;
        // A track that first comes after a wrap of its time: of the instants this time may name,
        // the one nearest the other track's.
        if (other.seen) {
            const double apart = static_cast<double>(other.ticks) / other.rate -
                                 static_cast<double>(track.ticks) / track.rate;
            track.ticks += std::llround(apart * track.rate / 4294967296.0) * int64_t{4294967296};
        }
    }
    track.lastTimestamp = rtp.timestamp;
    if (track.seen && track.ssrc == rtp.ssrc)
        return {};
    track.seen = true;
    track.ssrc = rtp.ssrc;
    const auto ntp = static_cast<uint64_t>(
        std::llround(static_cast<double>(track.ticks) / track.rate * 4294967296.0));
    return media::WriteSenderReport({rtp.ssrc, ntp, rtp.timestamp});
}

}  // namespace pelliton
