#include "output/PictureReducer.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace kinetra {
namespace {

constexpr int kMaxFactor = 8;
constexpr int kCacheLine = 64;

constexpr unsigned Log2(int factor)
{
    return factor <= 1 ? 0 : 1 + Log2(factor / 2);
}

// The `across` source bytes of one output sample in a row, read as one unsigned word: the block
// sums then run in its 16-bit fields with masks, shifts and adds alone, which the compiler turns
// into baseline SSE2 vector code without a shuffle.
template <int across>
using Word =
    std::conditional_t<across == 2, uint16_t, std::conditional_t<across == 4, uint32_t, uint64_t>>;

// 0x00ff in each 16-bit field.
template <typename W>
constexpr W kLowBytes = static_cast<W>(static_cast<W>(-1) / 0xffff * 0xff);

// The sums of the adjacent byte pairs of `across` bytes, one in each 16-bit field (at most 510;
// `down` <= 8 rows of them stay below 4096).
template <int across>
auto PairSums(const uint8_t* bytes)
{
    if constexpr (across == 1) {
        return static_cast<uint16_t>(*bytes);
    } else {
        using W = Word<across>;
        constexpr W low = kLowBytes<W>;
        W word;
        std::memcpy(&word, bytes, sizeof word);
        return static_cast<W>((word & low) + ((word >> 8) & low));
    }
}

// The total of the 16-bit fields of `sums`.
template <typename W>
W FieldTotal(W sums)
{
    if constexpr (sizeof(W) == 8) {
        constexpr W low = 0x0000ffff0000ffffULL;
        sums = (sums & low) + ((sums >> 16) & low);
        return (sums & 0xffffffffU) + (sums >> 32);
    } else if constexpr (sizeof(W) == 4) {
        return (sums & 0xffffU) + (sums >> 16);
    } else {
        return sums;
    }
}

// Each output sample the rounded mean of an `across` x `down` block of source samples; the factors
// fixed at compile time let the compiler turn the loop across a row into vector code.
template <int across, int down>
void MeanOfBlocks(const uint8_t* src, int srcStride, uint8_t* dst, int width, int rows)
{
    constexpr unsigned shift = Log2(across) + Log2(down);
    constexpr unsigned half = (1u << shift) >> 1;
    const ptrdiff_t stride = srcStride;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = src + y * down * stride;
        // The decoder wrote the picture a while ago, so its rows mostly come from memory; fetching
        // the next block's rows while this block's sums run hides much of that wait.
        if (y + 1 < rows) {
            const uint8_t* next = row + down * stride;
            for (int j = 0; j < down; ++j) {
                for (int at = 0; at < width * across; at += kCacheLine) {
                    __builtin_prefetch(next + j * stride + at);
                }
            }
        }
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const uint8_t* block = row + x * across;
            decltype(PairSums<across>(block)) sums = 0;
            for (int j = 0; j < down; ++j) {
                sums += PairSums<across>(block + j * stride);
            }
            out[x] = static_cast<uint8_t>((FieldTotal(sums) + half) >> shift);
        }
    }
}

using PlaneReduction = void (*)(const uint8_t*, int, uint8_t*, int, int);

template <int across>
PlaneReduction ReductionDown(int down)
{
    switch (down) {
        case 1:
            return &MeanOfBlocks<across, 1>;
        case 2:
            return &MeanOfBlocks<across, 2>;
        case 4:
            return &MeanOfBlocks<across, 4>;
        default:
            return &MeanOfBlocks<across, 8>;
    }
}

PlaneReduction Reduction(int across, int down)
{
    switch (across) {
        case 1:
            return ReductionDown<1>(down);
        case 2:
            return ReductionDown<2>(down);
        case 4:
            return ReductionDown<4>(down);
        default:
            return ReductionDown<8>(down);
    }
}

}  // namespace

int PictureReducer::Across(int width, int target)
{
    // The chroma, half as wide, reduces by the same factor. Even a few columns more than the
    // target blur visibly in the scaler's filter after the mean (a 1280 wide picture to 316:
    // 34.9 dB against the area filter alone through 320 columns, 38.7 through 640).
    return Factor(width, 2, target, false);
}

int PictureReducer::Down(int height, int target)
{
    // The chroma, half as high, reduces by half the factor.
    return Factor(height, 1, target, true);
}

int PictureReducer::Factor(int size, int chromaShare, int target, bool nearly)
{
    int best = 1;
    for (int factor = 2; factor <= kMaxFactor; factor *= 2) {
        const int left = size / factor;
        if (size % (chromaShare * factor) != 0 || left < target) {
            break;
        }
        // The mean of whole blocks and the scaler's area filter after it come close to the area
        // filter alone when the scaler has the target's samples left, many more than it, or
        // (`nearly`) up to a quarter more; in between the two filters' edges fall apart and the
        // picture blurs.
        if (left == target || left >= 2 * target || (nearly && 4 * left <= 5 * target)) {
            best = factor;
        }
    }
    return best;
}

ScalerPlanes PictureReducer::Reduce(const PicturePlanes& planes, int width, int height, int across,
                                    int down)
{
    // The chroma, half the luma's size each way, keeps half the luma's width and (4:2:2) as
    // many rows as the luma.
    const int chromaDown = down > 1 ? down / 2 : 1;
    const int chromaRows = height / 2 / chromaDown;
    const int sizes[3][2] = {{width / across, height / down},
                             {width / 2 / across, chromaRows},
                             {width / 2 / across, chromaRows}};
    size_t offsets[3] = {};
    for (int plane = 1; plane < 3; ++plane) {
        offsets[plane] = offsets[plane - 1] + static_cast<size_t>(sizes[plane - 1][0]) *
                                                  static_cast<size_t>(sizes[plane - 1][1]);
    }
    m_bytes.resize(offsets[2] + static_cast<size_t>(sizes[2][0]) * sizes[2][1]);
    ScalerPlanes reduced;
    for (int plane = 0; plane < 3; ++plane) {
        uint8_t* const out = m_bytes.data() + offsets[plane];
        Reduction(across, plane == 0 ? down : chromaDown)(planes.Data(plane), planes.Stride(plane),
                                                          out, sizes[plane][0], sizes[plane][1]);
        reduced.data[plane] = out;
        reduced.stride[plane] = sizes[plane][0];
    }
    reduced.format = down > 1 ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P;
    return reduced;
}

}  // namespace kinetra
