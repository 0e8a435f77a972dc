/*
 * Turns each coded frame into whole 188-byte packets appended to the caller's buffer. WriteFrame
 * puts the tables first where they are due and wraps the frame in one PES packet with shifted time
 * stamps; WritePes then cuts that up. Continuity counters run on from call to call, so the frames
 * of one output must go through one writer in order.
 */
#include "mux/TransportStreamWriter.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/bswap.h>
#include <libavutil/crc.h>
}

#include "media/aac/AacConfig.h"

namespace trevox {
namespace {

constexpr size_t kPacketSize = 188;
constexpr uint16_t kPatPid = 0x0000;
constexpr uint16_t kPmtPid = 0x1000;
constexpr uint16_t kVideoPid = 0x0100;
constexpr uint16_t kAudioPid = 0x0101;
constexpr uint16_t kProgramNumber = 1;
// Time stamps start this far in (1 s) so that the PCR, which runs ahead of them, never goes below
// 0.
constexpr int64_t kStampOffset = 90000;
// Half a second at 90 kHz, taken off the shifted DTS to get the PCR: a DTS of 0 is written as
// 90000 with a PCR of 45000.
constexpr int64_t kPcrLead = 45000;
constexpr size_t kMaxPesPayload = 65535 - 13;
// Spreads a 33-bit stamp over five bytes as 3, 8, 7, 8 and 7 bits, with a marker bit of 1 ending
// the first, third and fifth. With prefix 2, 90000 becomes 21 00 05 BF 21. The mask makes stamps
// wrap after about 26.5 hours.
void PutTimeStamp(std::vector<uint8_t>& out, uint8_t prefix, int64_t stamp)
{
    const uint64_t value = static_cast<uint64_t>(stamp) & 0x1FFFFFFFFULL;
    out.push_back(static_cast<uint8_t>((prefix << 4) | ((value >> 29) & 0x0E) | 1));
    out.push_back(static_cast<uint8_t>(value >> 22));
    out.push_back(static_cast<uint8_t>(((value >> 14) & 0xFE) | 1));
    out.push_back(static_cast<uint8_t>(value >> 7));
    out.push_back(static_cast<uint8_t>(((value << 1) & 0xFE) | 1));
}

void AppendCrc(std::vector<uint8_t>& section)
{
    // av_crc returns this CRC with its bytes reversed, so they are swapped before going out high
    // byte first.
    const uint32_t crc = av_bswap32(
        av_crc(av_crc_get_table(AV_CRC_32_IEEE), UINT32_MAX, section.data(), section.size()));
    for (int shift = 24; shift >= 0; shift -= 8) {
        section.push_back(static_cast<uint8_t>(crc >> shift));
    }
}

// Starts a PSI section: table id, then the 12-bit length of what follows it, filled in later.
std::vector<uint8_t> SectionStart(uint8_t tableId, uint16_t idExtension)
{
    return {tableId,
            0xB0,
            0x00,
            static_cast<uint8_t>(idExtension >> 8),
            static_cast<uint8_t>(idExtension),
            0xC1,
            0x00,
            0x00};
}

void SectionEnd(std::vector<uint8_t>& section)
{
    // A program table of 12 bytes so far gets 12 - 3 + 4 = 13. The length must be in place before
    // AppendCrc, as the CRC covers it.
    const size_t length = section.size() - 3 + 4;  // after the length field, CRC included
    section[1] = static_cast<uint8_t>(0xB0 | (length >> 8));
    section[2] = static_cast<uint8_t>(length);
    AppendCrc(section);
}

}  // namespace

TransportStreamWriter::TransportStreamWriter(uint8_t videoType, uint8_t audioType,
                                             std::vector<uint8_t> aacConfig)
    : m_videoType(videoType), m_audioType(audioType), m_aacConfig(std::move(aacConfig))
{
}

void TransportStreamWriter::WriteSection(uint16_t pid, const std::vector<uint8_t>& section,
                                         std::vector<uint8_t>& out)
{
    // Each PID counts its own packets. The counter wraps at 256, a multiple of 16, so its low four
    // bits run on without a break.
    uint8_t& continuity = pid == kPatPid ? m_patContinuity : m_continuity[0];
    const size_t start = out.size();
    // One section takes one packet, the unused end staying 0xFF. The largest map built here has 26
    // bytes, well under the 183 available.
    out.resize(start + kPacketSize, 0xFF);
    uint8_t* packet = &out[start];
    packet[0] = 0x47;
    packet[1] = static_cast<uint8_t>(0x40 | (pid >> 8));
    packet[2] = static_cast<uint8_t>(pid);
    packet[3] = static_cast<uint8_t>(0x10 | (continuity++ & 0x0F));
    packet[4] = 0;  // pointer field
    std::memcpy(packet + 5, section.data(), std::min(section.size(), kPacketSize - 5));
}

void TransportStreamWriter::WriteTables(std::vector<uint8_t>& out)
{
    std::vector<uint8_t> pat = SectionStart(0x00, 1);
    pat.insert(pat.end(), {0x00, kProgramNumber, static_cast<uint8_t>(0xE0 | (kPmtPid >> 8)),
                           static_cast<uint8_t>(kPmtPid)});
    SectionEnd(pat);
    WriteSection(kPatPid, pat, out);

    std::vector<uint8_t> pmt = SectionStart(0x02, kProgramNumber);
    // The PCR PID named here must match the stream WriteFrame picks for the PCR.
    const uint16_t pcrPid = m_videoType != 0 ? kVideoPid : kAudioPid;
    pmt.insert(pmt.end(), {static_cast<uint8_t>(0xE0 | (pcrPid >> 8)), static_cast<uint8_t>(pcrPid),
                           0xF0, 0x00});
    const struct {
        uint8_t type;
        uint16_t pid;
    } streams[] = {{m_videoType, kVideoPid}, {m_audioType, kAudioPid}};
    for (const auto& stream : streams) {
        if (stream.type != 0) {
            pmt.insert(pmt.end(), {stream.type, static_cast<uint8_t>(0xE0 | (stream.pid >> 8)),
                                   static_cast<uint8_t>(stream.pid), 0xF0, 0x00});
        }
    }
    SectionEnd(pmt);
    WriteSection(kPmtPid, pmt, out);
    m_tablesWritten = true;
}

void TransportStreamWriter::WriteFrame(bool video, const uint8_t* data, size_t size, int64_t pts,
                                       int64_t dts, bool keyFrame, std::vector<uint8_t>& out)
{
    // Repeating the tables at a key frame lets a reader that joins there find the streams and
    // start decoding.
    if (!m_tablesWritten || (video && keyFrame)) {
        WriteTables(out);
    }
    const std::vector<uint8_t> adts =
        video ? std::vector<uint8_t>() : media::AdtsHeaderFor(m_aacConfig, data, size);
    // An unknown DTS is taken as equal to the PTS, so only the PTS is written. If both are
    // unknown, the frame carries neither stamps nor a PCR.
    if (dts < 0) {
        dts = pts;
    }
    // Start code, stream id, a length of 0 for now, then 0x84 for aligned data; the stamp flags
    // and the header data length follow as 0.
    std::vector<uint8_t> pes = {
        0x00, 0x00, 0x01, static_cast<uint8_t>(video ? 0xE0 : 0xC0), 0x00, 0x00, 0x84, 0x00, 0x00};
    if (pts >= 0) {
        const bool both = dts != pts;
        pes[7] = both ? 0xC0 : 0x80;
        PutTimeStamp(pes, both ? 3 : 2, pts + kStampOffset);
        if (both) {
            PutTimeStamp(pes, 1, dts + kStampOffset);
        }
        // Counts the bytes after the nine fixed ones: 5 for a PTS alone, 10 with a DTS. It must be
        // set before the payload is appended.
        pes[8] = static_cast<uint8_t>(pes.size() - 9);
    }
    pes.insert(pes.end(), adts.begin(), adts.end());
    pes.insert(pes.end(), data, data + size);
    const size_t pesLength = pes.size() - 6;
    // Video may exceed a PES length; 0 then means "unbounded" (2.4.3.7).
    if (pesLength <= kMaxPesPayload || !video) {
        pes[4] = static_cast<uint8_t>(std::min(pesLength, size_t{65535}) >> 8);
        pes[5] = static_cast<uint8_t>(std::min(pesLength, size_t{65535}));
    }
    const bool pcrStream = video || m_videoType == 0;
    WritePes(video ? kVideoPid : kAudioPid, pes, pcrStream && dts >= 0,
             dts + kStampOffset - kPcrLead, out);
}

// Cuts one PES packet into transport packets, the first marked as its start and carrying any PCR.
// Each packet must come out at exactly 188 bytes, so a short remainder is made up by a longer
// adaptation field.
void TransportStreamWriter::WritePes(uint16_t pid, const std::vector<uint8_t>& pes, bool withPcr,
                                     int64_t pcr, std::vector<uint8_t>& out)
{
    constexpr size_t kRoom = kPacketSize - 4;
    uint8_t& continuity = m_continuity[pid == kVideoPid ? 1 : 2];
    size_t offset = 0;
    bool first = true;
    while (offset < pes.size()) {
        std::vector<uint8_t> adaptation;  // the adaptation field after its length byte
        if (first && withPcr) {
            const uint64_t base = static_cast<uint64_t>(std::max<int64_t>(pcr, 0));
            // The flag byte 0x10 announces a PCR: a 33-bit base, six reserved bits set to 1 and a
            // 9-bit extension of 0.
            adaptation = {0x10,
                          static_cast<uint8_t>(base >> 25),
                          static_cast<uint8_t>(base >> 17),
                          static_cast<uint8_t>(base >> 9),
                          static_cast<uint8_t>(base >> 1),
                          static_cast<uint8_t>(((base & 1) << 7) | 0x7E),
                          0x00};
        }
        // The extra byte is the field's length. A PCR makes this 8, leaving 176 bytes for payload.
        size_t fieldBytes = adaptation.empty() ? 0 : adaptation.size() + 1;
        const size_t remaining = pes.size() - offset;
        if (remaining < kRoom - fieldBytes) {
            // The last packet is filled with stuffing in the adaptation field (2.4.3.5).
            fieldBytes = kRoom - remaining;
            // With 100 bytes left the field takes 84: length 83, a zero flag byte and 82 bytes of
            // 0xFF. With 183 left it is one byte, a length of 0, and has no room for flags.
            if (adaptation.empty() && fieldBytes >= 2) {
                adaptation.push_back(0x00);
            }
            if (fieldBytes >= 2) {
                // This only lengthens the field: with a PCR, stuffing starts above 8 bytes, so the
                // PCR is kept whole.
                adaptation.resize(fieldBytes - 1, 0xFF);
            }
        }
        uint8_t packet[kPacketSize];
        packet[0] = 0x47;
        packet[1] = static_cast<uint8_t>((first ? 0x40 : 0x00) | (pid >> 8));
        packet[2] = static_cast<uint8_t>(pid);
        // 0x30 announces an adaptation field before the payload, 0x10 payload alone.
        packet[3] = static_cast<uint8_t>((fieldBytes > 0 ? 0x30 : 0x10) | (continuity++ & 0x0F));
        size_t pos = 4;
        if (fieldBytes > 0) {
            packet[pos++] = static_cast<uint8_t>(fieldBytes - 1);
            std::copy(adaptation.begin(), adaptation.end(), packet + pos);
            pos += adaptation.size();
        }
        // In a stuffed packet this equals the bytes remaining, so the copy ends exactly at the end
        // of the PES packet.
        const size_t count = kPacketSize - pos;
        std::memcpy(packet + pos, pes.data() + offset, count);
        offset += count;
        out.insert(out.end(), packet, packet + kPacketSize);
        first = false;
    }
}

}  // namespace trevox
