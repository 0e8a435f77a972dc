/*
 * Splits and builds Annex B byte streams, and removes or adds the 03 bytes that keep a start code
 * from appearing inside a unit. Units from SplitAnnexB are still escaped, and they point into the
 * caller's buffer, which must outlive them.
 */
#include "media/nal/NalSyntax.h"

namespace media {
namespace {

// Index of the first byte after the next 00 00 01 at or after `from`, or `size` when none.
std::size_t NextStartCodeEnd(const uint8_t* data, std::size_t size, std::size_t from)
{
    for (std::size_t i = from; i + 2 < size; ++i) {
        if (data[i + 2] > 1) {
            i += 2;  // no start code can end before i + 3
            continue;
        }
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i + 3;
    }
    return size;
}

}  // namespace

bool IsAnnexB(const uint8_t* data, std::size_t size)
{
    return data != nullptr && size >= 4 && data[0] == 0 && data[1] == 0 &&
           (data[2] == 1 || (data[2] == 0 && data[3] == 1));
}

std::vector<NalSpan> SplitAnnexB(const uint8_t* data, std::size_t size)
{
    std::vector<NalSpan> units;
    if (data == nullptr)
        return units;
    std::size_t start = NextStartCodeEnd(data, size, 0);
    while (start < size) {
        const std::size_t next = NextStartCodeEnd(data, size, start);
        std::size_t end = next < size ? next - 3 : size;
        // Drops zero padding and the extra zero of a four-byte start code: in 00 00 00 01 67 00 00
        // 00 01 68 the first unit ends at 6, then shrinks to the single byte 67.
        while (end > start && data[end - 1] == 0)
            --end;
        if (end > start)
            units.push_back({data + start, end - start});
        start = next;
    }
    return units;
}

void AppendAnnexB(std::vector<uint8_t>& out, const uint8_t* nal, std::size_t size)
{
    static const uint8_t startCode[4] = {0, 0, 0, 1};
    out.insert(out.end(), startCode, startCode + 4);
    out.insert(out.end(), nal, nal + size);
}

std::vector<uint8_t> RemoveEmulationPrevention(const uint8_t* data, std::size_t size)
{
    std::vector<uint8_t> rbsp;
    rbsp.reserve(size);
    int zeros = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Resetting the count lets a following 00 00 03 be recognised afresh.
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(data[i]);
    }
    return rbsp;
}

std::vector<uint8_t> AddEmulationPrevention(const uint8_t* data, std::size_t size)
{
    std::vector<uint8_t> escaped;
    escaped.reserve(size + size / 64 + 1);
    int zeros = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Bytes 0 to 3 after two zeros need the escape, 3 included, or removal would swallow a
        // real 03: 00 00 01 becomes 00 00 03 01.
        if (zeros >= 2 && data[i] <= 3) {
            escaped.push_back(3);
            zeros = 0;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        escaped.push_back(data[i]);
    }
    // A unit ending in zero would lose that byte to the trimming in SplitAnnexB.
    if (!escaped.empty() && escaped.back() == 0)
        escaped.push_back(3);
    return escaped;
}

}  // namespace media
