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
    if (track.seen && track.ssrc == rtp.ssrc)
        return {};
    track.seen = true;
    track.ssrc = rtp.ssrc;
    // The tracks' RTP times wrap at different instants of the line (13 hours apart at 90 kHz):
    // of the instants this time may name, the one nearest the other track's.
    const double period = 4294967296.0 / track.rate;
    track.seconds = rtp.timestamp / static_cast<double>(track.rate);
    const Track& other = m_tracks[audio ? 0 : 1];
    if (other.seen)
        track.seconds += std::round((other.seconds - track.seconds) / period) * period;
    const auto ntp = static_cast<uint64_t>(std::llround(track.seconds * 4294967296.0));
    return media::WriteSenderReport({rtp.ssrc, ntp, rtp.timestamp});
}

}  // namespace pelliton
