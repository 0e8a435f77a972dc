#include "rtmp/FlvTagMaker.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "media/aac/AacConfig.h"
#include "media/nal/NalSyntax.h"
#include "media/rtp/RtpCodecFactory.h"
#include "media/rtp/RtpPacket.h"

namespace ravhost {

namespace {
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
constexpr uint8_t kNalDelimiter = 9;
// FLV sound format in the high nibble, then 44 kHz (ignored for G.711 and AAC), 16 bit, and mono
// for G.711 (always 8 kHz mono) or stereo for AAC (the real layout is in its configuration).
constexpr uint8_t kAudioFlagsAlaw = 0x72;
constexpr uint8_t kAudioFlagsUlaw = 0x82;
constexpr uint8_t kAudioFlagsAac = 0xAF;
// Every time stamp is shifted by this much: the first decoding times of a reordered stream lie
// before its first picture.
constexpr int64_t kTimeOffsetMs = 1000;
// A video tag's body opens with its frame type and codec, its AVC packet type and its composition
// time.
constexpr std::size_t kVideoTagHeader = 5;

void AppendBe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

bool IsG711(uint16_t codec)
{
    return codec == AUDIO_G711_ALAW || codec == AUDIO_G711_ULAW;
}
}  // namespace

bool FlvTagMaker::Supports(const MediaHeader& header)
{
    const bool video = header.videoCodec == VIDEO_H264 || header.videoCodec == VIDEO_LEGACY;
    const bool audio = header.audioCodec == AUDIO_NONE || IsG711(header.audioCodec) ||
                       header.audioCodec == AUDIO_AAC;
    return video && audio;
}

FlvTagMaker::FlvTagMaker(const MediaHeader& header)
    : m_header(header),
      m_audioPayloadType(media::RtpAudioPayloadType(header.audioCodec)),
      m_audioClock(
          IsG711(header.audioCodec) || header.audioSampleRate == 0 ? 8000 : header.audioSampleRate),
      m_video(media::CreateRtpUnpacker("H264"))
{
    if (IsG711(header.audioCodec) || header.audioCodec == AUDIO_AAC)
        m_audio = media::CreateRtpUnpacker(media::RtpEncodingName(header.audioCodec));
}

void FlvTagMaker::SetAudioConfig(std::vector<uint8_t> config)
{
    m_aacConfig = std::move(config);
}

int64_t FlvTagMaker::Clock::Advance(uint32_t timestamp)
{
    if (started)
        extended += static_cast<int32_t>(timestamp - last);
    else
        first = timestamp;
    started = true;
    last = timestamp;
    return extended;
}

int64_t FlvTagMaker::Aligned(std::optional<int64_t>& shift, int64_t ms, int64_t senderMs)
{
    constexpr int64_t kFarthestApartMs = 10000;
    if (!shift) {
        shift = m_latestMs - ms;
        const int64_t apart = senderMs - m_latestSenderMs;
        if (m_placedAny && apart > -kFarthestApartMs && apart < kFarthestApartMs)
            *shift += apart;
    }
    const int64_t time = ms + *shift;
    if (!m_placedAny || time >= m_latestMs) {
        m_latestMs = time;
        m_latestSenderMs = senderMs;
    }
    m_placedAny = true;
    return time;
}

bool FlvTagMaker::Feed(const uint8_t* packet, std::size_t size, std::vector<FlvTag>& out)
{
    media::RtpPacket rtp;
    if (!media::ParseRtpPacket(packet, size, rtp))
        return false;
    const bool audio = rtp.payloadType == m_audioPayloadType;
    media::RtpUnpacker* unpacker = audio ? m_audio.get() : m_video.get();
    if (unpacker == nullptr)
        return true;  // audio the stream does not publish
    // A payload the unpacker refuses costs its unit, not the stream.
    unpacker->Feed(packet, size);
    media::AccessUnit unit;
    while (unpacker->Pull(unit)) {
        if (audio)
            Audio(unit, out);
        else
            Video(unit, out);
    }
    return true;
}

void FlvTagMaker::Video(media::AccessUnit& unit, std::vector<FlvTag>& out)
{
    DecodingClock::Frame frame;
    frame.pts = m_videoClock.Advance(unit.timestamp);
    Aligned(m_videoShift, frame.pts / 90, m_videoClock.SenderMs(90000));
    frame.keyFrame = unit.keyFrame;
    bool setsChanged = false;
    const std::vector<media::NalSpan> nals = media::SplitAnnexB(unit.data.data(), unit.data.size());
    // Made once at its size: each length prefix takes at most one byte more than the start code
    // it replaces. The tag's header goes ahead once the decoding time is known.
    frame.body.reserve(kVideoTagHeader + unit.data.size() + nals.size());
    frame.body.resize(kVideoTagHeader);
    for (const media::NalSpan& nal : nals) {
        const uint8_t type = nal.data[0] & 0x1F;
        if (type == kNalSps || type == kNalPps) {
            std::vector<uint8_t>& stored = type == kNalSps ? m_sps : m_pps;
            if (stored.size() != nal.size || !std::equal(stored.begin(), stored.end(), nal.data)) {
                stored.assign(nal.data, nal.data + nal.size);
                setsChanged = true;
            }
        }
        if (type == kNalDelimiter)
            continue;
        AppendBe(frame.body, static_cast<uint32_t>(nal.size), 4);
        frame.body.insert(frame.body.end(), nal.data, nal.data + nal.size);
    }
    if (setsChanged && m_sps.size() >= 4 && !m_pps.empty()) {
        FlvTag config;
        config.type = RTMP_VIDEO;
        config.timestamp = m_lastVideoTime;
        config.keyFrame = true;
        config.sequenceHeader = true;
        config.body = {0x17, 0, 0, 0, 0, 1, m_sps[1], m_sps[2], m_sps[3], 0xFF, 0xE1};
        AppendBe(config.body, static_cast<uint32_t>(m_sps.size()), 2);
        config.body.insert(config.body.end(), m_sps.begin(), m_sps.end());
        config.body.push_back(1);
        AppendBe(config.body, static_cast<uint32_t>(m_pps.size()), 2);
        config.body.insert(config.body.end(), m_pps.begin(), m_pps.end());
        out.push_back(std::move(config));
    }
    if (frame.body.size() == kVideoTagHeader)
        return;
    std::vector<DecodingClock::Frame> timed;
    m_decodingClock.Push(std::move(frame), timed);
    EmitVideo(timed, out);
}

void FlvTagMaker::Flush(std::vector<FlvTag>& out)
{
    std::vector<DecodingClock::Frame> timed;
    m_decodingClock.Flush(timed);
    EmitVideo(timed, out);
}

void FlvTagMaker::EmitVideo(std::vector<DecodingClock::Frame>& timed, std::vector<FlvTag>& out)
{
    for (DecodingClock::Frame& frame : timed) {
        FlvTag tag;
        tag.type = RTMP_VIDEO;
        tag.timestamp = static_cast<uint32_t>(
            std::max<int64_t>(0, kTimeOffsetMs + frame.dts / 90 + m_videoShift.value_or(0)));
        tag.keyFrame = frame.keyFrame;
        const uint32_t composition = static_cast<uint32_t>(frame.pts / 90 - frame.dts / 90);
        tag.body = std::move(frame.body);
        tag.body[0] = frame.keyFrame ? 0x17 : 0x27;
        tag.body[1] = 1;  // NAL units
        for (int i = 0; i < 3; ++i)
            tag.body[2 + i] = static_cast<uint8_t>(composition >> (16 - 8 * i));
        m_lastVideoTime = tag.timestamp;
        out.push_back(std::move(tag));
    }
}

void FlvTagMaker::Audio(media::AccessUnit& unit, std::vector<FlvTag>& out)
{
    const int64_t time = m_audioTime.Advance(unit.timestamp);
    FlvTag frame;
    frame.type = RTMP_AUDIO;
    frame.timestamp =
        static_cast<uint32_t>(kTimeOffsetMs + Aligned(m_audioShift, time * 1000 / m_audioClock,
                                                      m_audioTime.SenderMs(m_audioClock)));
    frame.keyFrame = true;
    if (m_header.audioCodec == AUDIO_AAC) {
        if (!RawAac(unit, frame.timestamp, frame.body, out))
            return;
    } else {
        frame.body = {m_header.audioCodec == AUDIO_G711_ALAW ? kAudioFlagsAlaw : kAudioFlagsUlaw};
        frame.body.insert(frame.body.end(), unit.data.begin(), unit.data.end());
    }
    out.push_back(std::move(frame));
}

bool FlvTagMaker::RawAac(const media::AccessUnit& unit, uint32_t timestamp,
                         std::vector<uint8_t>& body, std::vector<FlvTag>& out)
{
    // FLV carries raw frames after an AudioSpecificConfig. The RTP packer before this has taken
    // each frame's ADTS header off and handed the configuration they agree on over, or the
    // publisher handed the one a session description announced; a stream that never had one is
    // described by the media header. The channels are those the frame holds: a camera announces
    // stereo while it sends mono, and a player told stereo plays one ear.
    const std::vector<uint8_t> config = media::AacFrameConfig(
        !m_aacConfig.empty() ? m_aacConfig
                             : media::AacLcConfig(m_header.audioSampleRate, m_header.audioChannels),
        unit.data.data(), unit.data.size());
    if (config.empty())
        return false;
    if (config != m_sentAacConfig) {
        FlvTag header;
        header.type = RTMP_AUDIO;
        header.timestamp = timestamp;
        header.keyFrame = true;
        header.sequenceHeader = true;
        header.body = {kAudioFlagsAac, 0};
        header.body.insert(header.body.end(), config.begin(), config.end());
        out.push_back(std::move(header));
        m_sentAacConfig = config;
    }
    body = {kAudioFlagsAac, 1};
    body.insert(body.end(), unit.data.begin(), unit.data.end());
    return true;
}

}  // namespace ravhost
