// The play window's fisheye operations over a call-recording fake of the playback layer: the steps
// of the direction codes, the auto-scan timer and its intervals, the view-mode record, and drags
// and wheel steps on the video surface.
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include "CLanguageParser.h"
#include "FakeKinetra.h"
#include "PlayWndTestBench.h"

namespace {

// The amount one direction code or scan tick moves the view along one axis. It equals 2π / 400.
constexpr float kStep = 0.015707964f;
constexpr int kWaitMs = 5000;

FakeKinetra& K()
{
    return FakeKinetra::Get();
}

// The timer is found by its object name among the window's children, which lets the tests read its
// interval without an accessor.
QTimer* ScanTimer(CPlayWnd* wnd)
{
    return wnd->findChild<QTimer*>("m_pAutoScanTimer");
}

}  // namespace

// The tests send direction codes, mode changes and mouse events to the window and read back what
// reached the layer: lastStep holds the four values of the latest rotate call, and Count tells how
// many were sent. Indexes 0 and 1 are the two turning axes, index 3 is the one the wheel changes.
class PlayWndFisheyeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eachCodeStartsFromAZeroedStep();
    void autoScanStartsStopsAndTurnsRight();
    void autoSpeedIntervals();
    void viewModeRecord();
    void dragAndWheelMoveTheView();
};

void PlayWndFisheyeTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void PlayWndFisheyeTest::eachCodeStartsFromAZeroedStep()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(CPlayWnd::STATE_PLAYING));
    // Code 0 moves index 1 backwards and code 4 moves index 0 forwards. Index 1 is zero again
    // after code 4, so each code builds its step from zeros and nothing adds up between calls.
    QVERIFY(bench.wnd->PTZControl(0));
    QCOMPARE(K().lastStep[1], -kStep);
    QCOMPARE(K().lastStep[0], 0.0f);
    QVERIFY(bench.wnd->PTZControl(4));
    QCOMPARE(K().lastStep[0], kStep);
    QCOMPARE(K().lastStep[1], 0.0f);
    QCOMPARE(K().lastStep[2], 0.0f);
    QCOMPARE(K().lastStep[3], 0.0f);
    QCOMPARE(K().Count("Kntr4_SR_Rotate"), 2);
    QCOMPARE(K().LastArgs("Kntr4_SR_Rotate"), (std::vector<long long>{bench.wnd->GetPort(), 0}));
    // A refused step is logged; the code still counts as applied.
    K().SetResult("Kntr4_SR_Rotate", 0);
    QVERIFY(bench.wnd->PTZControl(8));
    // Called directly, SRRotate hands back the layer's refusal that PTZControl hides.
    QVERIFY(!bench.wnd->SRRotate());
}

void PlayWndFisheyeTest::autoScanStartsStopsAndTurnsRight()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(CPlayWnd::STATE_PLAYING));
    // Code 3 is a toggle: the first call starts the scan, the next one ends it.
    QVERIFY(bench.wnd->PTZControl(3));
    QVERIFY(bench.wnd->IsPTZAutoScan());
    QCOMPARE(ScanTimer(bench.wnd)->interval(), 100);
    QCOMPARE(K().Count("Kntr4_SR_Rotate"), 0);  // starting sends no step
    // The steps come from timer ticks, which need the event loop this wait runs. Three ticks at
    // 100 ms take about 300 ms, well inside the limit.
    QTRY_VERIFY_WITH_TIMEOUT(K().Count("Kntr4_SR_Rotate") >= 3, kWaitMs);
    QCOMPARE(K().lastStep[0], kStep);
    QCOMPARE(K().lastStep[1], 0.0f);
    QVERIFY(bench.wnd->PTZControl(3));
    QVERIFY(!bench.wnd->IsPTZAutoScan());
    // A direction while scanning stops the scan and sends its step.
    QVERIFY(bench.wnd->PTZControl(3));
    // The ticks counted so far are dropped, so the single rotate call below belongs to code 1.
    K().ClearCalls();
    QVERIFY(bench.wnd->PTZControl(1));
    QVERIFY(!bench.wnd->IsPTZAutoScan());
    QCOMPARE(K().Count("Kntr4_SR_Rotate"), 1);
    QCOMPARE(K().lastStep[1], kStep);
    // A stop ends the scan.
    QVERIFY(bench.wnd->PTZControl(3));
    QVERIFY(bench.wnd->Stop());
    QVERIFY(!bench.wnd->IsPTZAutoScan());
}

void PlayWndFisheyeTest::autoSpeedIntervals()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(CPlayWnd::STATE_PLAYING));
    // Set before the scan runs, the speed takes effect when code 3 starts the timer. A start uses
    // twice the running interval: speed 100 gives the minimum of 1, doubled to 2.
    bench.wnd->SetAutoSpeed(100);
    QVERIFY(bench.wnd->PTZControl(3));
    QCOMPARE(ScanTimer(bench.wnd)->interval(), 2);
    // On a running scan the interval is 100 minus the speed, at least 1: speed 100 gives 0 and 101
    // gives -1, both raised to 1, while 30 gives 70.
    bench.wnd->SetAutoSpeed(100);
    QCOMPARE(ScanTimer(bench.wnd)->interval(), 1);
    bench.wnd->SetAutoSpeed(101);
    QCOMPARE(ScanTimer(bench.wnd)->interval(), 1);
    bench.wnd->SetAutoSpeed(30);
    QCOMPARE(ScanTimer(bench.wnd)->interval(), 70);
    // Stopping and starting again keeps speed 30, and the start doubles its interval: 2 * 70 =
    // 140.
    QVERIFY(bench.wnd->PTZControl(3));
    QVERIFY(bench.wnd->PTZControl(3));
    QCOMPARE(ScanTimer(bench.wnd)->interval(), 140);
}

void PlayWndFisheyeTest::viewModeRecord()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(CPlayWnd::STATE_OPENED));
    QCOMPARE(bench.wnd->GetViewMode(), 1);
    const std::vector<unsigned char> ptzView = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                                                0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    std::vector<unsigned char> rawView = ptzView;
    // The two expected records differ in the first byte alone: 1 asks for the dewarped view, 0 for
    // the raw one.
    rawView[0] = 0;
    bench.wnd->ChangeViewMode(0);
    QVERIFY(K().lastViewConfig == rawView);
    QCOMPARE(K().LastArgs("Kntr4_SR_SetConfig"),
             (std::vector<long long>{bench.wnd->GetPort(), KNTR4_SR_VIEW_MODE}));
    QVERIFY(!bench.wnd->IsFisheyePTZ());
    // Another mode asks for the dewarped view but leaves the drag flag.
    bench.wnd->ChangeViewMode(2);
    QVERIFY(K().lastViewConfig == ptzView);
    QVERIFY(!bench.wnd->IsFisheyePTZ());
    QCOMPARE(bench.wnd->GetViewMode(), 2);
    // Even when the layer refuses the configuration, the window records mode 1 and turns the drag
    // flag on again.
    K().SetResult("Kntr4_SR_SetConfig", 0);
    bench.wnd->ChangeViewMode(1);
    QVERIFY(bench.wnd->IsFisheyePTZ());
    QCOMPARE(bench.wnd->GetViewMode(), 1);
}

void PlayWndFisheyeTest::dragAndWheelMoveTheView()
{
    PlayWndTestBench bench;
    bench.Show({400, 300});
    QVERIFY(bench.Reach(CPlayWnd::STATE_PAUSED));
    bench.wnd->ChangeViewMode(1);
    // No picture has arrived, so the surface covers the window, and the drag below is scaled by
    // 400 and 300.
    QCOMPARE(bench.wnd->findChild<QLabel*>("m_pDisplayWnd")->size(), QSize(400, 300));
    QTest::mousePress(bench.wnd, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(bench.wnd, QPoint(140, 130));
    QCOMPARE(K().Count("Kntr4_SR_Rotate"), 1);
    // A drag across the full surface is a turn of 2π: 40 of 400 columns and 30 of 300 rows are
    // both a tenth, about 0.628.
    QVERIFY(qAbs(K().lastStep[0] - 40 * 2 * 3.14159265f / 400) < 1e-5f);
    QVERIFY(qAbs(K().lastStep[1] - 30 * 2 * 3.14159265f / 300) < 1e-5f);
    QTest::mouseRelease(bench.wnd, Qt::LeftButton, Qt::NoModifier, QPoint(140, 130));
    // After the release a move no longer turns the view, so the count stays at 1.
    QTest::mouseMove(bench.wnd, QPoint(200, 200));
    QCOMPARE(K().Count("Kntr4_SR_Rotate"), 1);

    // The event is delivered synchronously, so the calls it causes can be checked right after the
    // lambda returns. Only the vertical angle delta varies.
    auto wheel = [&bench](int delta) {
        QWheelEvent event(QPointF(50, 50), bench.wnd->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bench.wnd, &event);
    };
    // One notch is 120 and gives 0.1 at index 3. Index 0 is back to zero, so nothing of the drag
    // remains in the step.
    wheel(120);
    QCOMPARE(K().lastStep[3], 0.1f);
    QCOMPARE(K().lastStep[0], 0.0f);
    wheel(60);  // half a notch applies the last step once more
    QCOMPARE(K().Count("Kntr4_SR_Rotate"), 3);
    QCOMPARE(K().lastStep[3], 0.1f);
    // Two notches in one event still give a step of 0.1: the sign sets the direction, the size
    // does not scale it.
    wheel(-240);
    QCOMPARE(K().lastStep[3], -0.1f);
    // Without the dewarped view the wheel does not move it.
    bench.wnd->ChangeViewMode(0);
    // The count stays at 4: one call from the drag and three from the earlier wheel events.
    wheel(120);
    QCOMPARE(K().Count("Kntr4_SR_Rotate"), 4);
}

QTEST_MAIN(PlayWndFisheyeTest)
#include "PlayWndFisheyeTest.moc"
