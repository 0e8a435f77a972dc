// The resolution codes with the video standard: the sizes the device configuration stands for, and
// the code the layer reports for a stream's size, which must map back to that size.
#include <gtest/gtest.h>

#include "pamiro/ResolutionTable.h"

namespace {

// In a row with known false, width and height repeat the -7 and -9 that the test presets, so the
// row also demands that a refused lookup leaves its outputs untouched.
struct CodeCase {
    int code;
    int32_t standard;
    bool known;
    int width;
    int height;
};

// The standard matters for some codes and not for others: code 3 is 704x576 under 2, 704x480 under
// 1 and refused under 0, while code 19 is 1280x720 even under 0. Code 255 under 2 expects the same
// 352x288 as code 5.
const CodeCase kCodeCases[] = {
    {3, 2, true, 704, 576},    {3, 1, true, 704, 480},    {3, 0, false, -7, -9},
    {0, 2, true, 528, 384},    {0, 1, true, 480, 320},    {1, 1, true, 352, 240},
    {2, 2, true, 176, 144},    {4, 1, true, 704, 240},    {5, 2, true, 352, 288},
    {15, 1, true, 320, 240},   {23, 1, true, 320, 240},   {26, 2, true, 352, 288},
    {68, 1, true, 320, 240},   {255, 2, true, 352, 288},  {200, 3, false, -7, -9},
    {19, 0, true, 1280, 720},  {19, 1, true, 1280, 720},  {16, 2, true, 640, 480},
    {22, 1, true, 1280, 1024}, {27, 2, true, 1920, 1080}, {50, 2, true, 720, 720},
    {61, 1, true, 384, 288},   {63, 2, true, 4096, 2160}, {67, 2, true, 2592, 1944},
};

}  // namespace

TEST(ResolutionTable, SizeOfEachCode)
{
    for (const CodeCase& c : kCodeCases) {
        // Set afresh for each row, to values no real size has, so a size left over from the
        // previous row can't pass.
        int width = -7;
        int height = -9;
        EXPECT_EQ(pamiro::SizeOfResolutionCode(c.code, c.standard, width, height), c.known)
            << "code " << c.code << " standard " << c.standard;
        EXPECT_EQ(width, c.width) << "code " << c.code << " standard " << c.standard;
        EXPECT_EQ(height, c.height) << "code " << c.code << " standard " << c.standard;
    }
}

TEST(ResolutionTable, EverySizeMapsBackToItself)
{
    // All 256 codes must resolve under both standards, whether or not the table above lists them.
    for (int code = 0; code < 256; ++code) {
        for (const int32_t standard : {1, 2}) {
            int width = 0;
            int height = 0;
            ASSERT_TRUE(pamiro::SizeOfResolutionCode(code, standard, width, height));
            pamiro::ResolutionCode back{};
            // Several codes share a size, so the code that comes back may differ: 23 under
            // standard 1 gives 320x240, which maps back to code 5. That is why sizes are compared
            // below, not codes.
            ASSERT_TRUE(pamiro::ResolutionCodeOfSize(width, height, back))
                << width << "x" << height;
            int backWidth = 0;
            int backHeight = 0;
            ASSERT_TRUE(
                pamiro::SizeOfResolutionCode(back.code, back.standard, backWidth, backHeight));
            EXPECT_EQ(backWidth, width) << "code " << code << " standard " << standard;
            EXPECT_EQ(backHeight, height) << "code " << code << " standard " << standard;
        }
    }
}

TEST(ResolutionTable, CodeOfStreamSizes)
{
    struct SizeCase {
        int width;
        int height;
        bool known;
        int code;
        int32_t standard;
    };
    // Where a size exists under both standards, one fixed pair is expected: 1280x720 gives code 19
    // with standard 2, although standard 1 yields that size too.
    const SizeCase cases[] = {
        {320, 240, true, 5, 1},    {352, 288, true, 1, 2},    {704, 576, true, 3, 2},
        {1920, 1080, true, 27, 2}, {1280, 1024, true, 22, 2}, {640, 480, true, 16, 1},
        {1280, 720, true, 19, 2},  {640, 360, false, 0, 0},   {0, 0, false, 0, 0},
    };
    for (const SizeCase& c : cases) {
        pamiro::ResolutionCode code{};
        EXPECT_EQ(pamiro::ResolutionCodeOfSize(c.width, c.height, code), c.known)
            << c.width << "x" << c.height;
        // For a refused size only the return value is checked; the zeros in those rows are
        // fillers.
        if (c.known) {
            EXPECT_EQ(code.code, c.code) << c.width << "x" << c.height;
            EXPECT_EQ(code.standard, c.standard) << c.width << "x" << c.height;
        }
    }
}
