#include "stream/StreamPackager.h"

#include <algorithm>

#include "media/aac/AacConfig.h"
#include "media/nal/NalSyntax.h"
#include "media/rtp/RtpCodecFactory.h"
#include "media/rtp/RtpPacket.h"
#include "media/sdp/SpsParser.h"

namespace pamiro {
namespace {

constexpr uint32_t kMediaAudio = 0;
constexpr uint32_t kMediaVideo = 1;
constexpr int64_t kClock90k = 90000;
// Time stamps start one second in, so the pack clock (a little before them) never goes negative.
constexpr int64_t kFirstPts = kClock90k;
constexpr uint8_t kH264Sps = 7;
constexpr uint8_t kH265Sps = 33;
constexpr uint32_t kG711BitRate = 64000;
constexpr uint8_t kDecodedBits = 16;

bool IsSps(uint16_t codec, const media::NalSpan& nal)
{
    if (codec == VIDEO_H264) {
        return (nal.data[0] & 0x1F) == kH264Sps;
    }
    return codec == VIDEO_H265 && nal.size >= 2 && ((nal.data[0] >> 1) & 0x3F) == kH265Sps;
}

void DescribeAudio(const media::SdpMediaInfo& audio, MediaHeader& header)
{
    header.audioCodec = static_cast<uint16_t>(audio.codec);
    header.audioBitsPerSample = kDecodedBits;
    header.audioSampleRate = audio.clockRate;
    if (audio.codec == AUDIO_AAC && audio.configLength >= 2) {
        // AudioSpecificConfig: 5 bits object type, 4 bits rate index, 4 bits channels.
        const uint32_t rateIndex = ((audio.config[0] & 0x07) << 1) | (audio.config[1] >> 7);
        header.audioChannels = static_cast<uint8_t>((audio.config[1] >> 3) & 0x0F);
        if (const uint32_t rate = media::AacSampleRate(rateIndex)) {
            header.audioSampleRate = rate;
        }
        return;
    }
    header.audioChannels = 1;
    if (audio.codec == AUDIO_G711_ALAW || audio.codec == AUDIO_G711_ULAW) {
        header.audioBitRate = kG711BitRate;
    }
}

}  // namespace

struct StreamPackager::Track {
    std::size_t mediaIndex = 0;
    uint16_t codec = 0;
    uint32_t clockRate = 0;
    int stream = -1;
    std::unique_ptr<media::RtpUnpacker> unpacker;
    std::vector<uint8_t> parameterSets;  // Annex B, from the description
    bool haveTimestamp = false;          // the medium's clock started, at its first packet
    uint32_t lastTimestamp = 0;
    int64_t elapsedTicks = 0;  // RTP clock ticks since the first packet
    int64_t firstPts = 0;      // the stamp of the first packet's RTP time
    int64_t lastPts = -1;      // of the last unit written
    bool haveReport = false;
    uint64_t reportNtp = 0;
    uint32_t reportRtpTime = 0;
    bool aligned = false;  // the sound's clock was set from the sender reports

    // The stamp of the newest unit.
    int64_t Pts() const { return firstPts + elapsedTicks * kClock90k / clockRate; }
    // The track's first report on the receiver's time line: where the arrival of its packets
    // puts the report's RTP time, read next to the newest, and the wall clock there.
    media::ReportedInstant Reported() const
    {
        const auto ticks =
            static_cast<int64_t>(static_cast<int32_t>(reportRtpTime - lastTimestamp));
        return {Pts() + ticks * kClock90k / clockRate, reportNtp};
    }
};

StreamPackager::StreamPackager(const media::SdpInfo& sdp)
{
    m_header.magic = MAGIC_MEDIA_HEADER;
    m_header.version = MEDIA_HEADER_VERSION;
    m_header.systemFormat = SYSTEM_MPEG2_PS;
    const std::size_t count = std::min<std::size_t>(sdp.mediaCount, media::SDP_MAX_MEDIA);
    for (std::size_t i = 0; i < count; ++i) {
        const media::SdpMediaInfo& info = sdp.media[i];
        const bool video = info.mediaKind == kMediaVideo;
        if ((video ? m_video : m_audio) || info.codec == 0 || info.clockRate == 0 ||
            (!video && info.mediaKind != kMediaAudio)) {
            continue;
        }
        auto track = std::make_unique<Track>();
        track->unpacker = media::CreateRtpUnpacker(info);
        if (!track->unpacker) {
            continue;
        }
        const uint16_t codec = static_cast<uint16_t>(info.codec);
        const std::vector<uint8_t> config(
            info.config,
            info.config + std::min<std::size_t>(info.configLength, sizeof(info.config)));
        track->stream = video ? m_writer.AddVideoStream(codec)
                              : m_writer.AddAudioStream(
                                    codec, codec == AUDIO_AAC ? config : std::vector<uint8_t>{});
        if (track->stream < 0) {
            continue;
        }
        track->mediaIndex = i;
        track->codec = codec;
        track->clockRate = info.clockRate;
        if (video) {
            track->parameterSets = config;
            m_header.videoCodec = codec;
            m_width = info.width;
            m_height = info.height;
            m_video = std::move(track);
        } else {
            DescribeAudio(info, m_header);
            m_audio = std::move(track);
        }
    }
}

StreamPackager::~StreamPackager() = default;

bool StreamPackager::Carries(std::size_t mediaIndex) const
{
    return (m_video && m_video->mediaIndex == mediaIndex) ||
           (m_audio && m_audio->mediaIndex == mediaIndex);
}

StreamPackager::Track* StreamPackager::TrackOf(std::size_t mediaIndex) const
{
    return m_video && m_video->mediaIndex == mediaIndex   ? m_video.get()
           : m_audio && m_audio->mediaIndex == mediaIndex ? m_audio.get()
                                                          : nullptr;
}

void StreamPackager::OnSenderReport(std::size_t mediaIndex, uint64_t ntp, uint32_t rtpTime)
{
    Track* track = TrackOf(mediaIndex);
    // A sender whose wall clock is not set yet reports zero.
    if (track == nullptr || track->haveReport || ntp == 0) {
        return;
    }
    track->haveReport = true;
    track->reportNtp = ntp;
    track->reportRtpTime = rtpTime;
}

void StreamPackager::Feed(std::size_t mediaIndex, const uint8_t* packet, std::size_t size,
                          int64_t nowUs, std::vector<uint8_t>& out)
{
    Track* track = TrackOf(mediaIndex);
    if (track == nullptr) {
        return;
    }
    if (!m_haveStart) {
        m_haveStart = true;
        m_startUs = nowUs;
    }
    media::RtpPacket header;
    if (!track->haveTimestamp && media::ParseRtpPacket(packet, size, header)) {
        // Each medium's clock starts where the session's wall clock stands at its first packet,
        // kept or not: a device sends a burst at the start, and the sound that comes with the
        // first key frame is a packet or two after the first one. A device also sends its sound
        // and its pictures at moments of its own, so this is only the guess that holds until
        // both media have a sender report; the sound is then lined up.
        track->haveTimestamp = true;
        track->lastTimestamp = header.timestamp;
        track->firstPts = kFirstPts + (nowUs - m_startUs) * kClock90k / 1000000;
    }
    track->unpacker->Feed(packet, size);
    media::AccessUnit unit;
    while (track->unpacker->Pull(unit)) {
        WriteUnit(*track, unit, out);
    }
}

void StreamPackager::WriteUnit(Track& track, media::AccessUnit& unit, std::vector<uint8_t>& out)
{
    if (&track == m_video.get()) {
        TakeVideoUnit(track, unit);
        if (!m_videoStarted && !unit.keyFrame) {
            return;
        }
        m_videoStarted = true;
    } else if (m_video && !m_videoStarted) {
        return;  // audio joins the video from its first key frame on
    }
    media::EncodedPacket packet;
    packet.data = unit.data.data();
    packet.size = unit.data.size();
    packet.pts = Pts90k(track, unit.timestamp);
    if (&track == m_audio.get() && m_video &&
        (packet.pts < m_firstPicturePts || packet.pts <= track.lastPts)) {
        // Sound from before the first picture, or sound that the line-up with the pictures moved
        // back over sound already written, has nothing to play with.
        return;
    }
    track.lastPts = packet.pts;
    if (&track == m_video.get() && m_firstPicturePts < 0) {
        m_firstPicturePts = packet.pts;
    }
    packet.keyFrame = unit.keyFrame;
    m_writer.WritePacket(track.stream, packet, out);
}

void StreamPackager::TakeVideoUnit(Track& track, media::AccessUnit& unit)
{
    bool haveSps = false;
    for (const media::NalSpan& nal : media::SplitAnnexB(unit.data.data(), unit.data.size())) {
        if (!IsSps(track.codec, nal)) {
            continue;
        }
        haveSps = true;
        media::SpsSize size{};
        if (track.codec == VIDEO_H264 && media::ParseSps(nal.data, nal.size, &size)) {
            m_width = size.width;
            m_height = size.height;
        }
    }
    if (unit.keyFrame && !haveSps && !track.parameterSets.empty()) {
        unit.data.insert(unit.data.begin(), track.parameterSets.begin(), track.parameterSets.end());
    }
}

int64_t StreamPackager::Pts90k(Track& track, uint32_t rtpTimestamp)
{
    track.elapsedTicks += static_cast<int32_t>(rtpTimestamp - track.lastTimestamp);
    track.lastTimestamp = rtpTimestamp;
    if (&track == m_audio.get()) {
        AlignSoundToPictures(track);
    }
    return std::max<int64_t>(0, track.Pts());
}

// Once, from the first report of each medium: the pictures keep their clock (a jump would upset
// their decoding) and the sound moves to the picture stamp of the same moment on the sender's
// wall clock, unless the reports contradict the arrival beyond their bound. From then on each
// medium counts its own RTP ticks.
void StreamPackager::AlignSoundToPictures(Track& audio)
{
    if (audio.aligned || !audio.haveReport || !m_video || !m_video->haveReport ||
        !m_video->haveTimestamp) {
        return;
    }
    audio.aligned = true;
    if (const auto correction = m_reports.Correction(m_video->Reported(), audio.Reported())) {
        audio.firstPts -= *correction;
    }
}

}  // namespace pamiro
