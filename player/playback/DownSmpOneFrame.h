// The thumbnail down-scaler: shrinks one planar 4:2:0 frame to a smaller size, keeping the
// picture's aspect ratio and filling the rest with black bands. Stateless, any thread; the caller
// owns both buffers.
#pragma once

#include <cstdint>

// The argument record: source and destination frames, each a luma plane followed by two chroma
// planes of half width and half height.
struct DownSmpParam {
    unsigned char* pSrc;
    int nSrcWidth;
    int nSrcHeight;
    unsigned char* pDst;  // nDstWidth x nDstHeight x 3 / 2 bytes, written completely
    int nDstWidth;
    int nDstHeight;
};

constexpr uint32_t DOWNSMP_OK = 1;
constexpr uint32_t DOWNSMP_ERR_REFUSED = 0x80000000u;
constexpr uint32_t DOWNSMP_ERR_NULL_PARAM = 0x80000001u;

// DOWNSMP_OK, DOWNSMP_ERR_NULL_PARAM for a null record, DOWNSMP_ERR_REFUSED for a null frame, a
// destination larger than the source, or a size that is not a positive multiple of 4.
uint32_t TOVDS_DownSmpOneFrame(DownSmpParam* param);
