// MPEG-2 program streams (ISO/IEC 13818-1 2.5): walked unit by unit until a program stream map
// after a pack header names the streams. A stream without a map (as general-purpose muxers write
// them, MPEG-1 system streams among them) is named by its first video and audio packets instead.
#include "Bytes.h"
#include "RecorderDescriptors.h"
#include "media/MediaHeader.h"
#include "probe/Detectors.h"

namespace mediaprobe {
namespace {

constexpr uint8_t kPackHeader = 0xBA;
constexpr uint8_t kSystemHeader = 0xBB;
constexpr uint8_t kStreamMap = 0xBC;
constexpr std::size_t kPackHeaderSize = 14;
constexpr std::size_t kMpeg1PackHeaderSize = 12;
constexpr std::size_t kLongestMap = 1018;
constexpr uint8_t kStartCode[] = {0x00, 0x00, 0x01};
constexpr uint8_t kPsH264Type = 0x1B;
constexpr uint8_t kPsH265Type = 0x24;
constexpr uint8_t kPsMpeg2VideoType = 0x02;
constexpr uint8_t kPsMpegAudioType = 0x04;

// Ok: the unit was read. Resync: its checks failed, look for the next start code. End: too few
// bytes to read it, the stream is not recognised.
enum class UnitOutcome { Ok, Resync, End };

struct PsState {
    bool packSeen = false;
    bool mapSeen = false;
    StreamTypes types;
    RecorderDescriptors descriptors;
    // What the packets themselves show, for a stream without a map.
    StreamTypes packetTypes;
};

bool IsSearchedUnit(uint8_t id)
{
    return id == kPackHeader || id == kSystemHeader || id == kStreamMap || id == 0xBD ||
           id == 0xBF || id == 0xC0 || id == 0xE0;
}

// The next 00 00 01 from `from` that a pack header, system header, map or stream follows.
std::size_t FindUnitStart(const uint8_t* data, std::size_t length, std::size_t from)
{
    for (;;) {
        const std::size_t found = FindBytes(data, length, from, kStartCode, sizeof kStartCode);
        if (found == kNotFound || !Fits(length, found, 4))
            return kNotFound;
        if (IsSearchedUnit(data[found + 3]))
            return found;
        from = found + 1;
    }
}

UnitOutcome ReadPackHeader(const uint8_t* unit, std::size_t available, std::size_t& unitLength)
{
    if (available < kPackHeaderSize)
        return UnitOutcome::End;
    // '01': MPEG-2, with stuffing; '0010': MPEG-1.
    if ((unit[4] >> 6) == 1)
        unitLength = kPackHeaderSize + (unit[13] & 7);
    else if ((unit[4] >> 4) == 2)
        unitLength = kMpeg1PackHeaderSize;
    else
        return UnitOutcome::Resync;
    if (!Fits(available, unitLength, 4))
        return UnitOutcome::End;
    const uint8_t* system = unit + unitLength;
    if (std::memcmp(system, kStartCode, 3) == 0 && system[3] == kSystemHeader) {
        if (!Fits(available, unitLength, 6))
            return UnitOutcome::Resync;
        const std::size_t systemLength = Be16(system + 4) + std::size_t{6};
        // Byte 11 holds the restriction flag and seven reserved bits that are all set.
        if (!Fits(available, unitLength, systemLength) || systemLength < 12 ||
            (system[11] & 0x7F) != 0x7F)
            return UnitOutcome::Resync;
        unitLength += systemLength;
    }
    return UnitOutcome::Ok;
}

UnitOutcome ReadStreamMap(const uint8_t* unit, std::size_t available, std::size_t& unitLength,
                          PsState& state)
{
    if (available < 6)
        return UnitOutcome::End;
    const std::size_t mapLength = Be16(unit + 4);
    unitLength = mapLength + 6;
    if (!Fits(available, 0, unitLength) || mapLength > kLongestMap)
        return UnitOutcome::Resync;
    if (!state.packSeen)
        return UnitOutcome::Ok;
    if (unitLength < 12)
        return UnitOutcome::Resync;
    const std::size_t infoLength = Be16(unit + 8);
    if (!Fits(unitLength, 10, infoLength + std::size_t{2}))
        return UnitOutcome::Resync;
    RecorderDescriptors descriptors = state.descriptors;
    ReadRecorderDescriptors(unit + 10, infoLength, descriptors);
    const std::size_t entries = 12 + infoLength;
    if (!Fits(unitLength, entries, Be16(unit + 10 + infoLength)))
        return UnitOutcome::Resync;
    StreamTypes types = state.types;
    // The entries run up to the CRC, which starts at mapLength + 2.
    for (std::size_t position = entries; position < mapLength + 2;) {
        if (!Fits(unitLength, position, 4))
            return UnitOutcome::Resync;
        const std::size_t esInfoLength = Be16(unit + position + 2);
        if (!Fits(unitLength, position + 4, esInfoLength))
            return UnitOutcome::Resync;
        NoteStreamType(unit[position], types);
        if (descriptors.signature)
            ReadRecorderDescriptors(unit + position + 4, esInfoLength, descriptors);
        position += 4 + esInfoLength;
    }
    state.types = types;
    state.descriptors = descriptors;
    state.mapSeen = true;
    return UnitOutcome::Ok;
}

// The stream type a video payload's first telling start code shows: an MPEG-2 sequence header,
// an H.265 parameter set or access unit delimiter (two-byte NAL header, layer 0), or an H.264
// sequence parameter set or access unit delimiter; 0 when none is seen.
uint8_t VideoStreamTypeOfPayload(const uint8_t* payload, std::size_t length)
{
    for (std::size_t at = FindBytes(payload, length, 0, kStartCode, sizeof kStartCode);
         at != kNotFound && Fits(length, at, 5);
         at = FindBytes(payload, length, at + 3, kStartCode, sizeof kStartCode)) {
        const uint8_t first = payload[at + 3];
        const uint8_t second = payload[at + 4];
        if (first == 0xB3)
            return kPsMpeg2VideoType;
        const int h265Type = (first >> 1) & 0x3F;
        if ((first & 0x81) == 0 && second == 0x01 && h265Type >= 32 && h265Type <= 35)
            return kPsH265Type;
        const int h264Type = first & 0x1F;
        if ((first & 0x80) == 0 && (h264Type == 7 || h264Type == 9))
            return kPsH264Type;
    }
    return 0;
}

// Where a packet's payload starts, or kNotFound: after the MPEG-2 header ('10' flags, then the
// length of the optional fields), or after the MPEG-1 one (stuffing, buffer size, time stamps).
std::size_t PayloadStart(const uint8_t* unit, std::size_t unitLength)
{
    if (unitLength < 9)
        return kNotFound;
    if ((unit[6] & 0xC0) == 0x80)
        return Fits(unitLength, 9, unit[8]) ? 9 + std::size_t{unit[8]} : kNotFound;
    std::size_t at = 6;
    for (int stuffing = 0; at < unitLength && unit[at] == 0xFF && stuffing < 16; ++stuffing)
        ++at;
    if (at < unitLength && (unit[at] & 0xC0) == 0x40)
        at += 2;
    if (at >= unitLength)
        return kNotFound;
    const uint8_t times = unit[at] & 0xF0;
    at += times == 0x20 ? 5 : times == 0x30 ? 10 : unit[at] == 0x0F ? 1 : unitLength;
    return at < unitLength ? at : kNotFound;
}

// Notes what a video (0xE0-0xEF) or MPEG audio (0xC0-0xDF) packet of `unitLength` bytes shows.
void NotePacketType(const uint8_t* unit, std::size_t unitLength, StreamTypes& types)
{
    const uint8_t id = unit[3];
    const std::size_t payload = PayloadStart(unit, unitLength);
    if (payload == kNotFound)
        return;
    if (id >= 0xE0 && id <= 0xEF && types.video == 0)
        types.video = VideoStreamTypeOfPayload(unit + payload, unitLength - payload);
    else if (id >= 0xC0 && id <= 0xDF)
        types.audio = kPsMpegAudioType;
}

UnitOutcome ReadUnit(const uint8_t* unit, std::size_t available, std::size_t& unitLength,
                     PsState& state)
{
    switch (unit[3]) {
        case kPackHeader: {
            const UnitOutcome outcome = ReadPackHeader(unit, available, unitLength);
            if (outcome == UnitOutcome::Ok)
                state.packSeen = true;
            return outcome;
        }
        case kStreamMap:
            return ReadStreamMap(unit, available, unitLength, state);
        default:
            if (available < 6)
                return UnitOutcome::End;
            unitLength = Be16(unit + 4) + std::size_t{6};
            if (unitLength > available)
                return UnitOutcome::End;
            if (state.packSeen)
                NotePacketType(unit, unitLength, state.packetTypes);
            return UnitOutcome::Ok;
    }
}

// Fills the result from the map, or from the packets of a stream that has none.
uint32_t Recognise(PsState& state, ProbeResult* result, MediaDetail* detail)
{
    if (!state.mapSeen) {
        if (!state.packSeen || state.packetTypes.video == 0)
            return PROBE_NOT_RECOGNISED;
        state.types = state.packetTypes;
    }
    result->systemFormat = SYSTEM_MPEG2_PS;
    if (detail != nullptr) {
        detail->systemFormat = SYSTEM_MPEG2_PS;
        detail->nativeFlag = state.descriptors.signature ? 1 : 0;
    }
    MapStreamTypes(state.types, state.descriptors, *result, detail);
    return PROBE_OK;
}

}  // namespace

uint32_t DetectProgramStream(const uint8_t* data, std::size_t length, ProbeResult* result,
                             MediaDetail* detail)
{
    if (data == nullptr || result == nullptr)
        return PROBE_NOT_RECOGNISED;
    PsState state;
    std::size_t position = 0;
    while (Fits(length, position, 4)) {
        const bool atStartCode = std::memcmp(data + position, kStartCode, 3) == 0;
        std::size_t unitLength = 0;
        const UnitOutcome outcome =
            atStartCode ? ReadUnit(data + position, length - position, unitLength, state)
                        : UnitOutcome::Resync;
        if (outcome == UnitOutcome::End)
            return Recognise(state, result, detail);
        if (outcome == UnitOutcome::Resync) {
            position = FindUnitStart(data, length, position + 1);
            if (position == kNotFound)
                return Recognise(state, result, detail);
            continue;
        }
        if (state.mapSeen)
            return Recognise(state, result, detail);
        position += unitLength;
    }
    return Recognise(state, result, detail);
}

}  // namespace mediaprobe
