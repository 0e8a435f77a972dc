// Test helper: edits of a program stream's packet headers, as a recorder that loses stamps or a
// damaged disk leaves them, on the bytes of the whole file. Both header forms: MPEG-1 system
// streams (ffmpeg's "mpeg") and MPEG-2 program streams ("vob").
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace kinetra_test {

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

// Where each video packet (stream ids 0xE0-0xEF) starts, walking the stream pack by pack.
inline std::vector<size_t> VideoPackets(const std::vector<uint8_t>& ps)
{
    std::vector<size_t> found;
    size_t i = 0;
    while (i + 14 <= ps.size()) {
        if (ps[i] != 0 || ps[i + 1] != 0 || ps[i + 2] != 1) {
            ++i;
            continue;
        }
        const uint8_t id = ps[i + 3];
        if (id == 0xBA) {
            const bool mpeg2 = (ps[i + 4] & 0xC0) == 0x40;
            i += mpeg2 ? 14 + (ps[i + 13] & 7) : 12;
        } else if (id == 0xB9) {
            i += 4;
        } else {
            if (id >= 0xE0 && id <= 0xEF) {
                found.push_back(i);
            }
            i += 6 + ((ps[i + 4] << 8) | ps[i + 5]);
        }
    }
    return found;
}

// Removes the time stamps of the video packet at `at`, keeping every length: the stamp bytes
// become stuffing.
inline void StripStamps(std::vector<uint8_t>& ps, size_t at)
{
    if ((ps[at + 6] & 0xC0) == 0x80) {  // MPEG-2: flags, header length, then the stamps
        const size_t stampBytes = (ps[at + 7] & 0x80) == 0 ? 0 : (ps[at + 7] & 0x40) ? 10 : 5;
        ps[at + 7] &= 0x3F;
        for (size_t k = 0; k < stampBytes; ++k) {
            ps[at + 9 + k] = 0xFF;
        }
        return;
    }
    size_t j = at + 6;  // MPEG-1: stuffing, a buffer size, then the stamps or 0x0F
    while (ps[j] == 0xFF) {
        ++j;
    }
    if ((ps[j] & 0xC0) == 0x40) {
        j += 2;
    }
    const size_t stampBytes = (ps[j] & 0xF0) == 0x30 ? 10 : (ps[j] & 0xF0) == 0x20 ? 5 : 0;
    if (stampBytes == 0) {
        return;
    }
    for (size_t k = 0; k + 1 < stampBytes; ++k) {
        ps[j + k] = 0xFF;
    }
    ps[j + stampBytes - 1] = 0x0F;
}

// Rewrites the program stream at `path` with `edit` applied to its bytes, given where its video
// packets start; false when it cannot be read or written or holds fewer than `atLeast` of them.
inline bool EditVideoPackets(
    const std::string& path, size_t atLeast,
    const std::function<void(std::vector<uint8_t>&, const std::vector<size_t>&)>& edit)
{
    std::vector<uint8_t> ps = ReadBytes(path);
    const std::vector<size_t> video = VideoPackets(ps);
    if (video.size() < atLeast) {
        return false;
    }
    edit(ps, video);
    return WriteBytes(path, ps);
}

}  // namespace kinetra_test
