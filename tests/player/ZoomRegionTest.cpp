// A dragged rectangle on the video surface narrows the zoom region in picture pixels: sides
// truncated, corners in any order, too small a result or an empty surface ignored.
#include <gtest/gtest.h>

#include "ZoomRegion.h"

namespace {

struct Case {
    const char* name;
    int regionLeft, regionTop, regionRight, regionBottom;
    QPoint a, b;
    QSize frame;
    bool applied;
    int left, top, right, bottom;  // the region afterwards
};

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
