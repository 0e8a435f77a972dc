#include "proto/OneOriginReports.h"

#include <cmath>
#include <optional>

#include "media/rtp/RtcpSenderReport.h"
#include "media/rtp/RtpCodecFactory.h"
#include "media/rtp/RtpPacket.h"
#include "proto/RtcpSenderClock.h"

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
        // A track that first comes after wraps of its time or of the other's (each wraps at its
        // own rate): it stands as far from the instant the other's latest time names, read with
        // both tracks' wraps, as its stamp does, on the other's count.
        const std::optional<uint32_t> instant =
            other.seen ? RtcpSenderClock::NearestInstant(other.lastTimestamp, other.rate,
                                                         track.rate, rtp.timestamp)
                       : std::nullopt;
        if (instant)
            track.ticks = other.ticks * track.rate / other.rate +
                          static_cast<int32_t>(rtp.timestamp - *instant);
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
