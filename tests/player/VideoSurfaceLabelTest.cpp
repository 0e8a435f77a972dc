// The video surface counts the pictures handed over and those that reached the screen: a picture
// replaced before the next repaint counts as never seen.
#include <QtTest>

#include "VideoSurfaceLabel.h"

class VideoSurfaceLabelTest : public QObject {
    Q_OBJECT

private slots:
    void countsPresentedAndShownPictures();
    void picturesArriveAtTheLabelsSize();
};

void VideoSurfaceLabelTest::countsPresentedAndShownPictures()
{
    VideoSurfaceLabel surface(nullptr);
    surface.resize(64, 48);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::red);
    surface.repaint();  // nothing handed over yet
    QCOMPARE(surface.GetFrameCounts().shown, 0u);
    for (int i = 0; i < 3; ++i)
        surface.PresentFrame(picture);
    surface.repaint();
    QCOMPARE(surface.GetFrameCounts().presented, 3u);
    QCOMPARE(surface.GetFrameCounts().shown, 1u);
    surface.repaint();  // the same picture again
    QCOMPARE(surface.GetFrameCounts().shown, 1u);
    surface.PresentFrame(picture);
    surface.repaint();
    QCOMPARE(surface.GetFrameCounts().shown, 2u);
    surface.PresentFrame(QImage());  // a cleared surface shows nothing
    surface.repaint();
    QCOMPARE(surface.GetFrameCounts().shown, 2u);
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

QTEST_MAIN(VideoSurfaceLabelTest)
#include "VideoSurfaceLabelTest.moc"
