// The picture order counts of an H.265 stream (ITU-T H.265 8.3.1): what places a picture in
// presentation order when its container left it without a time stamp. Reads each access unit's
// SPS, PPS and first slice segment header; one owner thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "PictureOrder.h"

namespace morvex {

class H265PictureOrder {
public:
    // The count of one access unit (Annex B); none for units without a picture, or before the
    // parameter sets its slices name.
    std::optional<PictureOrder::Count> Next(const uint8_t* annexB, std::size_t size);

private:
    // What a first slice segment header needs to be read up to its count.
    struct Sps {
        uint32_t log2MaxLsb = 4;
        bool separateColourPlanes = false;
    };
    struct Pps {
        uint32_t spsId = 0;
        bool outputFlagPresent = false;
        uint32_t extraSliceHeaderBits = 0;
    };
    void ReadSps(const uint8_t* nal, std::size_t size);
    void ReadPps(const uint8_t* nal, std::size_t size);
    // The slice_pic_order_cnt_lsb of a first slice segment (0 for an IDR picture) and its width;
    // false for an unknown parameter set or a header that ends early.
    bool ReadSlice(const uint8_t* nal, std::size_t size, uint32_t& lsb, uint32_t& log2MaxLsb) const;

    std::map<uint32_t, Sps> m_sps;
    std::map<uint32_t, Pps> m_pps;
    bool m_started = false;  // a picture has been counted
    int64_t m_prevMsb = 0;
    uint32_t m_prevLsb = 0;
    uint64_t m_period = 0;
};

}  // namespace morvex
