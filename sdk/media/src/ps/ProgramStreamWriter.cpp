/*
 * Muxes encoded video and audio packets into an MPEG-2 program stream, appending to the caller's
 * buffer. Streams are added first, and the index each one gets is what WritePacket takes. The
 * first packet written closes the list, because the system header and stream map sent with it
 * describe all the streams. Each packet then becomes a pack header, those two tables when due, and
 * one or more PES packets.
 */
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
// The reader gets a packet this long before it must decode it.
constexpr int64_t SCR_LEAD = 9000;

}  // namespace

struct ProgramStreamWriter::Stream {
    PsStream ps;
    bool video;
    std::vector<uint8_t> aacConfig;  // raw AAC frames get the ADTS header it makes
};

// Defined here because destroying m_streams needs the full Stream type.
ProgramStreamWriter::ProgramStreamWriter() = default;
ProgramStreamWriter::~ProgramStreamWriter() = default;

int ProgramStreamWriter::AddVideoStream(uint16_t videoCodec)
{
    const uint8_t type = StreamTypeOfVideoCodec(videoCodec);
    const auto count =
        std::count_if(m_streams.begin(), m_streams.end(), [](const Stream& s) { return s.video; });
    if (type == 0 || m_started || count >= MAX_VIDEO_STREAMS)
        return -1;
    // Ids are numbered within one kind, while the returned index counts both kinds in the order
    // they were added.
    const auto id = static_cast<uint8_t>(PS_FIRST_VIDEO_ID + count);
    m_streams.push_back({{id, type}, true, {}});
    return static_cast<int>(m_streams.size() - 1);
}

int ProgramStreamWriter::AddAudioStream(uint16_t audioCodec, const std::vector<uint8_t>& aacConfig)
{
    const uint8_t type = StreamTypeOfAudioCodec(audioCodec);
    const auto count =
        std::count_if(m_streams.begin(), m_streams.end(), [](const Stream& s) { return !s.video; });
    if (type == 0 || m_started || count >= MAX_AUDIO_STREAMS)
        return -1;
    // A configuration ADTS cannot say would leave every frame unreadable.
    if (!aacConfig.empty() &&
        (type != StreamTypeOfAudioCodec(AUDIO_AAC) || AdtsHeaderFor(aacConfig, nullptr, 0).empty()))
        return -1;
    m_streams.push_back(
        {{static_cast<uint8_t>(PS_FIRST_AUDIO_ID + count), type}, false, aacConfig});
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
    if (!stream.aacConfig.empty()) {
        // Made anew for each packet because an ADTS header carries the frame's length. An empty
        // result refuses the packet before `out` or the clock has changed.
        frame = AdtsHeaderFor(stream.aacConfig, packet.data, packet.size);
        if (frame.empty())
            return false;
    }
    frame.insert(frame.end(), packet.data, packet.data + packet.size);

    std::vector<PsStream> streams;
    for (const Stream& s : m_streams)
        streams.push_back(s.ps);
    const int64_t decodeTime = packet.dts >= 0 ? packet.dts : packet.pts;
    // The clock never runs backwards. A decode time of 90000 gives 81000; if the next is 88000,
    // its 79000 is passed over and 81000 is written again.
    m_lastScr = std::max(m_lastScr, decodeTime - SCR_LEAD);
    AppendPackHeader(out, m_lastScr);
    // Repeated at video key frames, so a reader that starts at one still learns the streams.
    if (!m_started || (stream.video && packet.keyFrame)) {
        AppendSystemHeader(out, streams);
        AppendStreamMap(out, streams);
    }
    m_started = true;
    // A PES packet holds at most 65522 payload bytes, so a frame of 100000 goes out as 65522 and
    // 34478. Only the first piece carries time stamps.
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
