// The picture order counts of an H.264 stream (ITU-T H.264 8.2.1, pic_order_cnt_type 0): what
// places a picture in presentation order when its container left it without a time stamp. Reads
// each access unit's SPS and first slice header; one owner thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "media/sdp/SpsParser.h"

namespace morvex {

// The most significant part of a count from its least significant part and those of the picture
// it follows (H.264 8.2.1.1, H.265 8.3.1): it follows the least significant part's wraps.
int64_t OrderMsb(uint32_t lsb, uint32_t prevLsb, int64_t prevMsb, uint32_t log2MaxLsb);

class PictureOrder {
public:
    struct Count {
        int64_t order = 0;    // TopFieldOrderCnt of the frame
        uint64_t period = 0;  // grows at each IDR picture, where the counts start again
        // How far apart successive frames usually count, until the stream's stamps show it:
        // H.264 encoders count two a frame (one a field), H.265 ones one.
        int64_t perFrame = 2;
    };

    // The count of one access unit (Annex B); none for units without a frame slice, for a stream
    // that numbers its pictures otherwise, or before its first SPS.
    std::optional<Count> Next(const uint8_t* annexB, std::size_t size);

private:
    // The SPS fields for a frame slice's header, and its pic_order_cnt_lsb; false for a slice of
    // a field, of an unknown parameter set, or numbered otherwise than by type 0.
    bool ReadSlice(const uint8_t* nal, std::size_t size, uint32_t& lsb, uint32_t& log2MaxLsb) const;

    std::map<uint32_t, media::SpsPictureOrder> m_sps;
    std::map<uint32_t, uint32_t> m_ppsToSps;
    int64_t m_prevMsb = 0;
    uint32_t m_prevLsb = 0;
    uint64_t m_period = 0;
};

}  // namespace morvex
