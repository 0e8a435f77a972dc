// Where the zoom overview goes in its play window.
#include <gtest/gtest.h>

#include "PartZoomWnd.h"

namespace {

TEST(PartZoomWndGeometry, ScaledAndBoundedInTheBottomRightCorner)
{
    EXPECT_EQ(PartZoomWnd::Geometry({320, 240}), QRect(225, 168, 92, 69));
    EXPECT_EQ(PartZoomWnd::Geometry({1000, 800}), QRect(771, 627, 226, 170));
    EXPECT_EQ(PartZoomWnd::Geometry({100, 100}), QRect(17, 37, 80, 60));
    EXPECT_EQ(PartZoomWnd::Geometry({640, 360}), QRect(452, 253, 185, 104));
}

}  // namespace
