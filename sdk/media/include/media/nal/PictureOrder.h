// The picture order counts of an H.264 stream (ITU-T H.264 8.2.1, pic_order_cnt_type 0) or an
// H.265 stream (ITU-T H.265 8.3.1): what places a picture in presentation order when its container
// left it without a time stamp. Reads each access unit's parameter sets and first slice header;
// one owner thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "media/rec/RecordingMetadata.h"
#include "media/sdp/SpsParser.h"

namespace media {

class PictureOrder {
public:
    struct Count {
        int64_t order = 0;    // the frame's count (TopFieldOrderCnt for H.264)
        uint64_t period = 0;  // grows at each picture where the counts start again
        // How far apart successive frames usually count, until the stream's stamps show it:
        // H.264 encoders count two a frame (one a field), H.265 ones one.
        int64_t perFrame = 2;
    };

    explicit PictureOrder(NalCodec codec) : m_codec(codec) {}

    // The count of one access unit (Annex B); none for units without a picture, for an H.264
    // stream that numbers its pictures otherwise than by type 0, a field, or before the parameter
    // sets its slices name.
    std::optional<Count> Next(const uint8_t* annexB, std::size_t size);

private:
    // What an H.265 first slice segment header needs to be read up to its count.
    struct H265Sps {
        uint32_t log2MaxLsb = 4;
        bool separateColourPlanes = false;
    };
    struct H265Pps {
        uint32_t spsId = 0;
        bool outputFlagPresent = false;
        uint32_t extraSliceHeaderBits = 0;
    };

    std::optional<Count> NextH264(const uint8_t* annexB, std::size_t size);
    std::optional<Count> NextH265(const uint8_t* annexB, std::size_t size);
    // The pic_order_cnt_lsb of an H.264 frame slice and its width; false for a slice of a field,
    // of an unknown parameter set, or numbered otherwise than by type 0.
    bool ReadH264Slice(const uint8_t* nal, std::size_t size, uint32_t& lsb,
                       uint32_t& log2MaxLsb) const;
    void ReadH265Sps(const uint8_t* nal, std::size_t size);
    void ReadH265Pps(const uint8_t* nal, std::size_t size);
    // The slice_pic_order_cnt_lsb of an H.265 first slice segment (0 for an IDR picture) and its
    // width; false for an unknown parameter set or a header that ends early.
    bool ReadH265Slice(const uint8_t* nal, std::size_t size, uint32_t& lsb,
                       uint32_t& log2MaxLsb) const;
    // Carries the most significant part on from a picture's least significant part, and takes
    // that picture as the one the next follows when `carries`.
    int64_t Follow(uint32_t lsb, uint32_t log2MaxLsb, bool carries);

    NalCodec m_codec;
    std::map<uint32_t, SpsPictureOrder> m_h264Sps;
    std::map<uint32_t, uint32_t> m_h264PpsToSps;
    std::map<uint32_t, H265Sps> m_h265Sps;
    std::map<uint32_t, H265Pps> m_h265Pps;
    bool m_started = false;  // a picture has been counted
    int64_t m_prevMsb = 0;
    uint32_t m_prevLsb = 0;
    uint64_t m_period = 0;
};

}  // namespace media
