/*
 * Turns an access unit in Annex B form into RTP packets. Feed splits it into NAL units, notes
 * parameter sets, then walks the list once and picks aggregation, a single packet or fragments for
 * what comes next. The codec's subclass supplies the header bytes, and RtpPacker queues the
 * finished packets.
 */
#include "rtp/NalRtpPacker.h"

#include <algorithm>

namespace media {

bool NalRtpPacker::Feed(const AccessUnit& unit)
{
    std::vector<NalSpan> nals;
    for (const NalSpan& nal : SplitAnnexB(unit.data.data(), unit.data.size())) {
        // A unit shorter than its own header has no type to read and is left out.
        if (nal.size >= m_headerSize)
            nals.push_back(nal);
    }
    // A fragment carries at least one byte of its unit beyond the two headers.
    if (nals.empty() || MaxPayload() < m_headerSize + 2)
        return false;
    for (const NalSpan& nal : nals)
        NoteParameterSet(nal, m_parameterSets);

    std::size_t i = 0;
    while (i < nals.size()) {
        const std::size_t together = CountAggregatable(nals, i);
        if (together >= 2) {
            const std::vector<NalSpan> group(nals.begin() + i, nals.begin() + i + together);
            i += together;
            // i has already moved past the group, so the marker is set when the group ends the
            // access unit.
            PackAggregate(group, i == nals.size(), unit.timestamp);
        } else if (nals[i].size <= MaxPayload()) {
            PackSingle(nals[i], i + 1 == nals.size(), unit.timestamp);
            ++i;
        } else {
            PackFragments(nals[i], i + 1 == nals.size(), unit.timestamp);
            ++i;
        }
    }
    return true;
}

// Adds up the payload header plus a 2-byte size and the data of each unit. With a header of 2 and
// a limit of 1400, units of 20, 10 and 1380 bytes give 24, 36 and 1418, so two fit.
std::size_t NalRtpPacker::CountAggregatable(const std::vector<NalSpan>& nals,
                                            std::size_t first) const
{
    std::size_t used = m_headerSize;
    std::size_t count = 0;
    for (std::size_t i = first; i < nals.size() && nals[i].size <= 0xFFFF; ++i) {
        used += 2 + nals[i].size;
        if (used > MaxPayload())
            break;
        ++count;
    }
    return count;
}

void NalRtpPacker::PackSingle(const NalSpan& nal, bool last, uint32_t timestamp)
{
    EmitPacket(last, timestamp, nal.data, nal.size);
}

void NalRtpPacker::PackAggregate(const std::vector<NalSpan>& nals, bool last, uint32_t timestamp)
{
    std::vector<uint8_t> payload = AggregationHeader(nals);
    for (const NalSpan& nal : nals) {
        payload.push_back(static_cast<uint8_t>(nal.size >> 8));
        payload.push_back(static_cast<uint8_t>(nal.size));
        payload.insert(payload.end(), nal.data, nal.data + nal.size);
    }
    EmitPacket(last, timestamp, payload.data(), payload.size());
}

void NalRtpPacker::PackFragments(const NalSpan& nal, bool last, uint32_t timestamp)
{
    // With a limit of 1400 and a 2-byte header, room is 1397; a 3000-byte unit goes out as 1397,
    // 1397 and 204 bytes.
    const std::size_t room = MaxPayload() - m_headerSize - 1;
    // The unit's own header is not sent as data; FragmentHeader carries what the receiver needs to
    // rebuild it.
    std::size_t pos = m_headerSize;
    while (pos < nal.size) {
        const std::size_t piece = std::min(room, nal.size - pos);
        // Start and end cannot both be set, because Feed sends only units here that exceed a whole
        // payload. NalRtpUnpacker refuses such a fragment.
        const bool start = pos == m_headerSize;
        const bool end = pos + piece == nal.size;
        EmitPacket(last && end, timestamp, FragmentHeader(nal, start, end), nal.data + pos, piece);
        pos += piece;
    }
}

}  // namespace media
