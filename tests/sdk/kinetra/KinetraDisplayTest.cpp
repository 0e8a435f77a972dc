// Display regions, rotation and colour on a paused picture: each refresh shows the same decoded
// picture, so a rotated or cut region is compared with the unchanged picture turned or cut the
// same way, and colour changes are measured on the shown pixels.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTransform>
#include <cmath>
#include <string>
#include <vector>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"
#include "TestSurface.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;
using kinetra_test::TestSurface;

// Weighs the channels by the BT.601 luma factors, which add up to 1, so the result runs from 0 to
// 255. A null picture divides zero by zero: the NaN fails whatever bound it is compared with.
double MeanLuma(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            sum += 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
        }
    }
    return sum / (image.width() * image.height());
}

// How far apart two pictures of one size are: the mean of the channel differences.
double Difference(const QImage& a, const QImage& b)
{
    // Pictures of different sizes get 255, the largest mean there can be, so an upper bound fails
    // for them. A lower bound is met by the size alone; it says something about the content when
    // the sizes are known to match.
    if (a.size() != b.size()) {
        return 255;
    }
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
        }
    }
    // Three channels a pixel, so the result is in channel steps: one channel off by 3 in each
    // pixel gives 1.0.
    return sum / (3.0 * a.width() * a.height());
}

// A paused picture of `Fixture()` on the main surface.
class KinetraDisplay : public ::testing::Test {
protected:
    // The clip to open. Derived fixtures override it to run the same set-up on another file; gtest
    // calls SetUp after construction, so the override is already in force there.
    virtual const char* Fixture() const { return "h264_aac.mp4"; }

    void SetUp() override
    {
        recorder.Attach(port.get());
        ASSERT_NE(Kntr4_OpenFile(port.get(), testenv::Fixture(Fixture()).c_str()), 0);
        ASSERT_NE(Kntr4_Play(port.get(), &surface), 0);
        // The count must pass 2 before the pause, so play has really delivered pictures and there
        // is one to hold. The later refreshes all draw that held picture.
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > 2; }));
        ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
        // Taken with no rotation, region, colour or enhancement set: the reference the tests turn,
        // cut or scale to get what they expect. It comes from the same refresh path as the later
        // pictures, which is why many checks can ask for exact equality.
        plain = Shown(0);
        ASSERT_FALSE(plain.isNull());
    }

    // The paused picture shown again in `region`.
    QImage Shown(int region)
    {
        // A refused refresh gives a null picture instead of the surface's old content, so that a
        // stale picture can't pass a comparison. Otherwise the surface is read at once, which
        // relies on the refresh having drawn by the time it returns.
        if (Kntr4_RefreshPlayEx(port.get(), region) == 0) {
            return QImage();
        }
        return (region == 0 ? surface : overview).Picture();
    }

    // Members go in reverse order of declaration, so the port's holder is destroyed before the
    // surfaces and the recorder the port was given. Keep `port` below them.
    CallbackRecorder recorder;
    TestSurface surface;
    TestSurface overview;
    ScopedPort port;
    QImage plain;
};

TEST_F(KinetraDisplay, RotationTurnsTheShownPicture)
{
    // Angle codes and the clockwise turn each stands for; -1 is no rotation. A code replaces the
    // one before and doesn't add to it: 1 after 0 gives 90 degrees from the plain picture, not 0.
    // Quarter turns only move pixels, so the match is exact.
    const struct {
        int angle;
        qreal degrees;
    } cases[] = {{0, -90}, {1, 90}, {2, 180}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        ASSERT_EQ(Kntr4_SetRotateAngle(port.get(), 0, c.angle), 1);
        EXPECT_EQ(Shown(0), plain.transformed(QTransform().rotate(c.degrees)));
    }
    // 3 is just past the last code and is refused as a bad parameter.
    EXPECT_EQ(Kntr4_SetRotateAngle(port.get(), 0, 3), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_PARAM));
}

TEST_F(KinetraDisplay, RegionZeroShowsItsRectangleOfTheTurnedPicture)
{
    // Left, top, right, bottom, with right and bottom outside the region: 200 - 40 by 140 - 20 is
    // the 160 x 120 that `copy` takes as width and height. Region 0 needs no surface here, as it
    // draws on the one given to Play.
    const KNTR4_RECT part{40, 20, 200, 140};
    ASSERT_EQ(Kntr4_SetDisplayRegion(port.get(), 0, &part, nullptr, 1), 1);
    EXPECT_EQ(Shown(0), plain.copy(40, 20, 160, 120));

    // Turned a quarter right the picture is 240 x 320; the rectangle lies in those pixels.
    const KNTR4_RECT tall{10, 200, 230, 310};
    // The angle is set first because the rectangle is meant for the turned picture: its bottom,
    // 310, would lie outside the 240 lines of the unturned one.
    ASSERT_EQ(Kntr4_SetRotateAngle(port.get(), 0, 1), 1);
    ASSERT_EQ(Kntr4_SetDisplayRegion(port.get(), 0, &tall, nullptr, 1), 1);
    EXPECT_EQ(Shown(0), plain.transformed(QTransform().rotate(90)).copy(10, 200, 220, 110));

    ASSERT_EQ(Kntr4_SetRotateAngle(port.get(), 0, -1), 1);
    ASSERT_EQ(Kntr4_SetDisplayRegion(port.get(), 0, nullptr, nullptr, 0), 1);
    EXPECT_EQ(Shown(0), plain) << "disabled: the whole picture again";

    // Left equals right, so there is no width to show. The next call has a good rectangle but a
    // region number past the overview's 1.
    const KNTR4_RECT empty{50, 50, 50, 80};
    EXPECT_EQ(Kntr4_SetDisplayRegion(port.get(), 0, &empty, nullptr, 1), 0);
    EXPECT_EQ(Kntr4_SetDisplayRegion(port.get(), 2, &part, nullptr, 1), 0);
}

TEST_F(KinetraDisplay, ASurfaceOfAnotherSizeGetsTheRegionScaledToIt)
{
    // Each case converts only the region's pixels straight to the surface's size; the result must
    // look like the region cut from the whole picture and scaled afterwards.
    const struct {
        const char* name;
        // Angle codes as in the rotation test. `rect` counts only where `cut` is set, in pixels of
        // the turned picture. The odd-pixel case matters for 4:2:0 pictures, where a chroma sample
        // covers two by two pixels and an odd edge falls inside one.
        int angle;
        bool cut;
        KNTR4_RECT rect;
        QSize display;
    } cases[] = {
        {"whole, halved", -1, false, {}, QSize(160, 120)},
        {"whole, enlarged", -1, false, {}, QSize(480, 360)},
        {"part, doubled", -1, true, {40, 20, 200, 140}, QSize(320, 240)},
        {"part on odd pixels", -1, true, {41, 21, 201, 141}, QSize(80, 60)},
        {"turned right, whole", 1, false, {}, QSize(120, 160)},
        {"turned left, part", 0, true, {10, 200, 230, 310}, QSize(110, 55)},
        {"turned half, part", 2, true, {40, 20, 200, 140}, QSize(80, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Kntr4_SetRotateAngle(port.get(), 0, c.angle), 1);
        // Settings last from case to case, so an uncut case has to switch the region off: "turned
        // right, whole" follows a cut one and would otherwise inherit its rectangle.
        ASSERT_EQ(Kntr4_SetDisplayRegion(port.get(), 0, c.cut ? &c.rect : nullptr, nullptr,
                                         c.cut ? 1 : 0),
                  1);
        surface.SetDisplaySize(c.display);
        const QImage shown = Shown(0);
        ASSERT_EQ(shown.size(), c.display);
        // The order matters: turn, then cut, then scale. For "turned left, part" the picture
        // becomes 240 x 320, the cut 220 x 110 and the result 110 x 55.
        QImage expected = plain.transformed(QTransform().rotate(c.angle == 0   ? -90
                                                                : c.angle == 1 ? 90
                                                                : c.angle == 2 ? 180
                                                                               : 0));
        if (c.cut) {
            expected = expected.copy(c.rect.left, c.rect.top, c.rect.right - c.rect.left,
                                     c.rect.bottom - c.rect.top);
        }
        expected = expected.scaled(c.display, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Two different scalers never agree to the pixel, so a small mean difference is allowed.
        // The size check above makes sure it is measured on the content.
        EXPECT_LT(Difference(shown, expected), 6.0);
    }
    surface.SetDisplaySize(plain.size());
    ASSERT_EQ(Kntr4_SetRotateAngle(port.get(), 0, -1), 1);
    ASSERT_EQ(Kntr4_SetDisplayRegion(port.get(), 0, nullptr, nullptr, 0), 1);
    EXPECT_EQ(Shown(0), plain) << "at the picture's own size, exactly the picture";
}

TEST_F(KinetraDisplay, OverviewShowsTheWholePictureTurnedByItsOwnAngle)
{
    EXPECT_EQ(Kntr4_RefreshPlayEx(port.get(), 1), 0) << "no overview yet";
    const KNTR4_RECT part{40, 20, 200, 140};
    const KNTR4_RECT whole{0, 0, 320, 240};
    ASSERT_EQ(Kntr4_SetDisplayRegion(port.get(), 0, &part, nullptr, 1), 1);
    // Unlike region 0, the overview has no surface from Play, so a null one is refused and the
    // same call succeeds once `overview` is passed.
    EXPECT_EQ(Kntr4_SetDisplayRegion(port.get(), 1, &whole, nullptr, 1), 0) << "needs a surface";
    ASSERT_EQ(Kntr4_SetDisplayRegion(port.get(), 1, &whole, &overview, 1), 1);
    // Region 0 is still cut to `part` here, so a match with the full picture shows that its
    // rectangle doesn't reach the overview.
    EXPECT_EQ(Shown(1), plain);
    ASSERT_EQ(Kntr4_SetRotateAngle(port.get(), 1, 2), 1);
    EXPECT_EQ(Shown(1), plain.transformed(QTransform().rotate(180)));
    EXPECT_EQ(Shown(0), plain.copy(40, 20, 160, 120)) << "region 0 keeps its own settings";

    ASSERT_EQ(Kntr4_SetDisplayRegion(port.get(), 1, nullptr, nullptr, 0), 1);
    EXPECT_EQ(Kntr4_RefreshPlayEx(port.get(), 1), 0);
}

TEST_F(KinetraDisplay, ColourChangesTheShownPixelsAndIsReportedBack)
{
    int32_t b = 0, c = 0, s = 0, h = 0;
    ASSERT_EQ(Kntr4_GetColor(port.get(), 0, &b, &c, &s, &h), 1);
    // 64 is neutral for all four values. The checks below move the first from 128 down to 0, and
    // 129 is refused.
    EXPECT_EQ(std::vector<int32_t>({b, c, s, h}), std::vector<int32_t>({64, 64, 64, 64}));
    const double base = MeanLuma(plain);

    ASSERT_EQ(Kntr4_SetColor(port.get(), 0, 128, 64, 64, 64), 1);
    EXPECT_GT(MeanLuma(Shown(0)), base + 20);
    ASSERT_EQ(Kntr4_SetColor(port.get(), 0, 0, 64, 64, 64), 1);
    EXPECT_LT(MeanLuma(Shown(0)), base - 20);

    // Each call sets all four values, so this one also puts the first back to 64 while taking the
    // third to 0.
    ASSERT_EQ(Kntr4_SetColor(port.get(), 0, 64, 64, 0, 64), 1);
    const QColor grey = Shown(0).pixelColor(100, 100);
    EXPECT_NEAR(grey.red(), grey.blue(), 6) << "no saturation: grey";
    EXPECT_NEAR(grey.green(), grey.blue(), 6);

    // The refused call names 64 for the third value while 0 is in force. Reading back 0 shows that
    // nothing of it was applied, not even its valid part.
    EXPECT_EQ(Kntr4_SetColor(port.get(), 0, 129, 64, 64, 64), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_PARAM));
    ASSERT_EQ(Kntr4_GetColor(port.get(), 0, &b, &c, &s, &h), 1);
    EXPECT_EQ(std::vector<int32_t>({b, c, s, h}), std::vector<int32_t>({64, 64, 0, 64}))
        << "a refused change keeps the values";

    ASSERT_EQ(Kntr4_SetColor(port.get(), 0, 64, 64, 64, 64), 1);
    EXPECT_EQ(Shown(0), plain) << "neutral again: no filter at all";
}

// The caller's default enhancement parameters, module mask in field 0.
VieParam DefaultVieParam(int32_t modules)
{
    return VieParam{{modules, 0, 0, 0, 25, 0, 0, 0, 220, 26, 0, 60, 80, 2, 5, 50, 0, 0}};
}

TEST_F(KinetraDisplay, EachEnhancementModuleChangesThePicture)
{
    // One bit a module. Each round ends with its module off and the plain picture back, so the
    // next one measures a single module.
    const int32_t modules[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    for (const int32_t module : modules) {
        SCOPED_TRACE(module);
        const VieParam params = DefaultVieParam(module);
        ASSERT_EQ(Kntr4_VIE_SetParaConfig(port.get(), &params), 1);
        // The mask in the parameters switches the module on by itself. The bound is low as some
        // modules change little: over 320 x 240 pixels it still asks for more than 11520 channel
        // steps in total.
        EXPECT_GT(Difference(Shown(0), plain), 0.05);
        ASSERT_EQ(Kntr4_VIE_SetModuConfig(port.get(), module, 0), 1);
        EXPECT_EQ(Shown(0), plain) << "switched off";
    }
    EXPECT_EQ(Kntr4_VIE_SetModuConfig(port.get(), 0x100, 1), 0);
    EXPECT_EQ(Kntr4_VIE_SetParaConfig(port.get(), nullptr), 0);
}

TEST_F(KinetraDisplay, EnhancementRegionLeavesTheRestAlone)
{
    ASSERT_EQ(Kntr4_VIE_SetModuConfig(port.get(), 0x02, 1), 1);
    const VieParam params = DefaultVieParam(0x02);
    ASSERT_EQ(Kntr4_VIE_SetParaConfig(port.get(), &params), 1);
    const KNTR4_RECT part{160, 0, 320, 240};
    ASSERT_EQ(Kntr4_VIE_SetRegion(port.get(), 0, &part), 1);
    const QImage shown = Shown(0);
    // The region starts at column 160. Columns 150 to 169 are left out of both comparisons, so an
    // effect that spreads a little over the edge doesn't decide the result.
    EXPECT_LT(Difference(shown.copy(0, 0, 150, 240), plain.copy(0, 0, 150, 240)), 0.5);
    EXPECT_GT(Difference(shown.copy(170, 0, 150, 240), plain.copy(170, 0, 150, 240)), 0.05);
    ASSERT_EQ(Kntr4_VIE_SetRegion(port.get(), 0, nullptr), 1) << "the whole picture again";
    EXPECT_GT(Difference(Shown(0).copy(0, 0, 150, 240), plain.copy(0, 0, 150, 240)), 0.05);
    EXPECT_EQ(Kntr4_VIE_SetRegion(port.get(), 1, &part), 0);
}

class KinetraFisheye : public KinetraDisplay {
protected:
    const char* Fixture() const override { return "recording_h264_ext.rec"; }

    static bool SetView(int32_t port, uint8_t mode)
    {
        // Byte 0 picks the view, 0 for raw and 1 for dewarped; the rest of the record is the same
        // for both.
        uint8_t record[20] = {mode, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
        return Kntr4_SR_SetConfig(port, KNTR4_SR_VIEW_MODE, record) == 1;
    }
    static bool Step(int32_t port, float pan, float tilt, float zoom)
    {
        float step[4] = {pan, tilt, 0, zoom};
        // `rotate` only points at the local array, so the call must have read the step by the time
        // it returns.
        const KNTR4_SR_ROTATE rotate{step, 0};
        return Kntr4_SR_Rotate(port, &rotate) == 1;
    }
};

TEST_F(KinetraFisheye, PtzViewDewarpsAndMovesWithEachStep)
{
    ASSERT_TRUE(SetView(port.get(), 1));
    const QImage ptz = Shown(0);
    EXPECT_EQ(ptz.size(), QSize(2 * plain.width(), plain.height()));
    EXPECT_GT(Difference(ptz, plain), 5) << "the dewarped view is not the raw picture";

    ASSERT_TRUE(Step(port.get(), 0.3f, 0, 0));
    const QImage panned = Shown(0);
    // Each step is compared with the view just before it, not with the first one, so every
    // movement has to show an effect of its own.
    EXPECT_GT(Difference(panned, ptz), 5) << "pan turns the view";
    ASSERT_TRUE(Step(port.get(), 0, -0.2f, 0));
    const QImage tilted = Shown(0);
    EXPECT_GT(Difference(tilted, panned), 5) << "tilt turns the view";
    ASSERT_TRUE(Step(port.get(), 0, 0, 1.0f));
    EXPECT_GT(Difference(Shown(0), tilted), 5) << "zoom narrows it";

    ASSERT_TRUE(SetView(port.get(), 0));
    const QImage raw = Shown(0);
    ASSERT_EQ(raw.size(), plain.size());
    EXPECT_LT(Difference(raw, plain), 1) << "the raw view again, as recorded";
}

// The bounds of the bright pixels of a picture.
QRect BrightPart(const QImage& image)
{
    // Starts null, and uniting with a null rectangle gives the other one, so the first bright
    // pixel sets the bounds. With none the width stays 0. A single stray bright pixel widens the
    // result.
    QRect bright;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 128) {
                bright |= QRect(x, y, 1, 1);
            }
        }
    }
    return bright;
}

class KinetraFisheyeDisc : public KinetraFisheye {
protected:
    const char* Fixture() const override { return "recording_disc_ext.rec"; }
};

// A disc in the middle of the lens circle, seen straight on, stays round in every view: the
// dewarped views are twice as wide as the picture and the play window shows them at that shape;
// the raw view is the picture as recorded.
TEST_F(KinetraFisheyeDisc, DiscStaysRoundInEveryView)
{
    const QRect disc = BrightPart(plain);
    // The checks below measure against this width, so a clip without the expected disc stops the
    // test here.
    ASSERT_NEAR(disc.width(), 60, 3);
    const struct {
        const char* name;
        uint8_t mode;
        float zoom;
        int widthFactor;
    } cases[] = {{"raw", 0, 0, 1}, {"dewarped", 1, 0, 2}, {"dewarped, zoomed", 1, 0.5f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetView(port.get(), c.mode));
        ASSERT_TRUE(Step(port.get(), 0, 0, c.zoom));
        const QImage view = Shown(0);
        ASSERT_EQ(view.size(), QSize(c.widthFactor * plain.width(), plain.height()));
        const QRect round = BrightPart(view);
        EXPECT_NEAR(round.center().x(), view.width() / 2, 3);
        EXPECT_NEAR(round.center().y(), view.height() / 2, 3);
        // Roundness is width against height. A view twice as wide that merely stretched the
        // picture would show the disc about 120 by 60 and fail.
        EXPECT_NEAR(round.width(), round.height(), 4);
        EXPECT_GE(round.width(), disc.width() - 3);
    }
}

// A fisheye view is the open medium's: a plain file opened next on the port shows as decoded.
TEST_F(KinetraFisheyeDisc, NextMediumStartsPlain)
{
    ASSERT_TRUE(SetView(port.get(), 1));
    ASSERT_EQ(Shown(0).width(), 2 * plain.width());
    ASSERT_NE(Kntr4_Stop(port.get()), 0);
    ASSERT_NE(Kntr4_CloseFile(port.get()), 0);
    ASSERT_NE(Kntr4_OpenFile(port.get(), testenv::Fixture("h264_aac.mp4").c_str()), 0);
    // The recorder's count runs on across media, so the wait needs the count from before this
    // Play; without it the first clip's pictures would satisfy it at once.
    const int before = recorder.pictures;
    ASSERT_NE(Kntr4_Play(port.get(), &surface), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > before + 2; }));
    ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
    EXPECT_EQ(Shown(0).size(), QSize(320, 240));
}

TEST_F(KinetraFisheye, CaptureWritesTheViewAsShown)
{
    ASSERT_TRUE(SetView(port.get(), 1));
    ASSERT_TRUE(Step(port.get(), 0.5f, 0.1f, 0.5f));
    const QImage shown = Shown(0);
    const std::string bmp = ::testing::TempDir() + "/fisheye.bmp";
    const std::string jpeg = ::testing::TempDir() + "/fisheye.jpeg";
    ASSERT_EQ(Kntr4_SR_Capture(port.get(), 0, bmp.c_str()), 1);
    ASSERT_EQ(Kntr4_SR_Capture(port.get(), 1, jpeg.c_str()), 1);
    // Format 0 is BMP, which is lossless and must match almost exactly; 1 is JPEG, which gets room
    // for its compression loss. A file that can't be loaded gives a null picture, whose size
    // differs, and fails both bounds.
    EXPECT_LT(Difference(QImage(QString::fromStdString(bmp)), shown), 1);
    EXPECT_LT(Difference(QImage(QString::fromStdString(jpeg)), shown), 8);
    EXPECT_GT(Difference(QImage(QString::fromStdString(bmp)), plain), 5);
}

TEST_F(KinetraFisheye, RefusesUnknownKindsAndMissingRecords)
{
    EXPECT_EQ(Kntr4_SR_SetConfig(port.get(), KNTR4_SR_VIEW_MODE, nullptr), 0);
    // The record is not null here, so it is the kind that gets refused; the error code is read
    // before another call can replace it.
    EXPECT_EQ(Kntr4_SR_SetConfig(port.get(), 1, "x"), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_NOT_SUPPORTED));
    EXPECT_EQ(Kntr4_SR_Rotate(port.get(), nullptr), 0);
    EXPECT_EQ(Kntr4_SR_Capture(port.get(), 0, nullptr), 0);
}

}  // namespace
