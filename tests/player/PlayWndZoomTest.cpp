// Electronic zoom over a call-recording fake of the playback layer: switching it on and off, the
// zoom rectangle driving display region 0, the overview showing region 1 with the rectangle drawn,
// steps by the wheel, a rectangle dragged on the video, panning in the overview, rotation, the
// overview hiding itself, and the end of zoom with the play.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "CLanguageParser.h"
#include "CPlayHelper.h"
#include "FakeKinetra.h"
#include "OpenInfo.h"
#include "PartZoomWnd.h"
#include "PlayWndTestBench.h"
#include "TestEnv.h"
#include "VideoSurfaceLabel.h"

namespace {

// An upper limit only: a wait ends as soon as its condition holds.
constexpr int kWaitMs = 8000;

FakeKinetra& K()
{
    return FakeKinetra::Get();
}

using Args = std::vector<long long>;

// The last rectangle handed to display region `region`: left, top, right, bottom, surface set,
// enabled.
Args LastRegion(int region)
{
    // Searches backwards for the newest call on the region. The first two arguments are dropped,
    // the second being the region number, which leaves six values. Without any such call the
    // result is empty, so a comparison fails instead of reading a missing entry.
    const std::vector<FakeCall> calls = K().Calls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == "Kntr4_SetDisplayRegion" && it->args.at(1) == region)
            return Args(it->args.begin() + 2, it->args.end());
    return {};
}

// GetZoomRegion hands out the height before the width. They are swapped here, so the expected
// lists read width, height, left, top, right, bottom.
Args RegionOf(CPlayWnd* wnd)
{
    int h = 0, w = 0, l = 0, t = 0, r = 0, b = 0;
    wnd->GetZoomRegion(&h, &w, &l, &t, &r, &b);
    return {w, h, l, t, r, b};
}

// Sent straight to the window, so the real mouse position does not matter. A delta of 120 is one
// notch of an ordinary wheel.
void Wheel(CPlayWnd* wnd, int delta)
{
    QWheelEvent event(QPointF(50, 50), wnd->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(wnd, &event);
}

// A pixel of the zoom pen (whatever the skin's colour) on a white picture.
bool DarkAt(const QImage& image, QPoint point)
{
    // Adds up how far each channel is from white. White gives 0, a light grey of 240 gives 45 and
    // does not count, and pure red gives 510.
    const QRgb pixel = image.pixel(point);
    return (255 - qRed(pixel)) + (255 - qGreen(pixel)) + (255 - qBlue(pixel)) > 60;
}

// On a plain white frame, only what is drawn over the video can be dark.
QImage White(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

PartZoomWnd* Overview(CPlayWnd* wnd)
{
    return wnd->findChild<PartZoomWnd*>();
}

}  // namespace

class PlayWndZoomTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void switchOnShowsRegionsAndOverview();
    void wheelStepsDriveRegionZero();
    void overviewShowsRegionOneWithTheRectangle();
    void rectangleDraggedOnTheVideo();
    void overviewDragPansInsideThePicture();
    void rotationExchangesTheSides();
    void overviewHidesAndDoubleClickHidesIt();
    void stopEndsZoom();
    void fisheyeRefusesTheReset();

private:
    // A 640 x 480 picture paused in a 640 x 480 window on screen.
    static void Prepare(PlayWndTestBench& bench);
};

void PlayWndZoomTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

// QVERIFY returns from the function it stands in, so a failed check here ends this helper only.
// The calling test is marked as failed but runs on.
void PlayWndZoomTest::Prepare(PlayWndTestBench& bench)
{
    bench.Show({640, 480});
    QVERIFY(bench.Reach(CPlayWnd::STATE_PAUSED));
}

void PlayWndZoomTest::switchOnShowsRegionsAndOverview()
{
    PlayWndTestBench bench;
    // Zoom is refused in a stopped window. Once the window is paused, asking for the state it is
    // already in also returns false, first for off and later for on.
    QVERIFY(bench.Reach(CPlayWnd::STATE_STOPPED));
    QVERIFY(!bench.wnd->SetPartZoom(true));
    Prepare(bench);
    QVERIFY(!bench.wnd->SetPartZoom(false));
    QVERIFY(bench.wnd->SetPartZoom(true));
    QVERIFY(bench.wnd->IsPartZoom());
    QVERIFY(!bench.wnd->SetPartZoom(true));
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 0, 0, 640, 480}));
    QCOMPARE(LastRegion(0), (Args{0, 0, 640, 480, 1, 1}));
    QCOMPARE(LastRegion(1), (Args{0, 0, 640, 480, 1, 1}));
    // Sent for region 1, the overview; -1 stands for a picture that is not rotated.
    QCOMPARE(K().LastArgs("Kntr4_SetRotateAngle"), (Args{bench.wnd->GetPort(), 1, -1}));
    PartZoomWnd* overview = Overview(bench.wnd);
    QVERIFY(overview != nullptr);
    QVERIFY(overview->isVisible());
    QCOMPARE(overview->geometry(), PartZoomWnd::Geometry({640, 480}));
    QCOMPARE(K().regionSurface[1], overview->GetDisplayWndId());
    QVERIFY(bench.wnd->cursor().shape() != Qt::ArrowCursor);
    // Paused, the overview is refreshed every 40 ms.
    K().ClearCalls();
    // Three calls tell a repeating refresh from a single one made at the switch.
    QTRY_VERIFY_WITH_TIMEOUT(K().Count("Kntr4_RefreshPlayEx") >= 3, kWaitMs);
    QVERIFY(bench.wnd->SetPartZoom(false));
    QVERIFY(!overview->isVisible());
    // A region that is switched off gets -1 for all its sides, no surface, and is disabled.
    QCOMPARE(LastRegion(1), (Args{-1, -1, -1, -1, 0, 0}));
    QCOMPARE(bench.wnd->cursor().shape(), Qt::ArrowCursor);
}

void PlayWndZoomTest::wheelStepsDriveRegionZero()
{
    PlayWndTestBench bench;
    Prepare(bench);
    QVERIFY(bench.wnd->SetPartZoom(true));
    // 640 / 1.3 gives 492 and 480 / 1.3 gives 369. The margins are (640 - 492) / 2 = 74 and (480 -
    // 369) / 2 = 55.5, which ends up as 56, so the far corner lies at 566, 425.
    Wheel(bench.wnd, 120);
    // Level 130 around the centre: 492 x 369.
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 74, 56, 566, 425}));
    QCOMPARE(LastRegion(0), (Args{74, 56, 566, 425, 1, 1}));
    Wheel(bench.wnd, 60);  // half a notch: no step
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 74, 56, 566, 425}));
    Wheel(bench.wnd, -120);
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 0, 0, 640, 480}));
    // A step in and a step out cancel exactly, with no rounding left over in the region.
    QVERIFY(bench.wnd->On_PartZoomScalePlus());
    QVERIFY(bench.wnd->On_PartZoomScaleMinus());
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 0, 0, 640, 480}));
}

void PlayWndZoomTest::overviewShowsRegionOneWithTheRectangle()
{
    PlayWndTestBench bench;
    Prepare(bench);
    QVERIFY(bench.wnd->SetPartZoom(true));
    // Level 200 halves both sides to 320 x 240, leaving margins of 160 and 120.
    QVERIFY(bench.wnd->ScaleZoomRegion(true, 200));  // (160, 120) - (480, 360)
    bench.wnd->UpdateMainWndRegion();
    QCOMPARE(LastRegion(0), (Args{160, 120, 480, 360, 1, 1}));
    // The layer renders the whole picture on the overview's surface; the rectangle is drawn over.
    PartZoomWnd* overview = Overview(bench.wnd);
    auto* surface = static_cast<media::VideoSurface*>(K().regionSurface[1]);
    QVERIFY(surface != nullptr);
    surface->PresentFrame(White({640, 480}));
    auto* label = overview->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    // The label sits inside a frame 2 pixels wide on each side, hence 4 less in both directions.
    QCOMPARE(label->size(), overview->size() - QSize(4, 4));
    const QImage shown = label->grab().toImage();
    // 160 of 640 and 120 of 480 are a quarter, 480 of 640 and 360 of 480 three quarters, so the
    // same fractions hold in the label whatever its size. Building the QRect from two points makes
    // right() the three-quarter column itself.
    const QRect expected(QPoint(label->width() / 4, label->height() / 4),
                         QPoint(label->width() * 3 / 4, label->height() * 3 / 4));
    // Three edges are probed at their middles. The centre and a point near the corner must stay
    // white, so a filled rectangle would fail.
    QVERIFY(DarkAt(shown, QPoint(expected.center().x(), expected.top())));
    QVERIFY(DarkAt(shown, QPoint(expected.left(), expected.center().y())));
    QVERIFY(DarkAt(shown, QPoint(expected.right(), expected.center().y())));
    QVERIFY(!DarkAt(shown, expected.center()));
    QVERIFY(!DarkAt(shown, QPoint(5, 5)));
}

void PlayWndZoomTest::rectangleDraggedOnTheVideo()
{
    PlayWndTestBench bench;
    Prepare(bench);
    QVERIFY(bench.wnd->SetPartZoom(true));
    // The overview holds a label of the same name; findChild returns the match nearest to the
    // window in the object tree.
    auto* surface = bench.wnd->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    surface->PresentFrame(White({640, 480}));
    QTest::mousePress(bench.wnd, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
    QTest::mouseMove(bench.wnd, QPoint(300, 200));
    // While dragging, the rectangle is drawn over the video in the surface's pixels.
    const QImage dragging = surface->grab().toImage();
    // One point on the top edge, one on the right edge and one inside, which must stay white.
    QVERIFY(DarkAt(dragging, QPoint(200, 80)));
    QVERIFY(DarkAt(dragging, QPoint(300, 150)));
    QVERIFY(!DarkAt(dragging, QPoint(200, 150)));
    QTest::mouseRelease(bench.wnd, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    // Window and picture are both 640 x 480 and the whole picture was shown, so the dragged points
    // become the region unchanged.
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 100, 80, 300, 200}));
    QCOMPARE(LastRegion(0), (Args{100, 80, 300, 200, 1, 1}));
    QVERIFY(!DarkAt(surface->grab().toImage(), QPoint(200, 80)));
    // A rectangle of 15 picture pixels leaves the region as it was.
    QTest::mousePress(bench.wnd, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The window now shows a region 200 pixels wide across 640, so the drag of 48 window pixels
    // covers 48 * 200 / 640 = 15 picture pixels. The height of the drag is ample; the width alone
    // makes it too small.
    QTest::mouseRelease(bench.wnd, Qt::LeftButton, Qt::NoModifier, QPoint(58, 300));
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 100, 80, 300, 200}));
}

void PlayWndZoomTest::overviewDragPansInsideThePicture()
{
    PlayWndTestBench bench;
    Prepare(bench);
    QVERIFY(bench.wnd->SetPartZoom(true));
    QVERIFY(bench.wnd->ScaleZoomRegion(true, 200));  // (160, 120) - (480, 360)
    PartZoomWnd* overview = Overview(bench.wnd);
    auto* label = overview->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    // Picture pixels per overview pixel, by which a drag in the overview is multiplied.
    const double scale = 640.0 / label->width();
    // The 2 skips the overview's frame. The middle of the label lies inside the centred rectangle,
    // so the press takes hold of it.
    const QPoint inside(2 + label->width() / 2, 2 + label->height() / 2);
    QTest::mousePress(overview, Qt::LeftButton, Qt::NoModifier, inside);
    // The event states that the left button is held, which makes it a drag, and lies 10 pixels to
    // the right of the press.
    QMouseEvent move(QEvent::MouseMove, inside + QPoint(10, 0), overview->mapToGlobal(inside),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(overview, &move);
    // The fraction is cut off, not rounded: a factor of 4.25 would turn 10 pixels into 42. Both
    // sides move by the same amount, so the region keeps its size.
    const int dx = static_cast<int>(10 * static_cast<float>(scale));
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 160 + dx, 120, 480 + dx, 360}));
    QCOMPARE(LastRegion(0), (Args{160 + dx, 120, 480 + dx, 360, 1, 1}));
    // Past the picture's edge the region stays at its last place inside.
    QVERIFY(!bench.wnd->On_PartZoomRectMove(1000, 0));
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 160 + dx, 120, 480 + dx, 360}));
    // A press outside the rectangle starts no drag.
    QTest::mouseRelease(overview, Qt::LeftButton);
    // Just inside the frame, this point falls in the label's top left corner, far from a rectangle
    // that starts a quarter of the way in.
    QTest::mousePress(overview, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QMouseEvent other(QEvent::MouseMove, QPoint(13, 3), overview->mapToGlobal(QPoint(13, 3)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(overview, &other);
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 160 + dx, 120, 480 + dx, 360}));
    // The reset button brings the whole picture back.
    overview->findChild<QPushButton*>("m_pBtnReset")->click();
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 0, 0, 640, 480}));
}

void PlayWndZoomTest::rotationExchangesTheSides()
{
    PlayWndTestBench bench;
    Prepare(bench);
    QVERIFY(bench.wnd->SetPartZoom(true));
    QVERIFY(bench.wnd->ScaleZoomRegion(true, 200));
    // Rotation also drops the zoom: the region returns to the whole picture, now 480 x 640,
    // instead of turning the zoomed part.
    QVERIFY(bench.wnd->SetRotateAngle(0));
    QCOMPARE(RegionOf(bench.wnd), (Args{480, 640, 0, 0, 480, 640}));
    QCOMPARE(K().LastArgs("Kntr4_SetRotateAngle"), (Args{bench.wnd->GetPort(), 1, 0}));
    // Angle 2 brings width and height back to their first order.
    QVERIFY(bench.wnd->SetRotateAngle(2));
    QCOMPARE(RegionOf(bench.wnd), (Args{640, 480, 0, 0, 640, 480}));
}

void PlayWndZoomTest::overviewHidesAndDoubleClickHidesIt()
{
    PlayWndTestBench bench;
    Prepare(bench);
    QVERIFY(bench.wnd->SetPartZoom(true));
    PartZoomWnd* overview = Overview(bench.wnd);
    QVERIFY(overview->isVisible());
    // No mouse input is sent, so the overview has to disappear by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!overview->isVisible(), kWaitMs);
    QVERIFY(bench.wnd->ShowPartZoomWnd());
    QVERIFY(overview->isVisible());
    QSignalSpy doubles(bench.wnd, &CPlayWnd::Sig_DbClickPlayWnd);
    // The overview is checked directly after the double click, without a wait, so its own hiding
    // after a while cannot account for the result. The signal must still go out once.
    QTest::mouseDClick(bench.wnd, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(!overview->isVisible());
    QCOMPARE(doubles.count(), 1);
}

void PlayWndZoomTest::stopEndsZoom()
{
    PlayWndTestBench bench;
    Prepare(bench);
    QVERIFY(bench.wnd->SetPartZoom(true));
    // Region 0 is narrowed first, so that its release by Stop shows up as a change.
    QVERIFY(bench.wnd->ScaleZoomRegion(true, 200));
    bench.wnd->UpdateMainWndRegion();
    QVERIFY(bench.wnd->Stop());
    QVERIFY(!bench.wnd->IsPartZoom());
    QVERIFY(!Overview(bench.wnd)->isVisible());
    // The next play shows the whole picture.
    QCOMPARE(LastRegion(0), (Args{-1, -1, -1, -1, 0, 0}));
    QCOMPARE(LastRegion(1), (Args{-1, -1, -1, -1, 0, 0}));
    QCOMPARE(bench.wnd->cursor().shape(), Qt::ArrowCursor);
}

void PlayWndZoomTest::fisheyeRefusesTheReset()
{
    PlayWndTestBench bench;
    OpenInfo info;
    info.nMediaType = 1;
    info.strPath = QString::fromStdString(testenv::Fixture("recording_h264_ext.rec"));
    bool fisheye = false;
    if (!CPlayHelper::IsSRFile(info.strPath, &fisheye) || !fisheye)
        QSKIP("the fisheye marking of recordings is not read yet");
    // Opened directly, because Reach opens a fixed clip of its own.
    QVERIFY(bench.wnd->Open(&info));
    QVERIFY(bench.wnd->Play(false));
    // Play applies the stored view mode to a fisheye source.
    QCOMPARE(K().Count("Kntr4_SR_SetConfig"), 1);
    // Forgets the calls made by Open and Play, so the count of zero below covers the zoom alone.
    K().ClearCalls();
    // For a fisheye source the switch itself succeeds, but it sets no display region and the zoom
    // rectangle keeps its six zeros.
    QVERIFY(bench.wnd->SetPartZoom(true));
    QVERIFY(!bench.wnd->On_PartZoomReset());
    QCOMPARE(K().Count("Kntr4_SetDisplayRegion"), 0);
    QCOMPARE(RegionOf(bench.wnd), (Args{0, 0, 0, 0, 0, 0}));
}

QTEST_MAIN(PlayWndZoomTest)
#include "PlayWndZoomTest.moc"
