// Where the video surface goes for each aspect mode and display size mode, against rectangles
// worked out by hand.
#include <gtest/gtest.h>

#include "DisplayLayout.h"

namespace {

// The mode, picture size and widthScale go to DisplayLayout::AspectTarget unchanged. The name ends
// up in the test's name, so it must stay unique even after its spaces and punctuation have turned
// into underscores.
struct AspectCase {
    const char* name;
    QSize bounds;
    int mode;
    int picWidth;
    int picHeight;
    int widthScale;
    QRect expected;
};

// In the tall window 300 x 9 / 16 = 168.75 is cut to 168, and the top is (700 - 168) / 2 = 266.
// With widthScale 2 a 640 x 480 picture counts as 1280 x 480, so a width of 800 gives a height of
// 300.
const AspectCase kAspectCases[] = {
    {"own ratio before the first picture", {800, 600}, 1, 0, 0, 1, {0, 0, 800, 600}},
    {"own ratio 16:9 in 4:3", {800, 600}, 1, 1280, 720, 1, {0, 75, 800, 450}},
    {"own ratio 4:3 in 16:9", {1920, 1080}, 1, 640, 480, 1, {240, 0, 1440, 1080}},
    {"fisheye 4:3 doubled is 8:3", {800, 600}, 1, 640, 480, 2, {0, 150, 800, 300}},
    {"4:3 in an exactly 4:3 window takes the height", {800, 600}, 2, 0, 0, 1, {0, 0, 800, 600}},
    {"4:3 in 16:9", {1920, 1080}, 2, 1280, 720, 1, {240, 0, 1440, 1080}},
    {"16:9 in 4:3", {800, 600}, 3, 640, 480, 1, {0, 75, 800, 450}},
    {"16:9 in a tall window", {300, 700}, 3, 0, 0, 1, {0, 266, 300, 168}},
    {"fill", {800, 600}, 0, 1280, 720, 1, {0, 0, 800, 600}},
    {"unknown mode fills", {800, 600}, 7, 1280, 720, 1, {0, 0, 800, 600}},
    {"empty window", {0, 600}, 2, 1280, 720, 1, {0, 0, 0, 600}},
};

class AspectTarget : public testing::TestWithParam<AspectCase> {};

TEST_P(AspectTarget, CentresTheRatioInTheWindow)
{
    const AspectCase& c = GetParam();
    EXPECT_EQ(DisplayLayout::AspectTarget(c.bounds, c.mode, c.picWidth, c.picHeight, c.widthScale),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, AspectTarget, testing::ValuesIn(kAspectCases),
                         [](const testing::TestParamInfo<AspectCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest takes only letters, digits and underscores here: "4:3 in
                             // 16:9" becomes 4_3_in_16_9. The cast matters because isalnum is
                             // undefined for a negative char.
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

struct PrecentCase {
    QSize bounds;
    int mode;
    QSize scaled;
    QRect expected;
};

// Modes 1 to 4 expect the scaled size times 1, 2, 1/2 and 1/4, shrunk in proportion if it exceeds
// the window, then centred. Shrunk by the height, 1280 x 300 / 720 gives 533 and the left edge
// (1000 - 533) / 2 = 233, both rounded down.
const PrecentCase kPrecentCases[] = {
    {{1920, 1080}, 0, {1280, 720}, {0, 0, 1920, 1080}},
    {{1920, 1080}, 1, {1280, 720}, {320, 180, 1280, 720}},
    {{1920, 1080}, 2, {1280, 720}, {0, 0, 1920, 1080}},  // 2560 x 1440 shrunk to fit
    {{1920, 1080}, 3, {1280, 720}, {640, 360, 640, 360}},
    {{1920, 1080}, 4, {1280, 720}, {800, 450, 320, 180}},
    {{1000, 1000}, 2, {1280, 720}, {0, 219, 1000, 562}},  // shrunk by the width
    {{1000, 300}, 1, {1280, 720}, {233, 0, 533, 300}},    // shrunk by the height
    {{1920, 1080}, 1, {0, 0}, {0, 0, 1920, 1080}},        // size not known yet
    {{1920, 1080}, 5, {1280, 720}, {0, 0, 1920, 1080}},
};

class PrecentTarget : public testing::TestWithParam<PrecentCase> {};

TEST_P(PrecentTarget, ScalesAndFits)
{
    const PrecentCase& c = GetParam();
    EXPECT_EQ(DisplayLayout::PrecentTarget(c.bounds, c.mode, c.scaled.width(), c.scaled.height()),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, PrecentTarget, testing::ValuesIn(kPrecentCases));

// Modes 2 and 3 derive the height from the width: 1280 x 3 / 4 = 960 and 704 x 9 / 16 = 396. Mode
// 1 leaves the height alone, and a zero width is refused.
TEST(ScaledPictureSize, WidthKeptHeightFromTheAspectMode)
{
    int w = 0;
    int h = 0;
    ASSERT_TRUE(DisplayLayout::ScaledPictureSize(2, 1280, 720, &w, &h));
    EXPECT_EQ(QSize(w, h), QSize(1280, 960));
    ASSERT_TRUE(DisplayLayout::ScaledPictureSize(3, 704, 576, &w, &h));
    EXPECT_EQ(QSize(w, h), QSize(704, 396));
    ASSERT_TRUE(DisplayLayout::ScaledPictureSize(1, 704, 576, &w, &h));
    EXPECT_EQ(QSize(w, h), QSize(704, 576));
    EXPECT_FALSE(DisplayLayout::ScaledPictureSize(1, 0, 576, &w, &h));
}

}  // namespace
