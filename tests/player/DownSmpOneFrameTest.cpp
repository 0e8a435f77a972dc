// The thumbnail down-scaler on frames with a known luma ramp: band sizes, exact sampled pixels and
// the refusals.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "DownSmpOneFrame.h"

namespace {

constexpr unsigned char kSrcU = 90;
constexpr unsigned char kSrcV = 160;

// Luma (x + 3y) mod 256, constant chroma.
std::vector<unsigned char> MakeSource(int width, int height)
{
    std::vector<unsigned char> frame(static_cast<size_t>(width) * height * 3 / 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame[static_cast<size_t>(y) * width + x] =
                static_cast<unsigned char>((x + 3 * y) & 255);
    const size_t luma = static_cast<size_t>(width) * height;
    std::fill(frame.begin() + luma, frame.begin() + luma + luma / 4, kSrcU);
    std::fill(frame.begin() + luma + luma / 4, frame.end(), kSrcV);
    return frame;
}

struct Probe {
    int x, y;
    int luma;
};

struct Case {
    int srcWidth, srcHeight;
    // Letterbox: black rows above and below; pillarbox: black columns left and right.
    bool letterbox;
    int bandBefore, picture, bandAfter;
    Probe probes[2];
};

// Hand-computed: a destination pixel averages source (col, row) and (col + h, row) with
// row = h + (S * y >> 10), col = S * x >> 10 relative to the picture's corner.
const Case kCases[] = {
    // step 20 (S 20480, h 10): (0,0) averages L(0,10)=30 and L(10,10)=40; (5,2) L(100,50)=250 and
    // L(110,50)=4 (wrapped).
    {1920, 1080, true, 4, 52, 8, {{0, 4, 35}, {5, 6, 127}}},
    // step 9 (h 4): (0,0) L(0,4)=12, L(4,4)=16; (10,3) L(90,31)=183, L(94,31)=187.
    {704, 576, false, 8, 78, 10, {{8, 0, 14}, {18, 3, 185}}},
    // step 7.5 (S 7680, h 3): (0,0) L(0,3)=9, L(3,3)=12; (1,1) L(7,10)=37, L(10,10)=40.
    {640, 480, false, 4, 84, 8, {{4, 0, 11}, {5, 1, 39}}},
};

class DownSmpTest : public ::testing::TestWithParam<Case> {};

TEST_P(DownSmpTest, BandsAndSampledPixelsAreExact)
{
    const Case& c = GetParam();
    constexpr std::ptrdiff_t dw = 96, dh = 64;
    std::vector<unsigned char> src = MakeSource(c.srcWidth, c.srcHeight);
    std::vector<unsigned char> dst(dw * dh * 3 / 2, 0xAA);
    DownSmpParam param{src.data(), c.srcWidth, c.srcHeight, dst.data(), dw, dh};
    ASSERT_EQ(TOVDS_DownSmpOneFrame(&param), DOWNSMP_OK);
    ASSERT_EQ(c.bandBefore + c.picture + c.bandAfter, c.letterbox ? dh : dw);

    const unsigned char* u = dst.data() + dw * dh;
    const unsigned char* v = u + dw * dh / 4;
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            const int along = c.letterbox ? y : x;
            const bool band = along < c.bandBefore || along >= c.bandBefore + c.picture;
            if (band) {
                ASSERT_EQ(dst[y * dw + x], 0) << x << "," << y;
            }
            if (x % 2 == 0 && y % 2 == 0) {
                const int ci = (y / 2) * (dw / 2) + x / 2;
                ASSERT_EQ(u[ci], band ? 128 : kSrcU) << x << "," << y;
                ASSERT_EQ(v[ci], band ? 128 : kSrcV) << x << "," << y;
            }
        }
    }
    // The picture's first and last lines carry picture data, not black.
    const int first = c.bandBefore, last = c.bandBefore + c.picture - 1;
    for (int line : {first, last}) {
        int nonBlack = 0;
        for (int i = 0; i < (c.letterbox ? dw : dh); ++i)
            nonBlack += (c.letterbox ? dst[line * dw + i] : dst[i * dw + line]) != 0;
        EXPECT_GT(nonBlack, 0) << "line " << line;
    }
    for (const Probe& probe : c.probes)
        EXPECT_EQ(dst[probe.y * dw + probe.x], probe.luma) << probe.x << "," << probe.y;
}

INSTANTIATE_TEST_SUITE_P(Layouts, DownSmpTest, ::testing::ValuesIn(kCases));

TEST(DownSmpOneFrame, SameSizeIsAnExactCopy)
{
    std::vector<unsigned char> src = MakeSource(96, 64);
    std::vector<unsigned char> dst(src.size(), 0);
    DownSmpParam param{src.data(), 96, 64, dst.data(), 96, 64};
    ASSERT_EQ(TOVDS_DownSmpOneFrame(&param), DOWNSMP_OK);
    EXPECT_EQ(dst, src);
}

TEST(DownSmpOneFrame, RefusesBadRecords)
{
    std::vector<unsigned char> src(2000 * 2000 * 3 / 2);
    std::vector<unsigned char> dst(96 * 64 * 3 / 2);
    struct Bad {
        int sw, sh, dw, dh;
        bool nullSrc, nullDst;
    };
    const Bad bad[] = {
        {90, 64, 96, 64, false, false},    // wider destination, 90 not a multiple of 4
        {100, 70, 96, 64, false, false},   // 70 not a multiple of 4
        {96, 60, 96, 64, false, false},    // higher destination
        {640, 480, 0, 64, false, false},   // empty destination
        {640, 480, 96, -4, false, false},  // negative size
        {640, 480, 96, 64, true, false},  {640, 480, 96, 64, false, true},
    };
    for (const Bad& b : bad) {
        DownSmpParam param{b.nullSrc ? nullptr : src.data(), b.sw, b.sh,
                           b.nullDst ? nullptr : dst.data(), b.dw, b.dh};
        EXPECT_EQ(TOVDS_DownSmpOneFrame(&param), DOWNSMP_ERR_REFUSED) << b.sw << "x" << b.sh;
    }
    EXPECT_EQ(TOVDS_DownSmpOneFrame(nullptr), DOWNSMP_ERR_NULL_PARAM);
}

}  // namespace
