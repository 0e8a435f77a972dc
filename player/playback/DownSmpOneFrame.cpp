/*
 * Shrinks a planar picture, one luma plane followed by two quarter-size chroma planes, into a
 * destination no larger than the source, keeping its shape and blackening the rest. The entry
 * function checks the sizes and compares the two ratios to choose bands above and below or at the
 * sides. Either way the first band is filled, the three planes are sampled with one common step,
 * and the second band takes what is left. Offsets and picture sizes are kept even so that the
 * half-size chroma planes line up with the luma.
 */
#include "DownSmpOneFrame.h"

#include <cstring>

namespace {

constexpr unsigned char kBlackLuma = 0;
// 128 is neutral chroma; with luma 0 it gives black without a tint.
constexpr unsigned char kBlackChroma = 128;

// Fixed-point sampling with 10 fraction bits; each output pixel averages the sampled source pixel
// with the one half a step to its right, half a step down.
void DownScalePlane(unsigned char* dst, const unsigned char* src, int width, int rows,
                    int dstStride, int srcStride, float step)
{
    // With a step of 2.5, scaled is 2560 and half is 1: output pixel 3 starts at 7680 >> 10 = 7
    // and averages source pixels 7 and 8. Below a step of 2, half is 0 and the pixel is averaged
    // with itself, which leaves it unchanged.
    const int scaled = static_cast<int>(step * 1024.0f);
    const int half = static_cast<int>(step / 2.0f);
    src += static_cast<long>(half) * srcStride;
    for (int y = 0; y < rows; ++y) {
        const unsigned char* srcRow = src + static_cast<long>((scaled * y) >> 10) * srcStride;
        unsigned char* dstRow = dst + static_cast<long>(y) * dstStride;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = srcRow + ((scaled * x) >> 10);
            dstRow[x] = static_cast<unsigned char>((p[0] + p[half] + 1) >> 1);
        }
    }
}

unsigned char* ChromaPlane(unsigned char* frame, int width, int height, int k)
{
    // For 176 x 144 the luma takes 25344 bytes, so the chroma planes start at 25344 and 31680.
    const long lumaSize = static_cast<long>(width) * height;
    return frame + lumaSize + (lumaSize / 4) * k;
}

// Rows [row, row + count) black across the whole width.
void FillLetterboxBand(const DownSmpParam& p, int row, int count)
{
    const int dw = p.nDstWidth;
    std::memset(p.pDst + static_cast<long>(row) * dw, kBlackLuma, static_cast<size_t>(count) * dw);
    for (int k = 0; k < 2; ++k) {
        unsigned char* plane = ChromaPlane(p.pDst, dw, p.nDstHeight, k);
        // Chroma has half the rows and half the width, so row and count must be even or the band
        // would miss a chroma line.
        std::memset(plane + static_cast<long>(row / 2) * (dw / 2), kBlackChroma,
                    static_cast<size_t>(count / 2) * (dw / 2));
    }
}

// Columns [column, column + count) black in every row.
void FillPillarboxBand(const DownSmpParam& p, int column, int count)
{
    const int dw = p.nDstWidth;
    const int dh = p.nDstHeight;
    for (int y = 0; y < dh; ++y) {
        std::memset(p.pDst + static_cast<long>(y) * dw + column, kBlackLuma,
                    static_cast<size_t>(count));
    }
    for (int k = 0; k < 2; ++k) {
        unsigned char* plane = ChromaPlane(p.pDst, dw, dh, k);
        for (int y = 0; y < dh / 2; ++y) {
            std::memset(plane + static_cast<long>(y) * (dw / 2) + column / 2, kBlackChroma,
                        static_cast<size_t>(count / 2));
        }
    }
}

// The width decides: the picture spans the destination's width, black bands above and below.
void DownSmpLetterbox(const DownSmpParam& p)
{
    const int sw = p.nSrcWidth, sh = p.nSrcHeight, dw = p.nDstWidth, dh = p.nDstHeight;
    const float aspect = static_cast<float>(sw) / static_cast<float>(sh);
    const float step = static_cast<float>(sw) / static_cast<float>(dw);
    // The quotient is taken in double so that 96 / 1.7777778 truncates to 53, not to a rounded 54.
    int rows = static_cast<int>(static_cast<double>(dw) / static_cast<double>(aspect));
    int top = (dh - rows) / 2;
    // Equal shapes are compared exactly in integers, because the cut-off quotient could come out
    // one row short and leave a band where none belongs.
    if (static_cast<long>(sh) * dw == static_cast<long>(sw) * dh) {
        rows = dh;
        top = 0;
    }
    // For 1920 x 1080 into 352 x 288, rows is 197 and top 45; made even they are 196 and 44, and
    // the lower band takes the remaining 48 rows.
    top &= ~1;
    rows &= ~1;

    FillLetterboxBand(p, 0, top);
    DownScalePlane(p.pDst + static_cast<long>(top) * dw, p.pSrc, dw, rows, dw, sw, step);
    for (int k = 0; k < 2; ++k) {
        // The same step serves the chroma, since source and destination are both halved there.
        DownScalePlane(ChromaPlane(p.pDst, dw, dh, k) + static_cast<long>(top / 2) * (dw / 2),
                       ChromaPlane(p.pSrc, sw, sh, k), dw / 2, rows / 2, dw / 2, sw / 2, step);
    }
    FillLetterboxBand(p, top + rows, dh - top - rows);
}

// The height decides: the picture spans the destination's height, black bands left and right.
void DownSmpPillarbox(const DownSmpParam& p)
{
    const int sw = p.nSrcWidth, sh = p.nSrcHeight, dw = p.nDstWidth, dh = p.nDstHeight;
    const float aspect = static_cast<float>(sw) / static_cast<float>(sh);
    const float step = static_cast<float>(sh) / static_cast<float>(dh);
    // For 640 x 480 into 352 x 240, columns is 320 and left is 16, which leaves 16 columns for the
    // right band.
    int columns = static_cast<int>(static_cast<double>(dh) * static_cast<double>(aspect));
    int left = (dw - columns) / 2;
    left &= ~1;
    columns &= ~1;

    FillPillarboxBand(p, 0, left);
    DownScalePlane(p.pDst + left, p.pSrc, columns, dh, dw, sw, step);
    for (int k = 0; k < 2; ++k) {
        DownScalePlane(ChromaPlane(p.pDst, dw, dh, k) + left / 2, ChromaPlane(p.pSrc, sw, sh, k),
                       columns / 2, dh / 2, dw / 2, sw / 2, step);
    }
    FillPillarboxBand(p, left + columns, dw - left - columns);
}

bool IsPositiveMultipleOf4(int size)
{
    // A multiple of 4 keeps the halved chroma sides whole and even.
    return size > 0 && size % 4 == 0;
}

}  // namespace

uint32_t TOVDS_DownSmpOneFrame(DownSmpParam* param)
{
    if (param == nullptr) {
        return DOWNSMP_ERR_NULL_PARAM;
    }
    const DownSmpParam& p = *param;
    // Enlarging is refused on either side, even if the other one shrinks.
    if (p.pSrc == nullptr || p.pDst == nullptr || p.nSrcHeight < p.nDstHeight ||
        p.nSrcWidth < p.nDstWidth || !IsPositiveMultipleOf4(p.nSrcWidth) ||
        !IsPositiveMultipleOf4(p.nSrcHeight) || !IsPositiveMultipleOf4(p.nDstWidth) ||
        !IsPositiveMultipleOf4(p.nDstHeight)) {
        return DOWNSMP_ERR_REFUSED;
    }
    const float widthRatio = static_cast<float>(p.nSrcWidth) / static_cast<float>(p.nDstWidth);
    const float heightRatio = static_cast<float>(p.nSrcHeight) / static_cast<float>(p.nDstHeight);
    // The side that must shrink more decides the step, so the whole picture fits. Equal ratios go
    // to the letterbox, which handles an exact match without bands.
    if (heightRatio <= widthRatio) {
        DownSmpLetterbox(p);
    } else {
        DownSmpPillarbox(p);
    }
    return DOWNSMP_OK;
}
