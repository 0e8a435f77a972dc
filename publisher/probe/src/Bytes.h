// Reading numbers and finding byte patterns in caller-owned data. Every caller checks that the
// bytes it reads lie within its data before it reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mediaprobe {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

inline uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t Be32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline uint64_t Be64(const uint8_t* p)
{
    return (uint64_t{Be32(p)} << 32) | Be32(p + 4);
}

inline uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t Le32(const uint8_t* p)
{
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline uint64_t Le64(const uint8_t* p)
{
    return Le32(p) | (uint64_t{Le32(p + 4)} << 32);
}

// Whether the four bytes at `p` spell `fourcc`.
inline bool IsFourcc(const uint8_t* p, const char* fourcc)
{
    return std::memcmp(p, fourcc, 4) == 0;
}

// Whether `count` bytes from `offset` lie within `length`, without overflow.
inline bool Fits(std::size_t length, std::size_t offset, uint64_t count)
{
    return offset <= length && count <= length - offset;
}

// The first offset at or after `from` where `pattern` starts within `length` bytes.
std::size_t FindBytes(const uint8_t* data, std::size_t length, std::size_t from,
                      const void* pattern, std::size_t patternLength);

}  // namespace mediaprobe
