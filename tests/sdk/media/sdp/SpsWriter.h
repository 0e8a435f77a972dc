// Writes H.264 sequence parameter sets bit by bit for the parser tests, and Base64 for SDP texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sdptest {

class BitWriter {
public:
    void Bits(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            Bit((value >> i) & 1);
    }
    void UE(uint32_t value)
    {
        const uint64_t code = uint64_t{value} + 1;
        int length = 0;
        while ((code >> (length + 1)) != 0)
            ++length;
        Bits(0, length);
        for (int i = length; i >= 0; --i)
            Bit(static_cast<int>((code >> i) & 1));
    }
    // rbsp_trailing_bits, then the escaped unit.
    std::vector<uint8_t> Finish();

private:
    void Bit(int bit)
    {
        if (m_count % 8 == 0)
            m_bytes.push_back(0);
        if (bit)
            m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_count % 8));
        ++m_count;
    }
    std::vector<uint8_t> m_bytes;
    int m_count = 0;
};

struct SpsFields {
    uint32_t profileIdc = 66;
    uint32_t levelIdc = 30;
    uint32_t spsId = 0;
    uint32_t pocType = 2;
    uint32_t pocCycle = 0;  // for pocType 1
    uint32_t widthInMbs = 20;
    uint32_t heightInMapUnits = 15;
    bool frameMbsOnly = true;
    uint32_t crop[4] = {0, 0, 0, 0};  // left, right, top, bottom; cropping on when any is set
};

std::vector<uint8_t> WriteSps(const SpsFields& fields);
std::string Base64(const std::vector<uint8_t>& bytes);

}  // namespace sdptest
