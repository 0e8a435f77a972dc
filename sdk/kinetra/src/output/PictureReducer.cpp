#include "output/PictureReducer.h"

#include <cstddef>

namespace kinetra {
namespace {

constexpr int kMaxFactor = 8;

int Log2(int power)
{
    int shift = 0;
    while ((1 << shift) < power) {
        ++shift;
    }
    return shift;
}

}  // namespace

int PictureReducer::Factor(int width, int height, int targetWidth, int targetHeight)
{
    int factor = 1;
    for (int next = 2; next <= kMaxFactor; next *= 2) {
        // Chroma of half the width reduces by the factor across and by half of it down.
        if (width % (2 * next) != 0 || height % next != 0) {
            break;
        }
        const int w = width / next;
        const int h = height / next;
        // The area filter after the reduction must still average at least two samples each way
        // to stay as sharp as one pass would be; an exact fit needs no filter at all.
        if (w == targetWidth && h == targetHeight) {
            return next;
        }
        if (w < 2 * targetWidth || h < 2 * targetHeight) {
            break;
        }
        factor = next;
    }
    return factor;
}

void PictureReducer::ReducePlane(const uint8_t* src, int srcStride, uint8_t* dst, int width,
                                 int rows, int kx, int ky)
{
    const int columns = width * kx;
    const int shift = Log2(kx * ky);
    const unsigned half = (1u << shift) >> 1;
    m_sums.resize(static_cast<size_t>(columns));
    uint16_t* const sums = m_sums.data();
    for (int y = 0; y < rows; ++y) {
        // Plain loops over whole rows, which the compiler turns into vector code.
        const uint8_t* row = src + static_cast<ptrdiff_t>(y) * ky * srcStride;
        for (int x = 0; x < columns; ++x) {
            sums[x] = row[x];
        }
        for (int j = 1; j < ky; ++j) {
            row += srcStride;
            for (int x = 0; x < columns; ++x) {
                sums[x] = static_cast<uint16_t>(sums[x] + row[x]);
            }
        }
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            unsigned sum = 0;
            for (int i = 0; i < kx; ++i) {
                sum += sums[x * kx + i];
            }
            out[x] = static_cast<uint8_t>((sum + half) >> shift);
        }
    }
}

ScalerPlanes PictureReducer::Reduce(const PicturePlanes& planes, int width, int height, int factor)
{
    const int w = width / factor;
    const int h = height / factor;
    const int cw = w / 2;
    m_bytes.resize(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * h);
    uint8_t* const u = m_bytes.data() + static_cast<size_t>(w) * h;
    uint8_t* const v = u + static_cast<size_t>(cw) * h;
    ReducePlane(planes.Data(0), planes.Stride(0), m_bytes.data(), w, h, factor, factor);
    ReducePlane(planes.Data(1), planes.Stride(1), u, cw, h, factor, factor / 2);
    ReducePlane(planes.Data(2), planes.Stride(2), v, cw, h, factor, factor / 2);
    ScalerPlanes reduced;
    reduced.data[0] = m_bytes.data();
    reduced.data[1] = u;
    reduced.data[2] = v;
    reduced.stride[0] = w;
    reduced.stride[1] = cw;
    reduced.stride[2] = cw;
    return reduced;
}

}  // namespace kinetra
