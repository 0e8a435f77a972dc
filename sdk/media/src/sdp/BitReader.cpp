/*
 * Reads bit fields and Exp-Golomb codes, most significant bit first, from a limited range of bits.
 * Reading past the end yields zeros and sets m_failed, which stays set, so a caller can read
 * several fields and check once.
 */
#include "media/sdp/BitReader.h"

#include <algorithm>

namespace media {

BitReader::BitReader(const uint8_t* data, std::size_t bitOffset, std::size_t totalBits)
    : m_data(data), m_offset(bitOffset), m_total(data == nullptr ? 0 : totalBits)
{
}

uint32_t BitReader::ReadBit()
{
    if (m_index >= m_total) {
        m_failed = true;
        return 0;
    }
    const std::size_t bit = m_offset + m_index++;
    return (m_data[bit >> 3] >> (7 - (bit & 7))) & 1u;
}

uint32_t BitReader::ReadBits(unsigned n)
{
    n = std::min(n, 32u);
    uint32_t value = 0;
    for (unsigned i = 0; i < n; ++i)
        value = (value << 1) | ReadBit();
    return value;
}

void BitReader::SkipBits(std::size_t n)
{
    if (n > m_total - m_index)
        m_failed = true;
    m_index += std::min(n, m_total - m_index);
}

uint32_t BitReader::ReadUE()
{
    if (m_index >= m_total) {
        m_failed = true;
        return 0;
    }
    unsigned zeros = 0;
    while (m_index < m_total && ReadBit() == 0) {
        if (++zeros > 31) {
            m_failed = true;
            return 0;
        }
    }
    // The bits 00101 have two leading zeros, so the result is 3 + 1 = 4.
    if (zeros == 0)
        return 0;
    return ((1u << zeros) - 1) + ReadBits(zeros);
}

int32_t BitReader::ReadSE()
{
    // Odd codes are positive and even ones negative: 3 gives 2, and 4 gives -2.
    const uint64_t code = ReadUE();
    if (code & 1)
        return static_cast<int32_t>(std::min<uint64_t>((code + 1) / 2, INT32_MAX));
    return -static_cast<int32_t>(code / 2);
}

}  // namespace media
