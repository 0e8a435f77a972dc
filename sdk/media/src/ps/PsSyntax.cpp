#include "ps/PsSyntax.h"

namespace media {
namespace {

// 50-byte units per second: 10 Mbit/s, above what the suite's recordings carry.
constexpr uint32_t MUX_RATE = 25000;

void Append16(std::vector<uint8_t>& out, std::size_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void AppendStartCode(std::vector<uint8_t>& out, uint8_t id)
{
    out.insert(out.end(), {0x00, 0x00, 0x01, id});
}

// ISO/IEC 13818-1 annex A: polynomial 0x04C11DB7, no reflection, no final inversion.
uint32_t Mpeg2Crc(const uint8_t* data, std::size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}

// A 33-bit time stamp in the 5-byte form of 2.4.3.7, `prefix` in the top four bits.
void AppendTimestamp(std::vector<uint8_t>& out, uint8_t prefix, int64_t value)
{
    const uint64_t t = static_cast<uint64_t>(value) & 0x1FFFFFFFFull;
    out.push_back(static_cast<uint8_t>((prefix << 4) | ((t >> 29) & 0x0E) | 1));
    out.push_back(static_cast<uint8_t>(t >> 22));
    out.push_back(static_cast<uint8_t>(((t >> 14) & 0xFE) | 1));
    out.push_back(static_cast<uint8_t>(t >> 7));
    out.push_back(static_cast<uint8_t>(((t << 1) & 0xFE) | 1));
}

bool IsVideoId(uint8_t id)
{
    return id >= PS_FIRST_VIDEO_ID && id <= 0xEF;
}

}  // namespace

void AppendPackHeader(std::vector<uint8_t>& out, int64_t scr90k)
{
    const uint64_t scr = static_cast<uint64_t>(scr90k) & 0x1FFFFFFFFull;
    AppendStartCode(out, PS_PACK_ID);
    out.push_back(static_cast<uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)));
    out.push_back(static_cast<uint8_t>(scr >> 20));
    out.push_back(static_cast<uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)));
    out.push_back(static_cast<uint8_t>(scr >> 5));
    out.push_back(static_cast<uint8_t>(((scr << 3) & 0xF8) | 0x04));  // SCR extension 0
    out.push_back(0x01);
    out.push_back(static_cast<uint8_t>(MUX_RATE >> 14));
    out.push_back(static_cast<uint8_t>(MUX_RATE >> 6));
    out.push_back(static_cast<uint8_t>(((MUX_RATE << 2) & 0xFC) | 0x03));
    out.push_back(0xF8);  // no stuffing
}

void AppendSystemHeader(std::vector<uint8_t>& out, const std::vector<PsStream>& streams)
{
    unsigned audio = 0;
    unsigned video = 0;
    for (const PsStream& stream : streams)
        IsVideoId(stream.streamId) ? ++video : ++audio;
    AppendStartCode(out, PS_SYSTEM_HEADER_ID);
    Append16(out, 6 + 3 * streams.size());
    out.push_back(static_cast<uint8_t>(0x80 | (MUX_RATE >> 15)));
    out.push_back(static_cast<uint8_t>(MUX_RATE >> 7));
    out.push_back(static_cast<uint8_t>(((MUX_RATE << 1) & 0xFE) | 1));
    out.push_back(static_cast<uint8_t>(audio << 2));    // not fixed rate, not constrained
    out.push_back(static_cast<uint8_t>(0x20 | video));  // no locks
    out.push_back(0x7F);
    for (const PsStream& stream : streams) {
        out.push_back(stream.streamId);
        // P-STD buffer: video 1024 x 1024 bytes, audio 32 x 128 bytes.
        if (IsVideoId(stream.streamId))
            Append16(out, 0xC000 | 0x2000 | 1024);
        else
            Append16(out, 0xC000 | 32);
    }
}

void AppendStreamMap(std::vector<uint8_t>& out, const std::vector<PsStream>& streams)
{
    const std::size_t start = out.size();
    AppendStartCode(out, PS_MAP_ID);
    Append16(out, 10 + 4 * streams.size());
    out.push_back(0xE0);  // current, version 0
    out.push_back(0xFF);
    Append16(out, 0);  // no program stream descriptors
    Append16(out, 4 * streams.size());
    for (const PsStream& stream : streams) {
        out.push_back(stream.streamType);
        out.push_back(stream.streamId);
        Append16(out, 0);
    }
    const uint32_t crc = Mpeg2Crc(out.data() + start, out.size() - start);
    Append16(out, crc >> 16);
    Append16(out, crc & 0xFFFF);
}

void AppendPes(std::vector<uint8_t>& out, uint8_t streamId, int64_t pts, int64_t dts,
               const uint8_t* payload, std::size_t size)
{
    const bool hasPts = pts != NO_TIMESTAMP;
    const bool hasDts = hasPts && dts != NO_TIMESTAMP && dts != pts;
    const std::size_t headerData = (hasPts ? 5 : 0) + (hasDts ? 5 : 0);
    AppendStartCode(out, streamId);
    Append16(out, 3 + headerData + size);
    out.push_back(hasPts ? 0x84 : 0x80);  // data alignment at the start of a frame
    out.push_back(static_cast<uint8_t>((hasPts ? 0x80 : 0) | (hasDts ? 0x40 : 0)));
    out.push_back(static_cast<uint8_t>(headerData));
    if (hasPts)
        AppendTimestamp(out, hasDts ? 3 : 2, pts);
    if (hasDts)
        AppendTimestamp(out, 1, dts);
    out.insert(out.end(), payload, payload + size);
}

bool PsPacketLength(const uint8_t* p, std::size_t size, std::size_t& length)
{
    if (size < 6)
        return false;
    if (p[3] == PS_PACK_ID) {
        // MPEG-1 packs are 12 bytes; MPEG-2 packs 14 plus stuffing.
        if ((p[4] & 0xC0) != 0x40) {
            length = 12;
        } else if (size < 14) {
            return false;
        } else {
            length = 14 + (p[13] & 0x07);
        }
    } else {
        length = 6 + ((p[4] << 8) | p[5]);
    }
    return length <= size;
}

namespace {

constexpr std::size_t kStartCodeBytes = 4;

bool IsStartCode(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}

std::size_t FindPack(const uint8_t* p, std::size_t size, std::size_t from)
{
    for (std::size_t at = from; at + kStartCodeBytes <= size; ++at) {
        if (IsStartCode(p + at) && p[at + 3] == PS_PACK_ID)
            return at;
    }
    return size;
}

// Walks the packets from `at`: 0 when they end exactly at `size` or at an end code, the id of
// the packet the end cuts, or -1 when the bytes stop being packets (`at` was no pack header).
int WalkToEnd(const uint8_t* p, std::size_t size, std::size_t at)
{
    while (at < size) {
        if (size - at < kStartCodeBytes)
            return PS_PACK_ID;  // a start code cut short: no payload is lost
        if (!IsStartCode(p + at) || p[at + 3] < PS_END_ID)
            return -1;
        const uint8_t id = p[at + 3];
        if (id == PS_END_ID)
            return 0;
        std::size_t length = 0;
        if (!PsPacketLength(p + at, size - at, length))
            return id;
        at += length;
    }
    return 0;
}

}  // namespace

uint8_t PsCutPacketId(const uint8_t* tail, std::size_t size)
{
    for (std::size_t at = FindPack(tail, size, 0); at < size; at = FindPack(tail, size, at + 1)) {
        const int result = WalkToEnd(tail, size, at);
        if (result >= 0)
            return static_cast<uint8_t>(result);
    }
    return 0;
}

}  // namespace media
