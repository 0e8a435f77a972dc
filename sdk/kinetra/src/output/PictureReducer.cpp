#include "output/PictureReducer.h"

#include <cstddef>

namespace kinetra {
namespace {

constexpr int kMaxFactor = 8;

// `rows` output rows of `width` pixels, each the rounded mean of `k` source rows; the factor
// fixed at compile time lets the compiler turn the loop into vector code.
template <int k>
void MeanOfRows(const uint8_t* src, int srcStride, uint8_t* dst, int width, int rows)
{
    constexpr unsigned shift = k == 2 ? 1 : k == 4 ? 2 : 3;
    constexpr unsigned half = (1u << shift) >> 1;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = src + static_cast<ptrdiff_t>(y) * k * srcStride;
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            unsigned sum = 0;
            for (int j = 0; j < k; ++j) {
                sum += row[x + static_cast<ptrdiff_t>(j) * srcStride];
            }
            out[x] = static_cast<uint8_t>((sum + half) >> shift);
        }
    }
}

void ReducePlane(const uint8_t* src, int srcStride, uint8_t* dst, int width, int rows, int k)
{
    const auto mean = k == 2 ? &MeanOfRows<2> : k == 4 ? &MeanOfRows<4> : &MeanOfRows<8>;
    mean(src, srcStride, dst, width, rows);
}

}  // namespace

int PictureReducer::Factor(int height, int targetHeight)
{
    int best = 1;
    // The chroma rows, half as many, reduce by half the factor.
    for (int factor = 2; factor <= kMaxFactor; factor *= 2) {
        const int rows = height / factor;
        if (height % factor != 0 || rows < targetHeight) {
            break;
        }
        // The mean of whole rows and the scaler's area filter after it come close to the area
        // filter alone when the scaler has nearly the target's rows left, or many more than it;
        // in between the two filters' edges fall apart and the picture blurs.
        if (4 * rows <= 5 * targetHeight || rows >= 2 * targetHeight) {
            best = factor;
        }
    }
    return best;
}

ScalerPlanes PictureReducer::Reduce(const PicturePlanes& planes, int width, int height, int factor)
{
    const int rows = height / factor;
    const int cw = (width + 1) / 2;
    ScalerPlanes reduced;
    reduced.stride[0] = width;
    reduced.stride[1] = cw;
    reduced.stride[2] = cw;
    if (factor == 2) {
        // The chroma rows are as many as the reduced luma rows already: taken as they are.
        m_bytes.resize(static_cast<size_t>(width) * rows);
        for (int plane = 1; plane < 3; ++plane) {
            reduced.data[plane] = planes.Data(plane);
            reduced.stride[plane] = planes.Stride(plane);
        }
    } else {
        m_bytes.resize(static_cast<size_t>(width) * rows + 2 * static_cast<size_t>(cw) * rows);
        uint8_t* const u = m_bytes.data() + static_cast<size_t>(width) * rows;
        uint8_t* const v = u + static_cast<size_t>(cw) * rows;
        ReducePlane(planes.Data(1), planes.Stride(1), u, cw, rows, factor / 2);
        ReducePlane(planes.Data(2), planes.Stride(2), v, cw, rows, factor / 2);
        reduced.data[1] = u;
        reduced.data[2] = v;
    }
    ReducePlane(planes.Data(0), planes.Stride(0), m_bytes.data(), width, rows, factor);
    reduced.data[0] = m_bytes.data();
    return reduced;
}

}  // namespace kinetra
