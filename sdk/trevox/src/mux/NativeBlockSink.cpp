/*
 * Writes the media header, then groups of blocks, each group and block behind its own packed
 * header. A picture becomes one group at once, cut into blocks by a limit that depends on its
 * size, while sound gathers in m_audio until whole frames can go out. Both kinds draw on one
 * sequence counter, so groups are numbered in the order written. Open has to come first, and Close
 * writes the sound still waiting.
 */
#include "mux/NativeBlockSink.h"

#include <algorithm>
#include <cmath>

#include "media/MediaHeaderReader.h"
#include "mux/HeaderOfStreams.h"

namespace trevox {
namespace {

// An empty JPEG comment segment: the recorders' pictures start FF D8 FF FE.
const uint8_t kJpegComment[] = {0xFF, 0xFE, 0x00, 0x02};

// 90 ticks make a millisecond, so 7200 gives 80. Unknown stamps are negative, both as -1 and as
// AV_NOPTS_VALUE, and come out as 0.
uint32_t Milliseconds(int64_t stamp90k)
{
    return stamp90k < 0 ? 0 : static_cast<uint32_t>(stamp90k / 90);
}

}  // namespace

bool NativeBlockSink::Open(const std::string& path, const OutputStreams& streams)
{
    if (streams.video != nullptr) {
        m_width = static_cast<uint16_t>(streams.video->width);
        m_height = static_cast<uint16_t>(streams.video->height);
        m_mjpeg = streams.video->codec_id == AV_CODEC_ID_MJPEG;
        const double rate = av_q2d(streams.frameRate);
        // Rounded to whole pictures: 30000/1001 becomes 30. A rate of zero falls back to 25.
        m_frameRate = rate > 0 ? static_cast<uint32_t>(std::lround(rate)) : 25;
    }
    uint8_t header[MEDIA_HEADER_SIZE];
    media::WriteMediaHeader(HeaderOfStreams(SYSTEM_NATIVE, streams), header);
    return m_file.Open(path) && m_file.Write(header, sizeof(header));
}

// `blocks` and `payloads` run in parallel, one pointer for each header. The first failed write
// ends the group, leaving what went before it in the file.
bool NativeBlockSink::WriteGroup(const media::GroupHeader& group,
                                 const std::vector<media::BlockHeader>& blocks,
                                 const std::vector<const uint8_t*>& payloads)
{
    uint8_t head[media::kGroupHeaderSize];
    media::PackGroupHeader(group, head);
    bool written = m_file.Write(head, sizeof(head));
    for (size_t i = 0; i < blocks.size() && written; ++i) {
        uint8_t blockHead[media::kBlockHeaderSize];
        media::PackBlockHeader(blocks[i], blockHead);
        written = m_file.Write(blockHead, sizeof(blockHead)) &&
                  m_file.Write(payloads[i], blocks[i].length);
    }
    return written;
}

bool NativeBlockSink::WriteVideo(const AVPacket& packet)
{
    m_frame.clear();
    const uint8_t* data = packet.data;
    const size_t size = static_cast<size_t>(packet.size);
    if (m_mjpeg && size >= 2) {
        m_frame.insert(m_frame.end(), data, data + 2);
        // Goes between the start-of-image marker and the rest, so the picture opens FF D8 FF FE
        // whatever segment came next.
        m_frame.insert(m_frame.end(), std::begin(kJpegComment), std::end(kJpegComment));
        m_frame.insert(m_frame.end(), data + 2, data + size);
    } else {
        // A 3-byte start code gets its leading zero: readers look for 00 00 00 01.
        if (size >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1) {
            m_frame.push_back(0);
        }
        m_frame.insert(m_frame.end(), data, data + size);
    }
    const size_t limit = media::MaxVideoPayload(m_width, m_height);
    // A limit of 0 has to be refused here, as the loop below would never advance. Refusing before
    // the group is built also leaves the sequence number unused.
    if (limit == 0 || m_frame.size() > limit * media::kMaxVideoBlocks) {
        return false;
    }
    media::GroupHeader group;
    group.sequence = m_sequence++;
    group.type = media::kVideoGroup;
    group.width = m_width;
    group.height = m_height;
    group.frameRate = m_frameRate;
    group.presentationMs = Milliseconds(Stamp90k(packet.pts));
    group.decodeMs = Milliseconds(packet.dts == AV_NOPTS_VALUE ? packet.pts : packet.dts);
    std::vector<media::BlockHeader> blocks;
    std::vector<const uint8_t*> payloads;
    const uint16_t type =
        (packet.flags & AV_PKT_FLAG_KEY) != 0 ? media::BLOCK_VIDEO_KEY : media::BLOCK_VIDEO;
    // Were the limit 1000, a picture of 2500 bytes would give blocks of 1000, 1000 and 500. The
    // payloads point into m_frame, which must stay unchanged until WriteGroup returns.
    for (size_t offset = 0; offset < m_frame.size(); offset += limit) {
        media::BlockHeader block;
        block.type = type;
        block.length = static_cast<uint32_t>(std::min(limit, m_frame.size() - offset));
        blocks.push_back(block);
        payloads.push_back(m_frame.data() + offset);
    }
    group.blockCount = static_cast<uint32_t>(blocks.size());
    return WriteGroup(group, blocks, payloads);
}

// Writes whole 640-byte frames, up to 6 a group; `all` writes the short rest too.
bool NativeBlockSink::FlushAudio(bool all)
{
    size_t offset = 0;
    bool written = true;
    while (written && (m_audio.size() - offset >= media::kAudioFrameBytes ||
                       (all && offset < m_audio.size()))) {
        media::GroupHeader group;
        group.sequence = m_sequence++;
        group.type = media::kAudioGroup;
        // Time follows from the byte count: at 8000 bytes a second a 640-byte frame lasts 7200
        // ticks, or 80 ms, so a group after six frames starts 43200 ticks later.
        const int64_t start =
            m_audioStart + static_cast<int64_t>(offset) * 90000 / m_audioBytesPerSecond;
        group.presentationMs = Milliseconds(start);
        group.decodeMs = group.presentationMs;
        std::vector<media::BlockHeader> blocks;
        std::vector<const uint8_t*> payloads;
        while (blocks.size() < media::kMaxAudioBlocks && offset < m_audio.size() &&
               (all || m_audio.size() - offset >= media::kAudioFrameBytes)) {
            media::BlockHeader block;
            block.type = media::BLOCK_AUDIO;
            block.length =
                static_cast<uint32_t>(std::min(media::kAudioFrameBytes, m_audio.size() - offset));
            payloads.push_back(m_audio.data() + offset);
            blocks.push_back(block);
            offset += block.length;
        }
        group.blockCount = static_cast<uint32_t>(blocks.size());
        written = WriteGroup(group, blocks, payloads);
    }
    m_audio.erase(m_audio.begin(), m_audio.begin() + static_cast<std::ptrdiff_t>(offset));
    // Moves on by exactly the bytes erased, keeping m_audioStart the time of the first byte left.
    // Whole frames divide evenly, so no rounding error builds up.
    m_audioStart += static_cast<int64_t>(offset) * 90000 / m_audioBytesPerSecond;
    return written;
}

bool NativeBlockSink::Write(bool video, const AVPacket& packet)
{
    if (video) {
        return WriteVideo(packet);
    }
    // Only the first sound packet's stamp is read. An unknown one becomes 0, which also keeps this
    // branch from being taken again.
    if (m_audioStart < 0) {
        m_audioStart = std::max<int64_t>(Stamp90k(packet.pts), 0);
    }
    m_audio.insert(m_audio.end(), packet.data, packet.data + packet.size);
    return FlushAudio(false);
}

bool NativeBlockSink::Close()
{
    // Flushed into a variable first, so that the file is closed even when the flush fails.
    const bool flushed = FlushAudio(true);
    return m_file.Close() && flushed;
}

}  // namespace trevox
