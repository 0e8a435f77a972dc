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

// One output row from its column sums; the factor fixed at compile time lets the compiler turn
// the loop into vector code.
template <int kx>
void SumAcross(const uint16_t* sums, uint8_t* out, int width, int shift)
{
    const unsigned half = (1u << shift) >> 1;
    for (int x = 0; x < width; ++x) {
        unsigned sum = 0;
        for (int i = 0; i < kx; ++i) {
            sum += sums[x * kx + i];
        }
        out[x] = static_cast<uint8_t>((sum + half) >> shift);
    }
}

}  // namespace

int PictureReducer::Factor(int width, int height, int targetWidth, int targetHeight)
{
    for (int factor = 2; factor <= kMaxFactor; factor *= 2) {
        // Chroma of half the width reduces by the factor across and by half of it down.
        if (width % (2 * factor) != 0 || height % factor != 0) {
            break;
        }
        // Only an exact fit pays: the scaler's own area filter costs less than a reduction
        // followed by a second filter.
        if (width / factor == targetWidth && height / factor == targetHeight) {
            return factor;
        }
    }
    return 1;
}

void PictureReducer::ReducePlane(const uint8_t* src, int srcStride, uint8_t* dst, int width,
                                 int rows, int kx, int ky)
{
    const int columns = width * kx;
    const int shift = Log2(kx * ky);
    const auto across = kx == 2 ? &SumAcross<2> : kx == 4 ? &SumAcross<4> : &SumAcross<8>;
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
        across(sums, dst + static_cast<ptrdiff_t>(y) * width, width, shift);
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
