// A most-significant-bit-first read cursor over a byte buffer, with the Exp-Golomb codes of
// ITU-T H.264 9.1. Reading past the end gives zero bits and never moves beyond the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

class BitReader {
public:
    // `bitOffset` bits of `data` are skipped; `totalBits` counts the bits after them.
    BitReader(const uint8_t* data, std::size_t bitOffset, std::size_t totalBits);
    // All bits of `size` bytes.
    BitReader(const uint8_t* data, std::size_t size) : BitReader(data, 0, size * 8) {}

    uint32_t ReadBit();
    // n from 0 to 32 (more counts as 32); missing bits at the end read as 0.
    uint32_t ReadBits(unsigned n);
    void SkipBits(std::size_t n);
    // Unsigned Exp-Golomb. A code with more than 31 leading zeros cannot be a 32-bit value: it
    // marks the reader failed and gives 0.
    uint32_t ReadUE();
    int32_t ReadSE();

    std::size_t BitsLeft() const { return m_total - m_index; }
    // True once a code was too long or a read ran past the end of the buffer.
    bool Failed() const { return m_failed; }

private:
    const uint8_t* m_data;
    std::size_t m_offset;
    std::size_t m_total;
    std::size_t m_index = 0;
    bool m_failed = false;
};

}  // namespace media
