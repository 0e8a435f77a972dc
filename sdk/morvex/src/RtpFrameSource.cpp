/*
 * Turns pushed RTP and RTCP packets into timed media frames for a FrameSink. Push sends sender
 * reports to TakeReport and other packets to the unpacker of their track, after extending the
 * 32-bit RTP time to 64 bits. Drain then pulls finished units, has m_line place them on the common
 * 90 kHz line, and lets m_clock derive the pictures' decoding times. Finish must follow the last
 * push, to bring out the units still held by the unpackers.
 */
#include "RtpFrameSource.h"

#include <algorithm>

#include "ArrivalBound.h"
#include "KeyFrame.h"
#include "Morvex.h"
#include "media/rtp/RtpCodecFactory.h"
#include "media/rtp/RtpPacket.h"

namespace morvex {

RtpFrameSource::RtpFrameSource(const MediaHeader& header, FrameSink& sink, bool live)
    : m_header(header),
      m_sink(sink),
      m_audioPayloadType(media::RtpAudioPayloadType(header.audioCodec)),
      m_line(live),
      m_clock(header.videoCodec == VIDEO_H265 ? media::NalCodec::H265 : media::NalCodec::H264)
{
}

std::unique_ptr<RtpFrameSource> RtpFrameSource::Create(const MediaHeader& header, FrameSink& sink,
                                                       bool live)
{
    std::unique_ptr<RtpFrameSource> source(new RtpFrameSource(header, sink, live));
    source->m_video.unpacker = media::CreateRtpUnpacker(media::RtpEncodingName(header.videoCodec));
    // Video is required, but a missing audio unpacker is accepted: Push then drops the audio
    // packets and still returns MORVEX_OK.
    if (source->m_video.unpacker == nullptr)
        return nullptr;
    source->m_audio.unpacker = media::CreateRtpUnpacker(media::RtpEncodingName(header.audioCodec),
                                                        {}, header.audioBitRate);
    source->m_audio.clock = media::RtpClockRate(header.audioCodec, header.audioSampleRate);
    return source;
}

int32_t RtpFrameSource::Push(const uint8_t* data, std::size_t size)
{
    if (m_closed)
        return MORVEX_E_STATE;
    media::SenderReport report;
    // Reports are tried first, so that an RTCP packet is not taken for media.
    if (media::ReadSenderReport(data, size, report)) {
        TakeReport(report);
        return MORVEX_OK;
    }
    media::RtpPacket packet;
    if (!media::ParseRtpPacket(data, size, packet))
        return MORVEX_E_FORMAT;
    const bool video = packet.payloadType != m_audioPayloadType;
    Track& track = video ? m_video : m_audio;
    if (track.unpacker == nullptr)
        return MORVEX_OK;
    if (!track.started) {
        // The track must be marked started, with its SSRC set and its line begun, before a waiting
        // report is handed over: TakeReport passes over tracks not started, and the time line
        // ignores a report for a line not begun.
        track.started = true;
        track.ssrc = packet.ssrc;
        track.extended = packet.timestamp;
        track.lastTimestamp = packet.timestamp;
        m_line.Begin(Kind(video), track.extended, track.clock, ArrivalMicroseconds());
        // A report that came ahead of its track's first packet.
        const auto waiting =
            std::find_if(m_waitingReports.begin(), m_waitingReports.end(),
                         [&](const media::SenderReport& r) { return r.ssrc == packet.ssrc; });
        if (waiting != m_waitingReports.end())
            TakeReport(*waiting);
    } else {
        // The signed difference counts wraps: from 0xFFFFFF00 to 0x00000100 is +512, not a leap
        // back. A packet that comes late gives a negative step.
        track.extended += static_cast<int32_t>(packet.timestamp - track.lastTimestamp);
    }
    track.lastTimestamp = packet.timestamp;
    // A refused packet drops its frame only; the stream goes on.
    track.unpacker->Feed(data, size);
    // Drain reads extended and lastTimestamp as a pair, so both must already stand at this packet.
    Drain(track, video);
    return MORVEX_OK;
}

void RtpFrameSource::TakeReport(const media::SenderReport& report)
{
    for (Track* track : {&m_video, &m_audio}) {
        if (!track->started || track->ssrc != report.ssrc)
            continue;
        // The report's RTP time is read next to the track's latest, wraps counted alike.
        const int64_t rtpTime =
            track->extended + static_cast<int32_t>(report.rtpTime - track->lastTimestamp);
        m_line.Report(Kind(track == &m_video), rtpTime, report.ntp);
        return;
    }
    // A report that matches no started track waits here; when two already wait, the older one
    // makes room.
    if (m_waitingReports.size() == kWaitingReports)
        m_waitingReports.erase(m_waitingReports.begin());
    m_waitingReports.push_back(report);
}

void RtpFrameSource::Drain(Track& track, bool video)
{
    const int64_t arrival = ArrivalMicroseconds();
    media::AccessUnit unit;
    while (track.unpacker->Pull(unit)) {
        MediaFrame frame;
        frame.video = video;
        // Units come out when the next one starts, so their time is their own, not the packet's.
        const int64_t delta = static_cast<int32_t>(unit.timestamp - track.lastTimestamp);
        // If the latest packet is stamped 93600 and the unit 90000, delta is -3600 and the unit
        // lies that far before the track's extended time.
        const int64_t rtpTime = track.extended + delta;
        frame.pts90k = m_line.Place(Kind(video), rtpTime, arrival);
        frame.dts90k = video ? m_clock.Decoding(unit.data.data(), unit.data.size(), frame.pts90k)
                             : frame.pts90k;
        frame.key =
            video ? HasKeyPicture(unit.data.data(), unit.data.size(), m_header.videoCodec) : true;
        // The data is moved last, because the decoding time and the key picture test above still
        // read it.
        frame.data = std::move(unit.data);
        m_sink.Put(frame);
    }
}

void RtpFrameSource::Finish()
{
    for (Track* track : {&m_video, &m_audio}) {
        if (track->unpacker == nullptr)
            continue;
        // A unit comes out when the next one starts, so the last of each track would stay inside
        // without this flush.
        track->unpacker->Flush();
        Drain(*track, track == &m_video);
    }
}

// Only later pushes are refused, with MORVEX_E_STATE; nothing is flushed here, which is left to
// Finish.
void RtpFrameSource::Close()
{
    m_closed = true;
}

}  // namespace morvex
