// The video surface shows every picture handed over unless its time passed before a repaint, and
// counts the pictures handed over, shown and dropped; surfaces given pictures together are painted
// together.
#include <QtTest>

#include <thread>
#include <vector>

#include "VideoSurfaceLabel.h"

class VideoSurfaceLabelTest : public QObject {
    Q_OBJECT

private slots:
    void countsPresentedAndShownPictures();
    void picturesArriveAtTheLabelsSize();
    void surfacesGivenPicturesTogetherWakeTheGuiThreadOnce();
};

namespace {

QImage Filled(Qt::GlobalColor colour)
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Counts the queued calls delivered on the GUI thread: each is a wake-up of its event loop.
class QueuedCallCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        calls += event->type() == QEvent::MetaCall ? 1 : 0;
        return false;
    }
    int calls = 0;
};

// Repaints the label and gives the colour it painted.
QColor Painted(VideoSurfaceLabel& surface)
{
    return QColor(surface.grab().toImage().pixel(5, 5));
}

}  // namespace

void VideoSurfaceLabelTest::countsPresentedAndShownPictures()
{
    VideoSurfaceLabel surface(nullptr);
    surface.resize(64, 48);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    Painted(surface);  // nothing handed over yet
    QCOMPARE(surface.GetFrameCounts().shown, 0u);

    // A picture the GUI thread had no time to paint before the next came is still shown, first.
    surface.PresentFrame(Filled(Qt::red));
    surface.PresentFrame(Filled(Qt::green));
    QCOMPARE(Painted(surface), QColor(Qt::red));
    QCOMPARE(Painted(surface), QColor(Qt::green));
    QCOMPARE(Painted(surface), QColor(Qt::green));  // the same picture again counts once
    auto counts = surface.GetFrameCounts();
    QCOMPARE(counts.presented, 2u);
    QCOMPARE(counts.shown, 2u);
    QCOMPARE(counts.dropped, 0u);

    // With two more come since, the oldest unpainted one's time has passed.
    surface.PresentFrame(Filled(Qt::red));
    surface.PresentFrame(Filled(Qt::blue));
    surface.PresentFrame(Filled(Qt::yellow));
    QCOMPARE(Painted(surface), QColor(Qt::blue));
    QCOMPARE(Painted(surface), QColor(Qt::yellow));
    counts = surface.GetFrameCounts();
    QCOMPARE(counts.presented, 5u);
    QCOMPARE(counts.shown, 4u);
    QCOMPARE(counts.dropped, 1u);

    // The picture kept for its repaint asks for that repaint itself.
    surface.PresentFrame(Filled(Qt::red));
    surface.PresentFrame(Filled(Qt::green));
    QTRY_COMPARE_WITH_TIMEOUT(surface.GetFrameCounts().shown, 6u, 10000);

    surface.PresentFrame(QImage());  // a cleared surface shows nothing at once
    QCOMPARE(Painted(surface), QColor(Qt::black));
    QCOMPARE(surface.GetFrameCounts().shown, 6u);
}

void VideoSurfaceLabelTest::picturesArriveAtTheLabelsSize()
{
    VideoSurfaceLabel surface(nullptr);
    surface.resize(64, 48);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    surface.PresentFrame(picture);
    QCOMPARE(surface.DisplaySize(), QSize(64, 48));
    QCOMPARE(surface.CurrentFrame().size(), QSize(64, 48));
    QCOMPARE(QColor(surface.CurrentFrame().pixel(10, 10)), QColor(Qt::blue));
    surface.resize(100, 50);
    QCOMPARE(surface.DisplaySize(), QSize(100, 50));
    surface.PresentFrame(picture);
    QCOMPARE(surface.CurrentFrame().size(), QSize(100, 50));
    surface.PresentFrame(QImage());
    QVERIFY(surface.CurrentFrame().isNull());
}

void VideoSurfaceLabelTest::surfacesGivenPicturesTogetherWakeTheGuiThreadOnce()
{
    constexpr int kSurfaces = 16;
    QWidget grid;
    grid.resize(4 * 64, 4 * 48);
    std::vector<VideoSurfaceLabel*> surfaces;
    for (int i = 0; i < kSurfaces; ++i) {
        surfaces.push_back(new VideoSurfaceLabel(&grid));
        surfaces.back()->setGeometry(i % 4 * 64, i / 4 * 48, 64, 48);
    }
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // A pass still on its way from before would take the pictures without a wake-up of its own.
    surfaces[0]->PresentFrame(Filled(Qt::blue));
    QTRY_COMPARE_WITH_TIMEOUT(surfaces[0]->GetFrameCounts().shown, 1u, 10000);
    QueuedCallCounter counter;
    qApp->installEventFilter(&counter);
    // Each from its own play thread, as a grid's players hand them over.
    std::vector<std::thread> players;
    for (VideoSurfaceLabel* surface : surfaces) {
        players.emplace_back([surface] { surface->PresentFrame(Filled(Qt::red)); });
    }
    for (std::thread& player : players) {
        player.join();
    }
    const auto allShown = [&] {
        for (VideoSurfaceLabel* surface : surfaces) {
            const auto counts = surface->GetFrameCounts();
            if (counts.presented == 0 || counts.shown < counts.presented) {
                return false;
            }
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allShown(), 10000);
    qApp->removeEventFilter(&counter);
    QCOMPARE(counter.calls, 1);
    for (VideoSurfaceLabel* surface : surfaces) {
        QCOMPARE(QColor(surface->CurrentFrame().pixel(5, 5)), QColor(Qt::red));
    }
}

QTEST_MAIN(VideoSurfaceLabelTest)
#include "VideoSurfaceLabelTest.moc"
