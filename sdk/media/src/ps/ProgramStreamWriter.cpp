#include "media/ps/ProgramStreamWriter.h"

#include <algorithm>

#include "media/MediaHeader.h"
#include "media/aac/AacConfig.h"
#include "media/ps/StreamTypes.h"
#include "ps/PsSyntax.h"

namespace media {
namespace {

constexpr uint8_t MAX_VIDEO_STREAMS = 16;
constexpr uint8_t MAX_AUDIO_STREAMS = 32;
constexpr std::size_t ADTS_HEADER_SIZE = 7;
constexpr std::size_t ADTS_MAX_FRAME = 0x1FFF;
// The reader gets a packet this long before it must decode it.
constexpr int64_t SCR_LEAD = 9000;

// The ADTS fields of an AudioSpecificConfig (ISO/IEC 14496-3 1.6.2.1); false when ADTS cannot
// say it (object type beyond AAC LTP, or an explicit sample rate).
bool AdtsFieldsOf(const std::vector<uint8_t>& config, uint8_t& profile, uint8_t& rateIndex,
                  uint8_t& channels)
{
    if (config.size() < 2)
        return false;
    const uint8_t objectType = config[0] >> 3;
    rateIndex = static_cast<uint8_t>(((config[0] & 0x07) << 1) | (config[1] >> 7));
    channels = (config[1] >> 3) & 0x0F;
    if (objectType < 1 || objectType > 4 || rateIndex > 12 || channels > 7)
        return false;
    profile = objectType - 1;
    return true;
}

}  // namespace

struct ProgramStreamWriter::Stream {
    PsStream ps;
    bool video;
    bool adts;  // raw AAC frames get an ADTS header
    uint8_t profile, rateIndex, channels;
};

ProgramStreamWriter::ProgramStreamWriter() = default;
ProgramStreamWriter::~ProgramStreamWriter() = default;

int ProgramStreamWriter::AddVideoStream(uint16_t videoCodec)
{
    const uint8_t type = StreamTypeOfVideoCodec(videoCodec);
    const auto count =
        std::count_if(m_streams.begin(), m_streams.end(), [](const Stream& s) { return s.video; });
    if (type == 0 || m_started || count >= MAX_VIDEO_STREAMS)
        return -1;
    const auto id = static_cast<uint8_t>(PS_FIRST_VIDEO_ID + count);
    m_streams.push_back({{id, type}, true, false, 0, 0, 0});
    return static_cast<int>(m_streams.size() - 1);
}

int ProgramStreamWriter::AddAudioStream(uint16_t audioCodec, const std::vector<uint8_t>& aacConfig)
{
    const uint8_t type = StreamTypeOfAudioCodec(audioCodec);
    const auto count =
        std::count_if(m_streams.begin(), m_streams.end(), [](const Stream& s) { return !s.video; });
    if (type == 0 || m_started || count >= MAX_AUDIO_STREAMS)
        return -1;
    Stream stream{{static_cast<uint8_t>(PS_FIRST_AUDIO_ID + count), type}, false, false, 0, 0, 0};
    if (!aacConfig.empty()) {
        if (type != StreamTypeOfAudioCodec(AUDIO_AAC) ||
            !AdtsFieldsOf(aacConfig, stream.profile, stream.rateIndex, stream.channels))
            return -1;
        stream.adts = true;
    }
    m_streams.push_back(stream);
    return static_cast<int>(m_streams.size() - 1);
}

bool ProgramStreamWriter::WritePacket(int index, const EncodedPacket& packet,
                                      std::vector<uint8_t>& out)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_streams.size() ||
        packet.data == nullptr || packet.size == 0)
        return false;
    const Stream& stream = m_streams[static_cast<std::size_t>(index)];
    std::vector<uint8_t> frame;
    if (stream.adts) {
        const std::size_t length = ADTS_HEADER_SIZE + packet.size;
        if (length > ADTS_MAX_FRAME)
            return false;
        // A camera that switches between stereo and mono keeps the configuration its session
        // description announced once; each frame's first element tells what it holds, and a
        // header that said otherwise would have the decoder fill the missing channel with stale
        // sound.
        uint8_t channels = stream.channels;
        if (channels == 1 || channels == 2) {
            if (const uint32_t own = AacFrameChannels(packet.data, packet.size))
                channels = static_cast<uint8_t>(own);
        }
        frame = {
            0xFF,
            0xF1,
            static_cast<uint8_t>((stream.profile << 6) | (stream.rateIndex << 2) | (channels >> 2)),
            static_cast<uint8_t>(((channels & 3) << 6) | (length >> 11)),
            static_cast<uint8_t>(length >> 3),
            static_cast<uint8_t>(((length & 7) << 5) | 0x1F),
            0xFC};
    }
    frame.insert(frame.end(), packet.data, packet.data + packet.size);

    std::vector<PsStream> streams;
    for (const Stream& s : m_streams)
        streams.push_back(s.ps);
    const int64_t decodeTime = packet.dts >= 0 ? packet.dts : packet.pts;
    m_lastScr = std::max(m_lastScr, decodeTime - SCR_LEAD);
    AppendPackHeader(out, m_lastScr);
    if (!m_started || (stream.video && packet.keyFrame)) {
        AppendSystemHeader(out, streams);
        AppendStreamMap(out, streams);
    }
    m_started = true;
    for (std::size_t pos = 0; pos < frame.size(); pos += PES_MAX_PAYLOAD) {
        const bool first = pos == 0;
        AppendPes(out, stream.ps.streamId, first ? packet.pts : NO_TIMESTAMP,
                  first ? packet.dts : NO_TIMESTAMP, frame.data() + pos,
                  std::min(PES_MAX_PAYLOAD, frame.size() - pos));
    }
    return true;
}

void ProgramStreamWriter::WriteEnd(std::vector<uint8_t>& out)
{
    out.insert(out.end(), {0x00, 0x00, 0x01, PS_END_ID});
}

}  // namespace media
