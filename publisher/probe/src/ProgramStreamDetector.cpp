// MPEG-2 program streams (ISO/IEC 13818-1 2.5): walked unit by unit until a program stream map
// after a pack header names the streams.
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
constexpr std::size_t kLongestMap = 1018;
constexpr uint8_t kStartCode[] = {0x00, 0x00, 0x01};

// Ok: the unit was read. Resync: its checks failed, look for the next start code. End: too few
// bytes to read it, the stream is not recognised.
enum class UnitOutcome { Ok, Resync, End };

struct PsState {
    bool packSeen = false;
    bool mapSeen = false;
    StreamTypes types;
    RecorderDescriptors descriptors;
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
    if ((unit[4] >> 6) != 1)  // '01': MPEG-2, not MPEG-1
        return UnitOutcome::Resync;
    unitLength = kPackHeaderSize + (unit[13] & 7);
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
            return unitLength <= available ? UnitOutcome::Ok : UnitOutcome::End;
    }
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
            return PROBE_NOT_RECOGNISED;
        if (outcome == UnitOutcome::Resync) {
            position = FindUnitStart(data, length, position + 1);
            if (position == kNotFound)
                return PROBE_NOT_RECOGNISED;
            continue;
        }
        if (state.mapSeen) {
            result->systemFormat = SYSTEM_MPEG2_PS;
            if (detail != nullptr) {
                detail->systemFormat = SYSTEM_MPEG2_PS;
                detail->nativeFlag = state.descriptors.signature ? 1 : 0;
            }
            MapStreamTypes(state.types, state.descriptors, *result, detail);
            return PROBE_OK;
        }
        position += unitLength;
    }
    return PROBE_NOT_RECOGNISED;
}

}  // namespace mediaprobe
