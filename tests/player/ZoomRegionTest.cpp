// A dragged rectangle on the video surface narrows the zoom region in picture pixels: sides
// truncated, corners in any order, too small a result or an empty surface ignored.
#include <gtest/gtest.h>

#include "ZoomRegion.h"

namespace {

// One row of the table: a starting region, a drag from a to b in surface pixels on a surface of
// size frame, and what must follow. Where applied is false, the last four numbers repeat the
// starting region, since a refused drag must leave it alone.
struct Case {
    const char* name;
    int regionLeft, regionTop, regionRight, regionBottom;
    QPoint a, b;
    QSize frame;
    bool applied;
    int left, top, right, bottom;  // the region afterwards
};

// A surface position is scaled by region size over surface size, then offset by the region's
// corner. Inside a zoomed region, x 400 of 800 over a region 200 wide from 200 gives 200 + 400 *
// 200 / 800 = 300. In the truncation row, 299 * 100 / 300 = 99.67 becomes 99.
const Case kCases[] = {
    {"whole picture, half-size surface",
     0,
     0,
     1920,
     1080,
     {100, 100},
     {200, 150},
     {960, 540},
     true,
     200,
     200,
     400,
     300},
    {"corners reversed",
     0,
     0,
     1920,
     1080,
     {200, 150},
     {100, 100},
     {960, 540},
     true,
     200,
     200,
     400,
     300},
    {"inside a zoomed region",
     200,
     200,
     400,
     300,
     {400, 200},
     {800, 400},
     {800, 400},
     true,
     300,
     250,
     400,
     300},
    {"sides truncated", 0, 0, 100, 100, {1, 1}, {299, 299}, {300, 300}, true, 0, 0, 99, 99},
    {"15 pixels wide",
     0,
     0,
     1920,
     1080,
     {100, 100},
     {115, 300},
     {1920, 1080},
     false,
     0,
     0,
     1920,
     1080},
    {"15 pixels high",
     0,
     0,
     1920,
     1080,
     {100, 100},
     {300, 115},
     {1920, 1080},
     false,
     0,
     0,
     1920,
     1080},
    {"16 pixels", 0, 0, 1920, 1080, {100, 100}, {116, 116}, {1920, 1080}, true, 100, 100, 116, 116},
    {"empty surface", 0, 0, 1920, 1080, {0, 0}, {100, 100}, {0, 540}, false, 0, 0, 1920, 1080},
};

class ZoomRegionTest : public ::testing::TestWithParam<Case> {};

TEST_P(ZoomRegionTest, DragNarrowsTheRegion)
{
    const Case& c = GetParam();
    ZoomRegion region;
    // Must precede the four sides, because setting the picture size resets the region to the whole
    // picture.
    region.SetPictureSize(1920, 1080);
    region.left = c.regionLeft;
    region.top = c.regionTop;
    region.right = c.regionRight;
    region.bottom = c.regionBottom;
    EXPECT_EQ(region.ZoomInto(c.a, c.b, c.frame), c.applied) << c.name;
    EXPECT_EQ(region.left, c.left) << c.name;
    EXPECT_EQ(region.top, c.top) << c.name;
    EXPECT_EQ(region.right, c.right) << c.name;
    EXPECT_EQ(region.bottom, c.bottom) << c.name;
    EXPECT_EQ(region.nPicWidth, 1920);
}

// The generated test names carry only the row's index, so the name streamed into each expectation
// is what identifies a failing row.
INSTANTIATE_TEST_SUITE_P(Drags, ZoomRegionTest, ::testing::ValuesIn(kCases));

TEST(ZoomRegion, PictureSizeResetsTheRegion)
{
    ZoomRegion region;
    EXPECT_EQ(region.right, 0);
    region.SetPictureSize(704, 576);
    EXPECT_EQ(region.left, 0);
    EXPECT_EQ(region.top, 0);
    EXPECT_EQ(region.right, 704);
    EXPECT_EQ(region.bottom, 576);
    EXPECT_EQ(region.nPicHeight, 576);
}

}  // namespace

namespace {

ZoomRegion Whole(int width, int height)
{
    ZoomRegion region;
    region.SetPictureSize(width, height);
    return region;
}

TEST(ZoomRegionScale, OneStepInAroundTheCentre)
{
    ZoomRegion region = Whole(1920, 1080);
    EXPECT_FLOAT_EQ(region.Level(), 100.0f);
    // At 130 percent the width is 1920 / 1.3 = 1476 and the height 1080 / 1.3 = 830, both
    // truncated; centring leaves margins of 222 and 125.
    ASSERT_TRUE(region.Scale(true, region.Level() + 30, 1920, 1080));
    EXPECT_EQ(QRect(QPoint(region.left, region.top), QPoint(region.right, region.bottom)),
              QRect(QPoint(222, 125), QPoint(1698, 955)));
    EXPECT_NEAR(region.Level(), 130.0f, 0.2f);
}

TEST(ZoomRegionScale, StepOutIsLimitedToTheWholePicture)
{
    ZoomRegion region = Whole(1920, 1080);
    // A level of 70 would need a region 2742 pixels wide, so it is cut to the picture, and the
    // call still reports success.
    ASSERT_TRUE(region.Scale(false, region.Level() - 30, 1920, 1080));
    EXPECT_EQ(region.left, 0);
    EXPECT_EQ(region.top, 0);
    EXPECT_EQ(region.right, 1920);
    EXPECT_EQ(region.bottom, 1080);
    // A level of 0 or less zooms out as far as the picture allows.
    ASSERT_TRUE(region.Scale(false, -5, 1920, 1080));
    EXPECT_EQ(region.right - region.left, 1920);
}

TEST(ZoomRegionScale, StepsInStopAtSixteenPixels)
{
    ZoomRegion region = Whole(320, 240);
    int steps = 0;
    // The loop relies on Scale returning false at the limit; the bound of 1000 only keeps a
    // failure from hanging, as a few dozen steps suffice.
    while (region.Scale(true, region.Level() + 30, 320, 240) && steps < 1000)
        ++steps;
    EXPECT_LT(steps, 1000);
    EXPECT_GE(region.right - region.left, ZoomRegion::kMinPixels);
    EXPECT_GE(region.bottom - region.top, ZoomRegion::kMinPixels);
    const ZoomRegion before = region;
    EXPECT_FALSE(region.Scale(true, region.Level() + 30, 320, 240));
    EXPECT_EQ(region.left, before.left);
    EXPECT_EQ(region.right, before.right);
}

TEST(ZoomRegionScale, KeptInsideThePictureNearAnEdge)
{
    ZoomRegion region = Whole(1920, 1080);
    region.left = 1800;
    region.right = 1920;
    region.top = 0;
    region.bottom = 60;
    // Level 200 means 960 x 540. Around the old centre (1860, 30) that would span 1380 to 2340 and
    // -240 to 300, so it is shifted back inside at full size, not cropped.
    ASSERT_TRUE(region.Scale(false, 200, 1920, 1080));
    EXPECT_EQ(region.right, 1920);
    EXPECT_EQ(region.left, 960);
    EXPECT_EQ(region.top, 0);
    EXPECT_EQ(region.bottom, 540);
}

TEST(ZoomRegionMove, StaysInsideThePicture)
{
    ZoomRegion region = Whole(1920, 1080);
    ASSERT_TRUE(region.Scale(true, 200, 1920, 1080));  // (480, 270) - (1440, 810)
    EXPECT_TRUE(region.MoveBy(480, 0));                // touches the right edge
    EXPECT_EQ(region.right, 1920);
    EXPECT_FALSE(region.MoveBy(1, 0));
    EXPECT_EQ(region.right, 1920);
    // Each axis is limited separately: being flush with the right edge does not block a vertical
    // move.
    EXPECT_TRUE(region.MoveBy(0, -270));  // still moves up and down
    EXPECT_EQ(region.top, 0);
    EXPECT_FALSE(region.MoveBy(0, -1));
    EXPECT_EQ(region.right - region.left, 960);
}

TEST(ZoomRegionMap, RegionInTheOverview)
{
    ZoomRegion region = Whole(1920, 1080);
    EXPECT_EQ(region.MappedTo({192, 108}), QRect(QPoint(0, 0), QPoint(192, 108)));
    ASSERT_TRUE(region.Scale(true, 200, 1920, 1080));
    // The overview is a tenth of the picture's size, so (480, 270) - (1440, 810) becomes (48, 27)
    // - (144, 81).
    EXPECT_EQ(region.MappedTo({192, 108}), QRect(QPoint(48, 27), QPoint(144, 81)));
    // Without a picture size there is nothing to scale by. A QRect with both corners at (0, 0)
    // would count as one pixel, not as null.
    EXPECT_TRUE(ZoomRegion().MappedTo({192, 108}).isNull());
}

}  // namespace
