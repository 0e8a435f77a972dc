#include "input/PayloadSniff.h"

#include "input/TransportProgramMap.h"
#include "media/aac/AacConfig.h"
#include "media/ps/PesPacket.h"

namespace trevox {
namespace {

constexpr size_t kTsHeaderSize = 4;
constexpr size_t kPsPacketHeaderSize = 6;       // start code, id and length
constexpr uint8_t kHevcFirstParameterSet = 32;  // VPS; then SPS, PPS and the access unit delimiter
constexpr uint8_t kHevcLastParameterSet = 35;
constexpr uint8_t kH264Sps = 7;
constexpr uint8_t kH264Delimiter = 9;

// The first NAL unit's header after an Annex B start code at the very start; null without one.
const uint8_t* FirstNalUnit(const uint8_t* data, size_t size)
{
    size_t zeros = 0;
    while (zeros < size && data[zeros] == 0) {
        ++zeros;
    }
    const bool started = zeros >= 2 && zeros + 2 < size && data[zeros] == 1;
    return started ? data + zeros + 1 : nullptr;
}

// Where the payload of the program stream packet at `p` (`size` bytes, as PsPacketLength measured
// it) starts: after an MPEG-2 PES header, or after an MPEG-1 packet header's stuffing, buffer size
// and time stamps (ISO/IEC 11172-1 2.4.3.3), which MPEG-1 system streams carry. 0 when neither.
size_t PayloadStart(const uint8_t* p, size_t size)
{
    media::PesPacket pes;
    if (media::ReadPesPacket(p, size, pes)) {
        return static_cast<size_t>(pes.payload - p);
    }
    size_t at = kPsPacketHeaderSize;
    while (at < size && p[at] == 0xFF) {
        ++at;
    }
    if (at < size && (p[at] & 0xC0) == 0x40) {
        at += 2;
    }
    if (at >= size) {
        return 0;
    }
    const uint8_t stamps = p[at] & 0xF0;
    at += stamps == 0x20 ? 5 : stamps == 0x30 ? 10 : p[at] == 0x0F ? 1 : size;
    return at < size ? at : 0;
}

}  // namespace

AVCodecID AudioOfPayload(const uint8_t* data, size_t size)
{
    return media::StartsWithAdts(data, size) ? AV_CODEC_ID_AAC : AV_CODEC_ID_NONE;
}

AVCodecID VideoOfPayload(const uint8_t* data, size_t size)
{
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        return AV_CODEC_ID_MJPEG;
    }
    const uint8_t* nal = FirstNalUnit(data, size);
    if (nal == nullptr || (nal[0] & 0x80) != 0) {
        return AV_CODEC_ID_NONE;
    }
    // H.265's two-byte header: a parameter set or delimiter of layer 0 with a temporal id.
    const uint8_t hevcType = (nal[0] >> 1) & 0x3F;
    if (hevcType >= kHevcFirstParameterSet && hevcType <= kHevcLastParameterSet &&
        (nal[0] & 1) == 0 && (nal[1] & 0x07) != 0) {
        return AV_CODEC_ID_HEVC;
    }
    const uint8_t h264Type = nal[0] & 0x1F;
    return h264Type == kH264Sps || h264Type == kH264Delimiter ? AV_CODEC_ID_H264 : AV_CODEC_ID_NONE;
}

const uint8_t* FirstProgramAudioPayload(const uint8_t* data, size_t size, size_t& length)
{
    size_t at = 0;
    size_t packet = 0;
    while (at + 4 <= size && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1 &&
           media::PsPacketLength(data + at, size - at, packet)) {
        const uint8_t id = data[at + 3];
        const size_t start = id >= media::PS_FIRST_AUDIO_ID && id <= media::PS_LAST_AUDIO_ID
                                 ? PayloadStart(data + at, packet)
                                 : 0;
        if (start != 0) {
            length = packet - start;
            return data + at + start;
        }
        at += packet;
    }
    return nullptr;
}

const uint8_t* FirstTransportPayload(const uint8_t* data, size_t size, uint16_t pid, size_t& length)
{
    for (size_t offset = 0; offset + kTsPacketSize <= size; offset += kTsPacketSize) {
        const uint8_t* packet = data + offset;
        const bool unitStart = (packet[1] & 0x40) != 0;
        const int adaptation = (packet[3] >> 4) & 3;
        if (packet[0] != kTsSync || !unitStart || (((packet[1] & 0x1F) << 8) | packet[2]) != pid ||
            (adaptation & 1) == 0) {
            continue;
        }
        const size_t start = kTsHeaderSize + (adaptation == 3 ? 1 + packet[4] : 0);
        media::PesPacket pes;
        if (start < kTsPacketSize &&
            media::ReadPesPacket(packet + start, kTsPacketSize - start, pes)) {
            length = pes.payloadSize;
            return pes.payload;
        }
    }
    return nullptr;
}

}  // namespace trevox
