/*
 * Turns RTP packets into program stream bytes. FromSdp or FromHeader first builds the list of
 * media, each tied to its own stream of the one writer. Input then finds a packet's medium, feeds
 * its unpacker, drains the finished units, stamps them through Pts90k and pushes the written
 * bytes. One mutex covers that whole path, because the media, the writer and the byte buffer are
 * shared between packets.
 */
#include "input/RtpIngest.h"

#include "Kinetra.h"
#include "input/StreamBuffer.h"
#include "media/aac/AacConfig.h"
#include "media/rtp/RtpCodecFactory.h"
#include "media/rtp/RtpPacket.h"
#include "media/sdp/SdpInfo.h"

namespace kinetra {
namespace {

// Time stamps start one second in, so that audio a little ahead of video stays positive.
constexpr int64_t kFirstPts = 90000;
// RFC 3551 6: the payload types of G.711 are fixed.
constexpr int kPayloadPcmu = 0;
constexpr int kPayloadPcma = 8;

// A stream with no description of its AAC says no more than its rate and channels: AAC LC, at
// 44.1 kHz when the rate has no frequency index.
std::vector<uint8_t> UndescribedAacConfig(uint32_t sampleRate, uint8_t channels)
{
    std::vector<uint8_t> config = media::AacLcConfig(sampleRate, channels);
    return config.empty() ? media::AacLcConfig(44100, channels) : config;
}

}  // namespace

RtpIngest::~RtpIngest() = default;

bool RtpIngest::AddMedium(Medium medium, uint16_t codec, const std::vector<uint8_t>& aacConfig)
{
    // A medium without an unpacker is turned away before the writer is asked, so no stream is
    // added for it. Both factories ignore the result: an unusable medium is left out and the
    // others still work.
    if (!medium.unpacker) {
        return false;
    }
    medium.stream =
        medium.video ? m_writer.AddVideoStream(codec) : m_writer.AddAudioStream(codec, aacConfig);
    if (medium.stream < 0) {
        return false;
    }
    m_media.push_back(std::move(medium));
    return true;
}

std::unique_ptr<RtpIngest> RtpIngest::FromSdp(const char* text, size_t length)
{
    auto info = std::make_unique<media::SdpInfo>();
    *info = media::SdpInfo{};
    media::ParseSdp(text, length, info.get());
    std::unique_ptr<RtpIngest> ingest(new RtpIngest);
    for (uint32_t i = 0; i < info->mediaCount && i < media::SDP_MAX_MEDIA; ++i) {
        const media::SdpMediaInfo& entry = info->media[i];
        Medium medium;
        const bool video = entry.mediaKind == 1;
        medium.payloadType = static_cast<int>(entry.payloadType);
        medium.video = video;
        medium.clockRate = entry.clockRate != 0 ? entry.clockRate : (medium.video ? 90000 : 8000);
        medium.unpacker = media::CreateRtpUnpacker(entry);
        const std::vector<uint8_t> config(entry.config, entry.config + entry.configLength);
        // Video parameter sets are kept for Input to put before key units; an audio configuration
        // goes to the writer when its stream is added.
        if (video) {
            medium.parameterSets = config;
        }
        ingest->AddMedium(std::move(medium), static_cast<uint16_t>(entry.codec),
                          video ? std::vector<uint8_t>() : config);
    }
    return ingest->m_media.empty() ? nullptr : std::move(ingest);
}

std::unique_ptr<RtpIngest> RtpIngest::FromHeader(const MediaHeader& header)
{
    std::unique_ptr<RtpIngest> ingest(new RtpIngest);
    Medium video;
    video.video = true;
    video.unpacker = media::CreateRtpUnpacker(media::RtpEncodingName(header.videoCodec));
    ingest->AddMedium(std::move(video), header.videoCodec, {});

    Medium audio;
    if (header.audioCodec == AUDIO_G711_ULAW || header.audioCodec == AUDIO_G711_ALAW) {
        // The type must be set here, because MediumFor does not let types 0 and 8 claim a medium.
        audio.payloadType = header.audioCodec == AUDIO_G711_ULAW ? kPayloadPcmu : kPayloadPcma;
    }
    // MPEG audio runs at 90 kHz and G.722.1 at 16 kHz whatever their sample rate.
    audio.clockRate = media::RtpClockRate(header.audioCodec, header.audioSampleRate);
    audio.unpacker = media::CreateRtpUnpacker(media::RtpEncodingName(header.audioCodec));
    const std::vector<uint8_t> aacConfig =
        header.audioCodec == AUDIO_AAC
            ? UndescribedAacConfig(header.audioSampleRate, header.audioChannels)
            : std::vector<uint8_t>();
    ingest->AddMedium(std::move(audio), header.audioCodec, aacConfig);
    return ingest->m_media.empty() ? nullptr : std::move(ingest);
}

RtpIngest::Medium* RtpIngest::MediumFor(uint8_t payloadType)
{
    // Exact matches are tried over all media first, so a type that has claimed one medium does not
    // claim a second.
    for (Medium& medium : m_media) {
        if (medium.payloadType == payloadType) {
            return &medium;
        }
    }
    if (payloadType == kPayloadPcmu || payloadType == kPayloadPcma) {
        return nullptr;  // static audio types never claim a dynamic medium
    }
    for (Medium& medium : m_media) {
        if (medium.payloadType < 0) {
            medium.payloadType = payloadType;
            return &medium;
        }
    }
    return nullptr;
}

// Going from time stamp 4294967280 to 16 counts as 32 ticks, and a unit stamped before the last
// one moves the sum back. This holds while neighbouring stamps lie less than 2^31 ticks apart.
int64_t RtpIngest::Pts90k(Medium& medium, uint32_t timestamp)
{
    if (!medium.started) {
        medium.started = true;
        medium.lastTimestamp = timestamp;
    }
    // RFC 3550 5.1: time stamps wrap at 2^32; the signed difference unwraps them.
    medium.extended += static_cast<int32_t>(timestamp - medium.lastTimestamp);
    medium.lastTimestamp = timestamp;
    // The whole distance is scaled, not each step, so rounding does not add up. At 8000 Hz, 160
    // ticks after the first unit give 90000 + 160 * 90000 / 8000 = 91800.
    return kFirstPts + medium.extended * 90000 / medium.clockRate;
}

uint32_t RtpIngest::Input(const uint8_t* data, size_t size, StreamBuffer& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    media::RtpPacket packet;
    if (!media::ParseRtpPacket(data, size, packet)) {
        return KNTR4_ERR_PARAM;
    }
    Medium* medium = MediumFor(packet.payloadType);
    if (medium == nullptr) {
        return KNTR4_ERR_NONE;
    }
    if (!medium->unpacker->Feed(data, size)) {
        return KNTR4_ERR_PARAM;
    }
    // All units this packet finishes are gathered here, so that Push takes or refuses them as one
    // block.
    m_bytes.clear();
    media::AccessUnit unit;
    while (medium->unpacker->Pull(unit)) {
        if (medium->video && unit.keyFrame && !medium->parameterSets.empty()) {
            unit.data.insert(unit.data.begin(), medium->parameterSets.begin(),
                             medium->parameterSets.end());
        }
        media::EncodedPacket encoded;
        // Taken only after the parameter sets are in, because the insertion can move the vector's
        // storage.
        encoded.data = unit.data.data();
        encoded.size = unit.data.size();
        encoded.pts = Pts90k(*medium, unit.timestamp);
        encoded.keyFrame = unit.keyFrame;
        m_writer.WritePacket(medium->stream, encoded, m_bytes);
    }
    // Many packets finish no unit and push nothing. Push does not wait for room, so a slow reader
    // does not hold up the lock.
    if (!m_bytes.empty() && !out.Push(m_bytes.data(), m_bytes.size())) {
        return KNTR4_ERR_BUFFER_FULL;
    }
    return KNTR4_ERR_NONE;
}

}  // namespace kinetra
