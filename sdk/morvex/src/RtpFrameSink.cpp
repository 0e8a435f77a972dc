/*
 * Turns media frames into RTP packets and hands them to the PacketOutput. Put stamps a frame in
 * its codec's clock, feeds it to the track's packer, sends a parameter packet if the sets have
 * changed, and then pulls the finished packets. A sound packer may release frames later than they
 * were fed, so their times are kept in m_soundTimes and found again by the RTP time in each
 * packet.
 */
#include "RtpFrameSink.h"

#include <random>
#include <string>

#include "Morvex.h"
#include "media/rtp/RtpCodecFactory.h"

namespace morvex {

namespace {
// Least significant byte first: 96 is written as 60 00 00 00, unlike the RTP header fields, which
// are big-endian.
void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length written counts the start code too: a NAL unit of 10 bytes gets the length 14.
void AppendWithStartCode(std::vector<uint8_t>& out, const std::vector<uint8_t>& nal)
{
    AppendU32(out, static_cast<uint32_t>(nal.size() + 4));
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), nal.begin(), nal.end());
}

// Sound frames a packer may still hold: it gives them out a few frames later at the most.
constexpr std::size_t kSoundTimesKept = 16;

// Bytes 4 to 7 of the RTP header hold the time stamp, so the packet must have at least 8 bytes.
uint32_t RtpTime(const std::vector<uint8_t>& packet)
{
    return static_cast<uint32_t>(packet[4]) << 24 | static_cast<uint32_t>(packet[5]) << 16 |
           static_cast<uint32_t>(packet[6]) << 8 | packet[7];
}

uint32_t RandomSsrc()
{
    std::random_device device;
    return device();
}
}  // namespace

RtpFrameSink::RtpFrameSink(const MediaHeader& header, PacketOutput& output)
    : m_header(header), m_output(output)
{
}

std::unique_ptr<RtpFrameSink> RtpFrameSink::Create(const MediaHeader& header, int packetSize,
                                                   bool aacWithAdts, PacketOutput& output)
{
    // At least three payload bytes must remain after the RTP header. Comparing as int also refuses
    // zero and negative sizes, which the conversion to size_t below would turn into huge ones.
    if (packetSize <= static_cast<int>(media::RTP_HEADER_SIZE) + 2)
        return nullptr;
    std::unique_ptr<RtpFrameSink> sink(new RtpFrameSink(header, output));
    media::RtpPackerConfig config;
    config.maxPayloadSize = static_cast<std::size_t>(packetSize) - media::RTP_HEADER_SIZE;
    config.payloadType = kVideoPayloadType;
    config.ssrc = RandomSsrc();
    sink->m_video = media::CreateRtpPacker(media::RtpEncodingName(header.videoCodec), config);
    if (sink->m_video == nullptr)
        return nullptr;
    // Audio without an RTP payload format here (G.726 and the private codes) stays out: the
    // publisher sends such streams as video alone.
    const std::string audioName = media::RtpEncodingName(header.audioCodec);
    if (audioName.empty())
        return sink;
    // The same config serves both packers, so the payload type and SSRC of the video are replaced
    // before the audio packer is made.
    config.payloadType = media::RtpAudioPayloadType(header.audioCodec);
    config.ssrc = RandomSsrc();
    // G.722.1 frames are 80 bytes (32000 bit/s) unless the header names another rate.
    config.bitRate = header.audioBitRate != 0 ? header.audioBitRate : kG7221DefaultBitRate;
    config.keepAdts = aacWithAdts;
    // std::move is needed in the return below because a conditional expression does not move a
    // local by itself, and a unique_ptr cannot be copied.
    sink->m_audio = media::CreateRtpPacker(audioName, config);
    // Audio that has a format but cannot be carried as described is refused, not dropped.
    return sink->m_audio != nullptr ? std::move(sink) : nullptr;
}

void RtpFrameSink::Put(const MediaFrame& frame)
{
    media::RtpPacker* packer = frame.video ? m_video.get() : m_audio.get();
    if (packer == nullptr)
        return;
    media::AccessUnit unit;
    unit.data = frame.data;
    unit.keyFrame = frame.key;
    const uint32_t clock = media::RtpClockRate(
        frame.video ? m_header.videoCodec : m_header.audioCodec, m_header.audioSampleRate);
    // At 8000 Hz a pts of 180000 becomes 16000. The product is formed in 64 bits, and the cast
    // then wraps it modulo 2^32, as RTP time stamps do.
    unit.timestamp = static_cast<uint32_t>(frame.pts90k * clock / 90000);
    if (!frame.video) {
        // The times are noted before Feed, since this frame's packets may come out now or during a
        // later call. Beyond 16 entries the oldest goes.
        if (m_soundTimes.size() == kSoundTimesKept)
            m_soundTimes.pop_front();
        m_soundTimes.emplace_back(unit.timestamp, FrameTimes{frame.dts90k, frame.pts90k});
    }
    if (!packer->Feed(unit))
        return;
    // Parameters go ahead of the packets they describe, and are looked up after Feed because the
    // packer may have learnt them from this very frame. Sound frames come this way too, so a new
    // sound configuration need not wait for a picture.
    SendParametersWhenChanged(frame.dts90k);
    SendPackets(*packer, frame);
}

void RtpFrameSink::SendParametersWhenChanged(int64_t time90k)
{
    const media::ParameterSets sets = m_video->GetParameterSets();
    std::vector<uint8_t> audioConfig;
    if (m_audio != nullptr)
        audioConfig = m_audio->GetAudioConfig();
    // Nothing is sent until both SPS and PPS are known; after that a change in either, or in the
    // sound configuration, sends all of them again.
    if (sets.sps.empty() || sets.pps.empty() ||
        (sets.sps == m_sentSets.sps && sets.pps == m_sentSets.pps &&
         audioConfig == m_sentAudioConfig))
        return;
    m_sentSets = sets;
    m_sentAudioConfig = audioConfig;
    std::vector<uint8_t> packet;
    AppendU32(packet, kVideoPayloadType);
    AppendU32(packet, media::RtpAudioPayloadType(m_header.audioCodec));
    AppendWithStartCode(packet, sets.sps);
    AppendWithStartCode(packet, sets.pps);
    // The sound configuration has a length but no start code; without one the length is 0 and ends
    // the packet.
    AppendU32(packet, static_cast<uint32_t>(audioConfig.size()));
    packet.insert(packet.end(), audioConfig.begin(), audioConfig.end());
    m_output.Deliver(MORVEX_PACKET_PARAMS, MORVEX_FRAME_OTHER, time90k, time90k, false,
                     packet.data(), packet.size());
}

void RtpFrameSink::SendPackets(media::RtpPacker& packer, const MediaFrame& frame)
{
    const uint16_t packetType = frame.video ? MORVEX_PACKET_VIDEO : MORVEX_PACKET_AUDIO;
    const uint16_t frameType = frame.video && frame.key ? MORVEX_FRAME_KEY : MORVEX_FRAME_OTHER;
    std::vector<uint8_t> packet;
    bool first = true;
    uint32_t frameRtpTime = 0;
    const FrameTimes own{frame.dts90k, frame.pts90k};
    while (packer.Pull(packet)) {
        // If a sound packer releases frames stamped 0, 1024 and 2048 in one go, each change of
        // stamp marks a frame start and looks up that frame's own times. Video packets all take
        // the times of the frame just fed.
        FrameTimes times = own;
        if (!frame.video) {
            // Each held sound frame that goes out now starts with its own first packet.
            const uint32_t rtpTime = RtpTime(packet);
            first = first || rtpTime != frameRtpTime;
            frameRtpTime = rtpTime;
            times = SoundTimes(rtpTime, own);
        }
        m_output.Deliver(packetType, frameType, times.decoded, times.shown, first, packet.data(),
                         packet.size());
        first = false;
    }
}

RtpFrameSink::FrameTimes RtpFrameSink::SoundTimes(uint32_t rtpTime, FrameTimes fallback) const
{
    // The search runs from the newest entry, so if a time stamp occurs twice the later frame's
    // times are used.
    for (auto it = m_soundTimes.rbegin(); it != m_soundTimes.rend(); ++it) {
        if (it->first == rtpTime)
            return it->second;
    }
    return fallback;
}

}  // namespace morvex
