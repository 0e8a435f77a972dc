/*
 * Finds the stream map in a run of MPEG-2 program stream packets and reads its version and stream
 * entries. The search steps over whole packets by their lengths and hands the first map it meets
 * to the reader. The reader builds a local map and moves it out only after every length has
 * fitted, so `out` stays unchanged on failure.
 */
#include "media/ps/ProgramStreamMap.h"

#include <utility>

#include "ps/PsSyntax.h"

namespace media {
namespace {

constexpr std::size_t PSM_FIXED_SIZE = 10;  // start code, length, flags, info length
constexpr std::size_t PSM_CRC_SIZE = 4;

uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

bool ReadProgramStreamMap(const uint8_t* data, std::size_t size, ProgramStreamMap& out)
{
    if (data == nullptr || size < PSM_FIXED_SIZE + 2 || !IsStartCode(data, PS_MAP_ID))
        return false;
    // The length field counts the bytes after itself, hence the 6. With one entry and no
    // descriptors it holds 14: the packet ends at 20, the entries span 12 to 16 and the CRC takes
    // the last 4.
    const std::size_t packetEnd = 6 + Be16(data + 4);
    const std::size_t infoLength = Be16(data + 8);
    const std::size_t mapLengthAt = PSM_FIXED_SIZE + infoLength;
    if (packetEnd > size || mapLengthAt + 2 > packetEnd)
        return false;
    const std::size_t mapStart = mapLengthAt + 2;
    const std::size_t mapEnd = mapStart + Be16(data + mapLengthAt);
    if (mapEnd + PSM_CRC_SIZE > packetEnd)
        return false;

    ProgramStreamMap map;
    map.version = data[6] & 0x1F;
    std::size_t pos = mapStart;
    while (pos < mapEnd) {
        if (pos + 4 > mapEnd)
            return false;
        // An entry is a type, an id and a 2-byte length of descriptors, which are skipped.
        const std::size_t next = pos + 4 + Be16(data + pos + 2);
        if (next > mapEnd)
            return false;
        map.entries.push_back({data[pos], data[pos + 1]});
        pos = next;
    }
    out = std::move(map);
    return true;
}

bool FindProgramStreamMap(const uint8_t* data, std::size_t size, ProgramStreamMap& out)
{
    std::size_t pos = 0;
    while (data != nullptr && pos + 4 <= size) {
        // Passing the packet's own id byte leaves only the 00 00 01 prefix to be tested.
        if (!IsStartCode(data + pos, data[pos + 3])) {
            ++pos;  // lost sync: look for the next start code
            continue;
        }
        const uint8_t id = data[pos + 3];
        if (id == PS_MAP_ID)
            return ReadProgramStreamMap(data + pos, size - pos, out);
        if (id == PS_END_ID)
            return false;
        std::size_t length = 0;
        if (!PsPacketLength(data + pos, size - pos, length))
            return false;
        pos += length;
    }
    return false;
}

}  // namespace media
