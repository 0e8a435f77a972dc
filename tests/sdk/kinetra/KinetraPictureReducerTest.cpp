// The reduction of a picture before its colour conversion, reached inside the layer: whatever
// vector code computes it, each reduced sample is exactly the rounded mean of its block.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "decode/PicturePlanes.h"
#include "output/PictureReducer.h"

namespace {

// The rounded mean of the `across` x `down` block of `plane` whose first sample is at (x, y).
int BlockMean(const uint8_t* plane, int stride, int x, int y, int across, int down)
{
    int sum = 0;
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            sum += plane[(y + j) * stride + x + i];
        }
    }
    const int count = across * down;
    return (sum + count / 2) / count;
}

// Every factor pair on random samples, on a part of a larger picture of odd width: the planes
// start on odd addresses with odd strides, and the chroma is reduced to an odd width.
TEST(KinetraPictureReducer, EachSampleIsTheRoundedMeanOfItsBlock)
{
    constexpr int kWhole = 283;  // odd: odd luma stride, and the chroma of (283 + 1) / 2 = 142
    std::mt19937 random(7);
    const int factors[] = {1, 2, 4, 8};
    kinetra::PictureReducer reducer;
    for (const int across : factors) {
        for (const int down : factors) {
            SCOPED_TRACE(testing::Message() << across << " x " << down);
            // The part's chroma has an odd count of reduced columns and several of rows.
            const int width = 2 * across * 13;
            const int height = 2 * down * 3;
            const int wholeHeight = height + 5;
            std::vector<uint8_t> packed(kinetra::PicturePlanes::PackedSize(kWhole, wholeHeight));
            for (uint8_t& sample : packed) {
                sample = static_cast<uint8_t>(random());
            }
            const kinetra::PicturePlanes part =
                kinetra::PicturePlanes::View(packed.data(), kWhole, wholeHeight).From(3 * 2, 2);
            const kinetra::ScalerPlanes reduced = reducer.Reduce(part, width, height, across, down);
            EXPECT_EQ(reduced.format, down > 1 ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P);
            for (int plane = 0; plane < 3; ++plane) {
                SCOPED_TRACE(plane);
                const int planeDown = plane == 0 || down == 1 ? down : down / 2;
                const int planeWidth = (plane == 0 ? width : width / 2) / across;
                const int planeRows = (plane == 0 ? height : height / 2) / planeDown;
                ASSERT_EQ(reduced.stride[plane], planeWidth);
                int wrong = 0;
                for (int y = 0; y < planeRows; ++y) {
                    for (int x = 0; x < planeWidth; ++x) {
                        const int expected =
                            BlockMean(part.Data(plane), part.Stride(plane), x * across,
                                      y * planeDown, across, planeDown);
                        wrong += reduced.data[plane][y * planeWidth + x] != expected ? 1 : 0;
                    }
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// The sums of the largest blocks stay exact at the extremes of the samples.
TEST(KinetraPictureReducer, BlocksOfExtremeSamplesKeepTheirMeans)
{
    constexpr int kWidth = 64;
    constexpr int kHeight = 32;
    kinetra::PictureReducer reducer;
    for (const uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{254}, uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(value));
        const std::vector<uint8_t> packed(kinetra::PicturePlanes::PackedSize(kWidth, kHeight),
                                          value);
        const kinetra::ScalerPlanes reduced = reducer.Reduce(
            kinetra::PicturePlanes::View(packed.data(), kWidth, kHeight), kWidth, kHeight, 8, 8);
        for (int plane = 0; plane < 3; ++plane) {
            const int samples = plane == 0 ? (kWidth / 8) * (kHeight / 8) : (kWidth / 16) * 4;
            for (int i = 0; i < samples; ++i) {
                ASSERT_EQ(reduced.data[plane][i], value) << "plane " << plane << " sample " << i;
            }
        }
    }
}

}  // namespace
