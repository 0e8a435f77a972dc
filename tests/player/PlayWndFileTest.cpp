// The play window over the real playback layer on the generated fixtures: each container opens,
// plays and shows pictures; pause, step, seek, speed and the file's end behave as the window says.
#include <algorithm>
#include <climits>

#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "BurnedNumber.h"
#include "CConCapThread.h"
#include "CLanguageParser.h"
#include "CPlayWnd.h"
#include "OpenInfo.h"
#include "TestEnv.h"
#include "VideoSurfaceLabel.h"

namespace {

constexpr int kWaitMs = 10000;

int DistinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

}  // namespace

class PlayWndFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fixturePlaysWithPictures_data();
    void fixturePlaysWithPictures();
    void controlOnARealFile();
    void fileEndReachesThePlayArea();
    void snapshotOfEachFixture_data();
    void snapshotOfEachFixture();
    void continuousCaptureWritesPictures();
    void fisheyeDecisionOfEachFixture_data();
    void fisheyeDecisionOfEachFixture();
    void fisheyeDecisionFollowsAReplacedFile();
    void rotationKeepsTheAspectAndShowsAtOnce_data();
    void rotationKeepsTheAspectAndShowsAtOnce();
    void repeatTurnsBackAtTheEdge_data();
    void repeatTurnsBackAtTheEdge();

private:
    QTemporaryDir m_folder;
};

void PlayWndFileTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void PlayWndFileTest::fixturePlaysWithPictures_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"h264_aac.mp4", "h264.ps", "h264.ts", "mjpeg.avi", "h264_alaw.mkv", "recording_h264.rec"})
        QTest::newRow(name) << name;
}

void PlayWndFileTest::fixturePlaysWithPictures()
{
    QFETCH(QString, name);
    CPlayWnd wnd(0, nullptr);
    wnd.resize(320, 240);
    QSignalSpy sizes(&wnd, &CPlayWnd::Sig_WidthHeightChange);
    QSignalSpy indexed(&wnd, &CPlayWnd::Sig_FileRefCreated);
    OpenInfo info;
    info.strPath = QString::fromStdString(testenv::Fixture(name.toStdString()));
    QVERIFY(wnd.Open(&info));
    QCOMPARE(wnd.GetMediaType(), 1);
    QCOMPARE(wnd.GetPlayState(), 4);
    QVERIFY(wnd.Play(false));
    auto* surface = wnd.findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QVERIFY(surface != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!surface->CurrentFrame().isNull(), kWaitMs);
    QVERIFY(DistinctColours(surface->CurrentFrame()) > 20);
    QTRY_COMPARE_WITH_TIMEOUT(sizes.count(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(indexed.count(), 1, kWaitMs);
    QVERIFY(wnd.IsFileRefCreated());
    int width = 0;
    int height = 0;
    QVERIFY(wnd.GetPictureSize(&width, &height));
    QCOMPARE(QSize(width, height), QSize(320, 240));
    QVERIFY(wnd.Close());
    QCOMPARE(wnd.GetPlayState(), 0);
}

void PlayWndFileTest::controlOnARealFile()
{
    CPlayWnd wnd(0, nullptr);
    QSignalSpy indexed(&wnd, &CPlayWnd::Sig_FileRefCreated);
    QVERIFY(wnd.OpenFile(QString::fromStdString(testenv::Fixture("h264.ps")), QString()));
    QVERIFY(wnd.Play(false));
    QTRY_COMPARE_WITH_TIMEOUT(indexed.count(), 1, kWaitMs);
    QCOMPARE(wnd.GetFileTotalFrames(), 100u);
    QCOMPARE(wnd.GetFileTime(), 4u);
    QVERIFY(wnd.Pause());
    QVERIFY(wnd.SetFramePos(50));
    QTRY_COMPARE_WITH_TIMEOUT(wnd.GetCurrentFrameNum(), 50u, kWaitMs);
    QVERIFY(wnd.FrameForward());
    QTRY_COMPARE_WITH_TIMEOUT(wnd.GetCurrentFrameNum(), 51u, kWaitMs);
    QVERIFY(wnd.FrameBackward());
    QTRY_COMPARE_WITH_TIMEOUT(wnd.GetCurrentFrameNum(), 50u, kWaitMs);
    QCOMPARE(wnd.GetPlayState(), 2);
    QVERIFY(wnd.Fast());
    QVERIFY(wnd.Play(false));
    QCOMPARE(wnd.GetPlaySpeed(), 1);
    QVERIFY(wnd.Slow());
    QVERIFY(wnd.Slow());
    QCOMPARE(wnd.GetOSDText(), QString("Speed / 2"));
    QVERIFY(wnd.SetTimePos(1));
    QVERIFY(wnd.BackPlay(true));
    QVERIFY(wnd.IsBackPlay());
    QVERIFY(wnd.Stop());
    QCOMPARE(wnd.GetPlayState(), 3);
    QVERIFY(!wnd.IsBackPlay());
    QCOMPARE(wnd.GetPlaySpeed(), 0);
    QVERIFY(wnd.IsFileRefCreated());  // the index stays valid for the open file
}

void PlayWndFileTest::fileEndReachesThePlayArea()
{
    CPlayWnd wnd(3, nullptr);
    QSignalSpy ends(&wnd, &CPlayWnd::Sig_FileEnd);
    QSignalSpy indexed(&wnd, &CPlayWnd::Sig_FileRefCreated);
    QVERIFY(wnd.OpenFile(QString::fromStdString(testenv::Fixture("h264.ts")), QString()));
    QVERIFY(wnd.Play(false));
    QTRY_COMPARE_WITH_TIMEOUT(indexed.count(), 1, kWaitMs);
    QVERIFY(wnd.GoToEnd());
    QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, kWaitMs);
    QCOMPARE(ends.at(0).at(0).toInt(), 3);
}

void PlayWndFileTest::snapshotOfEachFixture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    for (const char* name : {"h264_aac.mp4", "h264.ps", "h264.ts", "h265.ps", "mjpeg.avi",
                             "h264.flv", "h264_alaw.mkv", "h264_ulaw.mov", "recording_h264.rec",
                             "recording_h264_ext.rec", "recording_h265_ext.rec"}) {
        QTest::addRow("%s bmp", name) << name << 0;
        QTest::addRow("%s jpeg", name) << name << 1;
    }
}

// Paused on a shown picture, each fixture's snapshot decodes with the picture's size; the fisheye
// recordings go through the fisheye capture of the dewarped view, at that view's size.
void PlayWndFileTest::snapshotOfEachFixture()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    CPlayWnd wnd(0, nullptr);
    wnd.resize(320, 240);
    OpenInfo info;
    info.strPath = QString::fromStdString(testenv::Fixture(name.toStdString()));
    QVERIFY(wnd.Open(&info));
    QVERIFY(wnd.Play(false));
    auto* surface = wnd.findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QTRY_VERIFY_WITH_TIMEOUT(!surface->CurrentFrame().isNull(), kWaitMs);
    QVERIFY(wnd.Pause());
    const QString folder = m_folder.filePath(name + QString::number(type));
    QString path;
    QCOMPARE(wnd.CapPic(type, folder, &path), 1);
    QImageReader reader(path);
    QCOMPARE(reader.format(), type == 0 ? QByteArray("bmp") : QByteArray("jpeg"));
    const QImage picture = reader.read();
    // A fisheye view is twice as wide as the picture, as the window shows it.
    QCOMPARE(picture.size(), QSize(wnd.IsFisheyeFile() ? 640 : 320, 240));
    QVERIFY(DistinctColours(picture) > 20);
    QVERIFY(wnd.Close());
}

void PlayWndFileTest::continuousCaptureWritesPictures()
{
    CConCapThread worker;
    worker.start();
    CPlayWnd wnd(0, nullptr);
    wnd.SetConCapThread(&worker);
    QVERIFY(wnd.OpenFile(QString::fromStdString(testenv::Fixture("h264.ps")), QString()));
    QVERIFY(wnd.Play(false));
    const QString folder = m_folder.filePath("run");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(wnd.StartConCapPic(true, 1, 10, 3, folder, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!wnd.IsConCapturing(), kWaitMs);
    // The capture ends once its last picture is queued; the writer names each file first and
    // fills it after, which takes a while on a busy machine.
    const auto written = [&folder] {
        const QStringList files = QDir(folder).entryList(QDir::Files);
        return files.size() == 3 && std::all_of(files.begin(), files.end(), [&](const QString& f) {
                   return QImageReader(QDir(folder).filePath(f)).canRead();
               });
    };
    QTRY_VERIFY_WITH_TIMEOUT(written(), kWaitMs);
    for (const QString& file : QDir(folder).entryList(QDir::Files)) {
        QImageReader reader(QDir(folder).filePath(file));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(320, 240));
    }
    QVERIFY(wnd.Close());
}

void PlayWndFileTest::fisheyeDecisionOfEachFixture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fisheye");
    QTest::newRow("h264 marked") << "recording_h264_ext.rec" << true;
    QTest::newRow("h265 marked") << "recording_h265_ext.rec" << true;
    QTest::newRow("h264 encrypted") << "recording_h264_enc.rec" << false;
    QTest::newRow("plain recording") << "recording_h264.rec" << false;
    QTest::newRow("plain mp4") << "h264_aac.mp4" << false;
}

// The window decides once, when it opens the file, and forgets it when the file closes.
void PlayWndFileTest::fisheyeDecisionOfEachFixture()
{
    QFETCH(QString, name);
    QFETCH(bool, fisheye);
    CPlayWnd wnd(0, nullptr);
    OpenInfo info;
    info.strPath = QString::fromStdString(testenv::Fixture(name.toStdString()));
    QVERIFY(wnd.Open(&info));
    QCOMPARE(wnd.IsFisheyeFile(), fisheye);
    QVERIFY(wnd.Close());
    QVERIFY(!wnd.IsFisheyeFile());
}

// A file replaced under the same path is read again on its next open.
void PlayWndFileTest::fisheyeDecisionFollowsAReplacedFile()
{
    const QString path = m_folder.filePath("replaced.rec");
    CPlayWnd wnd(0, nullptr);
    OpenInfo info;
    info.strPath = path;
    for (const auto& [fixture, fisheye] :
         {std::pair{"recording_h264_ext.rec", true}, std::pair{"recording_h264.rec", false},
          std::pair{"recording_h265_ext.rec", true}}) {
        QFile::remove(path);
        QVERIFY(QFile::copy(QString::fromStdString(testenv::Fixture(fixture)), path));
        QVERIFY(wnd.Open(&info));
        QCOMPARE(wnd.IsFisheyeFile(), fisheye);
        QVERIFY(wnd.Close());
    }
}

QTEST_MAIN(PlayWndFileTest)
#include "PlayWndFileTest.moc"

void PlayWndFileTest::rotationKeepsTheAspectAndShowsAtOnce_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<qreal>("back");  // the turn that brings the shown picture upright again
    QTest::newRow("left") << 0 << qreal(90);
    QTest::newRow("right") << 1 << qreal(-90);
    QTest::newRow("half") << 2 << qreal(180);
    QTest::newRow("none") << -1 << qreal(0);
}

// Paused on a numbered picture, a turn shows at once, the whole picture with its own aspect: the
// surface takes the turned picture's shape and the picture turned back reads as the paused one.
void PlayWndFileTest::rotationKeepsTheAspectAndShowsAtOnce()
{
    QFETCH(int, angle);
    QFETCH(qreal, back);
    CPlayWnd wnd(0, nullptr);
    wnd.resize(480, 240);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    QVERIFY(wnd.OpenFile(QString::fromStdString(testenv::Fixture("numbered_h264.mp4")), QString()));
    QVERIFY(wnd.Play(false));
    auto* surface = wnd.findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QTRY_VERIFY_WITH_TIMEOUT(!surface->CurrentFrame().isNull(), kWaitMs);
    QVERIFY(wnd.Pause());
    const int paused = static_cast<int>(wnd.GetCurrentFrameNum());
    QTRY_COMPARE_WITH_TIMEOUT(kinetra_test::BurnedNumber(surface->CurrentFrame()), paused, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(surface->size(), QSize(320, 240), kWaitMs);

    QVERIFY(wnd.SetRotateAngle(angle));
    const bool quarter = angle == 0 || angle == 1;
    QTRY_COMPARE_WITH_TIMEOUT(surface->size(), quarter ? QSize(180, 240) : QSize(320, 240),
                              kWaitMs);
    auto upright = [&] { return surface->CurrentFrame().transformed(QTransform().rotate(back)); };
    QTRY_COMPARE_WITH_TIMEOUT(upright().size(), quarter ? QSize(240, 180) : QSize(320, 240),
                              kWaitMs);
    QCOMPARE(kinetra_test::BurnedNumber(upright()), paused);
    // The grey ramp below the number still runs dark to light from left to right.
    const QImage picture = upright();
    const int rampY = picture.height() * 100 / 120;
    QVERIFY(kinetra_test::PatchLuma(picture, picture.width() / 16, rampY) + 100 <
            kinetra_test::PatchLuma(picture, picture.width() * 15 / 16, rampY));
    QCOMPARE(static_cast<int>(wnd.GetCurrentFrameNum()), paused);
    QVERIFY(wnd.Close());
}

void PlayWndFileTest::repeatTurnsBackAtTheEdge_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::newRow("forward") << false;
    QTest::newRow("backward") << true;
}

// Played from inside the segment, each picture number met lies within A..B, and play turns back
// at the edge: forward after B to A, backward after A to B.
void PlayWndFileTest::repeatTurnsBackAtTheEdge()
{
    QFETCH(bool, reverse);
    constexpr unsigned kA = 10;
    constexpr unsigned kB = 30;
    CPlayWnd wnd(0, nullptr);
    QSignalSpy indexed(&wnd, &CPlayWnd::Sig_FileRefCreated);
    QVERIFY(wnd.OpenFile(QString::fromStdString(testenv::Fixture("numbered_h264.mp4")), QString()));
    QVERIFY(wnd.Play(false));
    QTRY_COMPARE_WITH_TIMEOUT(indexed.count(), 1, kWaitMs);
    QVERIFY(wnd.Pause());
    QVERIFY(wnd.SetFramePos(reverse ? kB - 2 : kA + 2));
    // The seek lands beside the window, after the call returned.
    QTRY_COMPARE_WITH_TIMEOUT(wnd.GetCurrentFrameNum(), reverse ? kB - 2 : kA + 2, kWaitMs);
    QVERIFY(wnd.SetRepeatPointA(kA));
    QVERIFY(wnd.SetRepeatPointB(kB));
    if (reverse)
        QVERIFY(wnd.BackPlay(true));
    QVERIFY(wnd.Resume());
    // Every picture shown is watched: the edge is met once, then play goes on from the other end.
    unsigned lowest = UINT_MAX;
    unsigned highest = 0;
    unsigned last = wnd.GetCurrentFrameNum();
    bool turned = false;
    QElapsedTimer clock;
    clock.start();
    while (!turned && clock.elapsed() < kWaitMs) {
        QTest::qWait(2);
        const unsigned current = wnd.GetCurrentFrameNum();
        turned = reverse ? current > last + 1 : current + 1 < last;
        if (!turned) {
            lowest = std::min(lowest, current);
            highest = std::max(highest, current);
        }
        last = current;
    }
    QVERIFY(turned);
    if (reverse) {
        QCOMPARE(lowest, kA);
        QVERIFY(last <= kB);
        QVERIFY(last >= kB - 5);
    } else {
        QCOMPARE(highest, kB);
        QVERIFY(last >= kA);
        QVERIFY(last <= kA + 5);
    }
    QCOMPARE(wnd.GetPlayState(), 1);
    QVERIFY(wnd.Close());
}
