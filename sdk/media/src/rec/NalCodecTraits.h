// The few NAL unit header facts the recording extensions need for H.264 and H.265.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/rec/RecordingMetadata.h"
#include "rtp/H264Nal.h"
#include "rtp/H265Nal.h"

namespace media {

inline std::size_t NalHeaderSize(NalCodec codec)
{
    return codec == NalCodec::H264 ? 1 : 2;
}

inline unsigned NalTypeOf(NalCodec codec, const uint8_t* nal)
{
    return codec == NalCodec::H264 ? H264NalType(nal) : H265NalType(nal);
}

// Slices: H.264 types 1..5, H.265 types 0..31.
inline bool IsSliceNal(NalCodec codec, const uint8_t* nal)
{
    const unsigned type = NalTypeOf(codec, nal);
    return codec == NalCodec::H264 ? (type >= H264_NAL_SLICE && type <= H264_NAL_IDR) : type <= 31;
}

// H.264 type 6; H.265 prefix (39) and suffix (40) SEI.
inline bool IsSeiNal(NalCodec codec, const uint8_t* nal)
{
    const unsigned type = NalTypeOf(codec, nal);
    return codec == NalCodec::H264 ? type == H264_NAL_SEI
                                   : (type == H265_NAL_PREFIX_SEI || type == H265_NAL_SUFFIX_SEI);
}

}  // namespace media
