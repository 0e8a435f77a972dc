// Where the size commands put the main window and where the popups open: the picture sizes fitted
// into the available area, the minimum size, the fall-back to maximising, and popups kept on the
// screen, all measured from the available area's own corner.
#include <gtest/gtest.h>

#include "WindowGeometry.h"

namespace {

using windowgeometry::PlayWndSizeGeometry;
using windowgeometry::PopupTopLeft;

const QSize kFrame(40, 120);
const QSize kMinimum(914, 565);

struct SizeCase {
    const char* name;
    QSize picture;
    int num, den;
    QRect available;
    bool maximize;
    QRect geometry;
};

class SizeModes : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeModes, FitTheAvailableArea)
{
    const SizeCase& c = GetParam();
    const windowgeometry::SizeTarget target =
        PlayWndSizeGeometry(kFrame, c.picture, c.num, c.den, kMinimum, c.available);
    EXPECT_EQ(target.maximize, c.maximize);
    if (!c.maximize) {
        EXPECT_EQ(target.geometry, c.geometry);
    }
}

const QRect kArea(0, 0, 1920, 1040);

INSTANTIATE_TEST_SUITE_P(
    Window, SizeModes,
    testing::Values(
        SizeCase{"OriginalCentred", {1280, 720}, 1, 1, kArea, false, {300, 100, 1320, 840}},
        SizeCase{"RaisedToTheMinimumWidth", {704, 576}, 1, 1, kArea, false, {503, 172, 914, 696}},
        SizeCase{"QuarterRaisedToTheMinimum", {352, 288}, 1, 4, kArea, false, {503, 237, 914, 565}},
        SizeCase{"HalfTruncates", {1921, 1081}, 1, 2, kArea, false, {460, 190, 1000, 660}},
        SizeCase{"TooWideKeepsItsProportions", {960, 400}, 2, 1, kArea, false, {0, 69, 1920, 901}},
        // 914 x 1080 after the minimum width, scaled to the height 1040: 880 wide.
        SizeCase{"TooHighKeepsItsProportions", {400, 960}, 1, 1, kArea, false, {520, 0, 880, 1040}},
        SizeCase{"TooLargeBothWaysMaximises", {1920, 1080}, 2, 1, kArea, true, {}},
        // A panel on the left and top of the screen: the window stays inside what is left.
        SizeCase{"OffsetArea",
                 {1280, 720},
                 1,
                 1,
                 QRect(64, 32, 1856, 1048),
                 false,
                 {64 + 268, 32 + 104, 1320, 840}}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

struct PopupCase {
    const char* name;
    QPoint bottomCentre;
    int anchorTop;
    QPoint topLeft;
};

class PopupPlacement : public testing::TestWithParam<PopupCase> {};

TEST_P(PopupPlacement, StaysOnTheScreen)
{
    const PopupCase& c = GetParam();
    EXPECT_EQ(PopupTopLeft(c.bottomCentre, c.anchorTop, QSize(210, 62), QRect(0, 0, 1920, 1040)),
              c.topLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Popup, PopupPlacement,
    testing::Values(PopupCase{"CentredUnderTheButton", {500, 300}, 274, {395, 300}},
                    PopupCase{"LeftEdgeStartsAtZero", {40, 300}, 274, {0, 300}},
                    PopupCase{"RightEdgeShiftsLeft", {1900, 300}, 274, {1710, 300}},
                    PopupCase{"BottomOpensAbove", {500, 1000}, 974, {395, 912}}),
    [](const testing::TestParamInfo<PopupCase>& info) { return info.param.name; });

TEST(PopupPlacement, AreaOffsetByAPanel)
{
    const QRect area(100, 40, 1820, 1000);
    EXPECT_EQ(PopupTopLeft({120, 300}, 274, QSize(210, 62), area), QPoint(100, 300));
    EXPECT_EQ(PopupTopLeft({500, 1020}, 994, QSize(210, 62), area), QPoint(395, 932));
}

}  // namespace
