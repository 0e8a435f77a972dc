/*
 * Sorts program stream bytes into those a demuxer shall read and audio payloads taken out
 * beforehand. Split queues its input in m_pending and lets SplitOne consume one packet or one run
 * of stray bytes at a time, moving m_pos, until a packet is incomplete. Stream maps met on the way
 * update the table by which TakenCodec decides about the audio packets after them.
 */
#include "PsAudioTap.h"

#include <algorithm>

#include "media/MediaHeader.h"
#include "media/ps/PesPacket.h"
#include "media/ps/ProgramStreamMap.h"
#include "media/ps/StreamTypes.h"

namespace morvex {

namespace {
bool StartsWithPrefix(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}
}  // namespace

void PsAudioTap::Split(const uint8_t* data, std::size_t size, std::vector<uint8_t>& demux,
                       std::vector<PesAudio>& audio)
{
    m_pending.insert(m_pending.end(), data, data + size);
    while (SplitOne(demux, audio)) {
    }
    // Consumed bytes are erased once per call, not per packet, which would shift the rest each
    // time. m_pos counts from the front of the buffer and so returns to 0 with it.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(m_pos));
    m_pos = 0;
}

void PsAudioTap::Finish()
{
    m_pending.clear();
    m_pos = 0;
}

void PsAudioTap::PassOn(std::size_t count, std::vector<uint8_t>& demux)
{
    const auto from = m_pending.begin() + static_cast<long>(m_pos);
    demux.insert(demux.end(), from, from + static_cast<long>(count));
    m_pos += count;
}

bool PsAudioTap::SplitOne(std::vector<uint8_t>& demux, std::vector<PesAudio>& audio)
{
    const uint8_t* p = m_pending.data() + m_pos;
    const std::size_t left = m_pending.size() - m_pos;
    if (left < 4)
        return false;
    // Bytes that do not start a program stream packet pass on up to the next start code: the
    // demuxer finds its way back into a damaged stream itself.
    if (!StartsWithPrefix(p) || p[3] < media::PS_END_ID) {
        // With 10 bytes left and no start code among them, the search ends at skip 7: seven bytes
        // pass on and three wait. As at least 4 bytes are left here, skip is at least 1 and the
        // loop in Split moves on.
        std::size_t skip = 1;
        while (skip + 4 <= left && !(StartsWithPrefix(p + skip) && p[skip + 3] >= media::PS_END_ID))
            ++skip;
        if (skip + 4 > left)
            skip = left - 3;  // the last three bytes may begin a start code
        PassOn(skip, demux);
        return true;
    }
    const uint8_t id = p[3];
    if (id == media::PS_END_ID) {
        PassOn(4, demux);
        return true;
    }
    std::size_t length = 0;
    if (!media::PsPacketLength(p, left, length))
        return false;
    if (id == media::PS_MAP_ID) {
        media::ProgramStreamMap map;
        if (media::ReadProgramStreamMap(p, length, map)) {
            m_haveMap = true;
            // A new map replaces the old one whole, so a stream it leaves out falls back to the
            // header's codec. A map that cannot be read leaves the old table in force. Either way
            // the map itself still passes on to the demuxer.
            m_mapped.clear();
            for (const media::ProgramStreamMapEntry& entry : map.entries)
                m_mapped[entry.streamId] = media::AudioCodecOfStreamType(entry.streamType);
        }
    }
    media::PesPacket pes;
    const uint16_t codec = TakenCodec(id);
    // An audio packet whose header cannot be read is not taken out but passes on below; one with
    // an empty payload is consumed without a record.
    if (codec != 0 && media::ReadPesPacket(p, length, pes)) {
        PesAudio frame;
        frame.codec = codec;
        frame.pts = pes.pts;
        frame.demuxOffset = demux.size();
        frame.data.assign(pes.payload, pes.payload + pes.payloadSize);
        if (!frame.data.empty())
            audio.push_back(std::move(frame));
        m_pos += length;
        return true;
    }
    PassOn(length, demux);
    return true;
}

uint16_t PsAudioTap::TakenCodec(uint8_t streamId) const
{
    if (streamId < media::PS_FIRST_AUDIO_ID || streamId > media::PS_LAST_AUDIO_ID)
        return 0;
    uint16_t codec = m_headerAudioCodec;
    if (m_haveMap) {
        const auto found = m_mapped.find(streamId);
        if (found != m_mapped.end())
            codec = found->second;
    }
    // The demuxer reads these two right.
    return codec == AUDIO_MPEG || codec == AUDIO_AAC ? 0 : codec;
}

}  // namespace morvex
