// Memory of a grid that played, through the main window with the programs' heap policy: four 720p
// windows stopped with the stop button, or left to play to their ends, give their memory back to
// the system, so that the process's resident size comes back near what it was before they opened,
// and show their background, not their last picture.
#include <cstdint>

#include <QPushButton>
#include <QtTest>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayWnd.h"
#include "HeapPolicy.h"
#include "MainWndCase.h"
#include "ResidentMemory.h"
#include "StampedClip.h"
#include "VideoSurfaceLabel.h"

using mainwndtest::kWaitMs;
using testenv::ResidentBytes;

namespace {

constexpr int kWindows = 4;
constexpr int64_t kMiB = 1024 * 1024;
// Four 720p decoders with their pictures hold more than this while they play...
constexpr int64_t kPlayingAtLeast = 32 * kMiB;
// ...and give back all but this once they are done.
constexpr int64_t kKeptAtMost = 24 * kMiB;

VideoSurfaceLabel* Surface(CDlgShow* area, int i)
{
    return area->GetPlayWnd(i)->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
}

// Whether window `i` shows nothing but black, the play window's background.
bool ShowsBackground(CDlgShow* area, int i)
{
    const QImage shown = area->GetPlayWnd(i)->grab().toImage();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (qGray(shown.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

}  // namespace

class MirovoDlgMemoryTest : public mainwndtest::MainWndCase {
    Q_OBJECT

    QStringList m_clips;

    // The four windows of `main` play their clips and show pictures; the resident size then.
    int64_t PlayGrid(CMirovoDlg& main)
    {
        mainwndtest::PlayInWindows(main, m_clips);
        CDlgShow* area = main.PlayArea();
        for (int i = 0; i < kWindows; ++i) {
            if (!QTest::qWaitFor([&] { return Surface(area, i)->GetFrameCounts().shown > 3; },
                                 kWaitMs))
                return -1;
        }
        return ResidentBytes();
    }

private slots:
    void initTestCase()
    {
        // As the program's main does.
        pendula::SetProgramHeapPolicy();
        const QString first = mainwndtest::Media("cam0.mp4");
        QVERIFY(testenv::PatternClip(first, "1280x720", 3));
        m_clips << first;
        for (int i = 1; i < kWindows; ++i) {
            m_clips << mainwndtest::Media(QString("cam%1.mp4").arg(i).toUtf8().constData());
            QVERIFY(QFile::copy(first, m_clips.back()));
        }
        // What a first play loads for good (decoder tables, the sound device, fonts) belongs to
        // the base.
        CMirovoDlg main;
        QVERIFY(PlayGrid(main) > 0);
    }

    void StoppedOrEndedGridGivesMemoryBackAndGoesBlank_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stop button") << true;
        QTest::newRow("played to the end") << false;
    }

    void StoppedOrEndedGridGivesMemoryBackAndGoesBlank()
    {
        QFETCH(bool, stop);
        const int64_t base = ResidentBytes();
        CMirovoDlg main;
        const int64_t playing = PlayGrid(main);
        QVERIFY(playing > 0);
        CDlgShow* area = main.PlayArea();
        auto* stopButton = main.findChild<QPushButton*>("m_pBtnStop");
        QVERIFY(stopButton != nullptr);
        for (int i = 0; stop && i < kWindows; ++i) {
            QTest::mouseClick(area->GetPlayWnd(i), Qt::LeftButton);
            QCOMPARE(area->GetSelWndIndex(), i);
            QTest::mouseClick(stopButton, Qt::LeftButton);
        }
        // Every window stopped, by the button or by the main window at its end.
        for (int i = 0; i < kWindows; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(i), CPlayWnd::STATE_STOPPED, kWaitMs);
        QVERIFY2(QTest::qWaitFor([&] { return ResidentBytes() <= base + kKeptAtMost; }, kWaitMs),
                 qPrintable(QString("base %1 MiB, playing %2 MiB, now %3 MiB")
                                .arg(base / kMiB)
                                .arg(playing / kMiB)
                                .arg(ResidentBytes() / kMiB)));
        QVERIFY2(playing >= base + kPlayingAtLeast,
                 "the windows hardly used memory: nothing to see");
        for (int i = 0; i < kWindows; ++i)
            QVERIFY2(ShowsBackground(area, i), qPrintable(QString("window %1").arg(i)));
    }
};

QTEST_MAIN(MirovoDlgMemoryTest)
#include "MirovoDlgMemoryTest.moc"
