// The play window's snapshots and continuous capture over a call-recording fake of the playback
// layer: results and texts, the snapshot buffer's size, pictures that decode, the saved-file line,
// two windows saving into one folder, and runs by time and by frame count fed from the layer's
// display thread.
#include <set>
#include <thread>

#include <QDesktopServices>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CConCapThread.h"
#include "CLanguageParser.h"
#include "FakeKinetra.h"
#include "OpenInfo.h"
#include "PlayWndTestBench.h"
#include "TestEnv.h"
#include "VideoSurfaceLabel.h"

namespace {

constexpr int kWaitMs = 10000;

FakeKinetra& K()
{
    return FakeKinetra::Get();
}

// Frames of 32 x 16 shown by the layer's display thread at the given stamps (ms).
void ShowFrames(CPlayWnd* wnd, const std::vector<int>& stamps, int type = KNTR4_T_I420,
                int bytes = 32 * 16 * 3 / 2)
{
    std::thread library([wnd, &stamps, type, bytes] {
        std::vector<uint8_t> pixels(static_cast<size_t>(bytes), 0x80);
        for (int stamp : stamps) {
            DisplayFrameInfo info{wnd->GetPort(), pixels.data(), bytes, 32, 16, stamp, type, wnd};
            K().display(&info);
        }
    });
    library.join();
    PlayWndTestBench::Drain();
}

std::vector<int> Stamps(int count, int stepMs)
{
    std::vector<int> stamps;
    for (int i = 0; i < count; ++i)
        stamps.push_back(i * stepMs);
    return stamps;
}

// A playing window with a running capture worker; the run makes its folder itself.
bool ReadyToRun(PlayWndTestBench& bench, CConCapThread& worker, const QString& folder)
{
    worker.start();
    bench.wnd->SetConCapThread(&worker);
    return bench.Reach(CPlayWnd::STATE_PLAYING) && !QFileInfo::exists(folder);
}

int FilesIn(const QString& folder)
{
    return static_cast<int>(QDir(folder).entryList(QDir::Files).size());
}

// Receives the file URLs the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

}  // namespace

class PlayWndCaptureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void snapshotRefusedWhileStopped();
    void snapshotsDecodeWithThePictureSize_data();
    void snapshotsDecodeWithThePictureSize();
    void snapshotBufferSize();
    void snapshotIntoAFolderThatCannotBeMade();
    void savedFileLineOpensTheFolder();
    void twoWindowsSaveIntoOneFolder();
    void runByTime();
    void runByFrameCount();
    void runEndsAfterItsCount();
    void runRefusals();
    void twoWindowsCaptureAtOnce();
    void failedConversionDropsThatWindowOnly();

private:
    QTemporaryDir m_folder;
};

void PlayWndCaptureTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
    QVERIFY(m_folder.isValid());
}

void PlayWndCaptureTest::snapshotRefusedWhileStopped()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(CPlayWnd::STATE_STOPPED));
    QCOMPARE(bench.wnd->Capture(0, m_folder.path()), 0);
    QVERIFY(bench.wnd->GetOSDText().isEmpty());
    QCOMPARE(K().Count("Kntr4_GetBMP"), 0);
}

void PlayWndCaptureTest::snapshotsDecodeWithThePictureSize_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("bmp") << 0 << QByteArray("bmp");
    QTest::newRow("jpeg") << 1 << QByteArray("jpeg");
}

void PlayWndCaptureTest::snapshotsDecodeWithThePictureSize()
{
    QFETCH(int, type);
    QFETCH(QByteArray, format);
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(CPlayWnd::STATE_PAUSED));
    K().pictureWidth = 352;
    K().pictureHeight = 288;
    // The folder does not exist yet: the first picture makes it.
    const QString folder = m_folder.filePath("new/" + QString(format));
    QCOMPARE(bench.wnd->Capture(type, folder), 1);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString path = QDir(folder).filePath(files.at(0));
    QVERIFY(path.endsWith("_0." + QString(format)));
    QImageReader reader(path);
    QCOMPARE(reader.format(), format == "bmp" ? QByteArray("bmp") : QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(352, 288));
    QCOMPARE(bench.wnd->GetOSDText(), "Capture succeeded. : " + path);
    QVERIFY(K().Count("Kntr4_RefreshPlayEx") >= 1);  // paused: the text is shown at once
}

void PlayWndCaptureTest::snapshotBufferSize()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(CPlayWnd::STATE_PLAYING));
    K().pictureWidth = 704;
    K().pictureHeight = 288;
    QCOMPARE(bench.wnd->CapPic(0, m_folder.path(), nullptr), 1);
    QCOMPARE(K().LastArgs("Kntr4_GetBMP").at(1), 704LL * 288 * 10);
    K().pictureWidth = 1920;
    K().pictureHeight = 1080;
    QCOMPARE(bench.wnd->CapPic(1, m_folder.path(), nullptr), 1);
    QCOMPARE(K().LastArgs("Kntr4_GetJPEG").at(1), 1920LL * 1080 * 5);
    // A refused encoding is a failed capture.
    K().SetResult("Kntr4_GetJPEG", 0);
    QCOMPARE(bench.wnd->Capture(1, m_folder.path()), 0);
    QCOMPARE(bench.wnd->GetOSDText(), QString("Capture failed."));
}

void PlayWndCaptureTest::snapshotIntoAFolderThatCannotBeMade()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(CPlayWnd::STATE_PLAYING));
    // A plain file where a folder of the path should be.
    QFile blocker(m_folder.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(bench.wnd->Capture(0, m_folder.filePath("blocker/pictures")), 3);
    QCOMPARE(bench.wnd->GetOSDText(), QString("Failed to write the file."));
}

void PlayWndCaptureTest::savedFileLineOpensTheFolder()
{
    PlayWndTestBench bench;
    bench.Show({400, 400});
    QVERIFY(bench.Reach(CPlayWnd::STATE_PAUSED));
    // A 16:9 picture in a square pane: the surface starts 87 px down the window.
    ShowFrames(bench.wnd, {0});
    DisplayFrameInfo sized{bench.wnd->GetPort(), nullptr, 0, 1280, 720, 0, KNTR4_T_I420, bench.wnd};
    std::thread([&sized] { K().display(&sized); }).join();
    PlayWndTestBench::Drain();
    auto* surface = bench.wnd->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QCOMPARE(surface->geometry(), QRect(0, 87, 400, 225));
    QCOMPARE(bench.wnd->Capture(1, m_folder.filePath("link")), 1);
    surface->grab();  // paints the text and measures it

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    // Below the text line, in the surface's pixels: nothing.
    QTest::mouseClick(bench.wnd, Qt::LeftButton, Qt::NoModifier, QPoint(200, 87 + 60));
    QVERIFY(catcher.urls.isEmpty());
    // On the line: the folder of the saved picture.
    QTest::mouseClick(bench.wnd, Qt::LeftButton, Qt::NoModifier, QPoint(200, 87 + 12));
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.at(0), QUrl::fromLocalFile(m_folder.filePath("link")));
}

void PlayWndCaptureTest::twoWindowsSaveIntoOneFolder()
{
    PlayWndTestBench bench;
    CPlayWnd other(1, bench.area);
    QVERIFY(bench.Reach(CPlayWnd::STATE_PLAYING));
    QVERIFY(PlayWndTestBench::PlayInOther(other));
    const QString folder = m_folder.filePath("shared");
    std::set<QString> paths;
    for (int i = 0; i < 5; ++i) {
        for (CPlayWnd* wnd : {bench.wnd, &other}) {
            QString path;
            QCOMPARE(wnd->CapPic(1, folder, &path), 1);
            paths.insert(path);
        }
    }
    QCOMPARE(paths.size(), size_t(10));
    QCOMPARE(FilesIn(folder), 10);
}

void PlayWndCaptureTest::runByTime()
{
    PlayWndTestBench bench;
    CConCapThread worker;
    const QString folder = m_folder.filePath("bytime");
    QVERIFY(ReadyToRun(bench, worker, folder));
    QVERIFY(bench.wnd->StartConCapPic(true, 0, 2, 100, folder, 0));
    QCOMPARE(bench.wnd->GetOSDText(), QString("Continuous capturing,please note the disk space!"));
    // Ten seconds of a 25 frames-per-second stream: 0, 2, 4, 6 and 8 s.
    ShowFrames(bench.wnd, Stamps(250, 40));
    QTRY_COMPARE_WITH_TIMEOUT(FilesIn(folder), 5, kWaitMs);
    QVERIFY(bench.wnd->StartConCapPic(false, 0, 2, 100, folder, 0));
    QCOMPARE(bench.wnd->GetOSDText(), QString("Continuous shooting completed."));
    ShowFrames(bench.wnd, Stamps(50, 40));
    QTRY_COMPARE_WITH_TIMEOUT(K().Count("Kntr4_ConvertToBmpFile"), 5, kWaitMs);
}

void PlayWndCaptureTest::runByFrameCount()
{
    PlayWndTestBench bench;
    CConCapThread worker;
    const QString folder = m_folder.filePath("byframe");
    QVERIFY(ReadyToRun(bench, worker, folder));
    QVERIFY(bench.wnd->StartConCapPic(true, 1, 5, 100, folder, 1));
    // Frames that are not whole 4:2:0 pictures are neither queued nor counted.
    ShowFrames(bench.wnd, Stamps(3, 40), 1);
    ShowFrames(bench.wnd, Stamps(3, 40), KNTR4_T_I420, 100);
    // Every fifth of 26 frames: 0, 5, 10, 15, 20, 25.
    ShowFrames(bench.wnd, Stamps(26, 40));
    QTRY_COMPARE_WITH_TIMEOUT(FilesIn(folder), 6, kWaitMs);
    // The writer names a file before it converts the picture into it: the last conversion may
    // still be under way when the folder already holds its file.
    QTRY_COMPARE_WITH_TIMEOUT(K().Count("Kntr4_ConvertToJpegFile"), 6, kWaitMs);
    // A huge gap by time is clamped, not wrapped: the second frame 10 s later is skipped.
    QVERIFY(bench.wnd->StartConCapPic(true, 0, 2000000000, 100, folder, 1));
    ShowFrames(bench.wnd, {0, 10000});
    QTRY_COMPARE_WITH_TIMEOUT(FilesIn(folder), 7, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(K().Count("Kntr4_ConvertToJpegFile"), 7, kWaitMs);
}

void PlayWndCaptureTest::runEndsAfterItsCount()
{
    PlayWndTestBench bench;
    CConCapThread worker;
    const QString folder = m_folder.filePath("three");
    QVERIFY(ReadyToRun(bench, worker, folder));
    QSignalSpy status(bench.wnd, &CPlayWnd::Sig_UpdateCtrlStatus);
    QVERIFY(bench.wnd->StartConCapPic(true, 1, 0, 3, folder, 0));
    ShowFrames(bench.wnd, Stamps(3, 40));
    QVERIFY(bench.wnd->IsConCapturing());
    ShowFrames(bench.wnd, {200});
    QVERIFY(!bench.wnd->IsConCapturing());
    QCOMPARE(bench.wnd->GetOSDText(), QString("Continuous shooting completed."));
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(FilesIn(folder), 3, kWaitMs);
}

void PlayWndCaptureTest::runRefusals()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(CPlayWnd::STATE_PLAYING));
    const QString folder = m_folder.path();
    QVERIFY(!bench.wnd->StartConCapPic(true, 2, 1, 1, folder, 0));
    QVERIFY(!bench.wnd->StartConCapPic(true, 0, 1, 1, folder, 2));
    QVERIFY(!bench.wnd->StartConCapPic(true, 0, -1, 1, folder, 0));
    QVERIFY(!bench.wnd->StartConCapPic(true, 0, 1, 0, folder, 0));
    QVERIFY(!bench.wnd->StartConCapPic(true, 0, 1, 1, QString(), 0));
    QVERIFY(!bench.wnd->IsConCapturing());
    QVERIFY(bench.wnd->StartConCapPic(true, 0, 1, 1, folder, 0));
    // Without a worker the frames go nowhere.
    ShowFrames(bench.wnd, {0});
    QVERIFY(!bench.wnd->OnConCapPicFail());
    // A stop ends the run without a text; ending a stopped window's run is refused.
    QVERIFY(bench.wnd->Stop());
    QVERIFY(!bench.wnd->IsConCapturing());
    QVERIFY(bench.wnd->GetOSDText().isEmpty());
    QVERIFY(!bench.wnd->StartConCapPic(false, 0, 1, 1, folder, 0));
}

void PlayWndCaptureTest::twoWindowsCaptureAtOnce()
{
    PlayWndTestBench bench;
    CPlayWnd other(1, bench.area);
    CConCapThread worker;
    const QString folder = m_folder.filePath("together");
    QVERIFY(ReadyToRun(bench, worker, folder));
    other.SetConCapThread(&worker);
    QVERIFY(PlayWndTestBench::PlayInOther(other));
    QVERIFY(bench.wnd->StartConCapPic(true, 1, 0, 100, folder, 1));
    QVERIFY(other.StartConCapPic(true, 1, 0, 100, folder, 1));
    // Both windows' display threads post every frame in the same milliseconds.
    std::vector<uint8_t> pixels(32 * 16 * 3 / 2, 0x40);
    auto post = [&pixels](CPlayWnd* wnd) {
        for (int i = 0; i < 8; ++i) {
            DisplayFrameInfo frame{0,
                                   pixels.data(),
                                   static_cast<int32_t>(pixels.size()),
                                   32,
                                   16,
                                   i * 40,
                                   KNTR4_T_I420,
                                   nullptr};
            wnd->PostConCapData(&frame);
        }
    };
    std::thread first(post, bench.wnd);
    std::thread second(post, &other);
    first.join();
    second.join();
    QTRY_COMPARE_WITH_TIMEOUT(FilesIn(folder), 16, kWaitMs);
    const QStringList names = QDir(folder).entryList(QDir::Files);
    QCOMPARE(names.filter(QRegularExpression("^picture\\d{8}_\\d{9}_0(_\\d+)?\\.jpeg$")).size(), 8);
    QCOMPARE(names.filter(QRegularExpression("^picture\\d{8}_\\d{9}_1(_\\d+)?\\.jpeg$")).size(), 8);
}

void PlayWndCaptureTest::failedConversionDropsThatWindowOnly()
{
    PlayWndTestBench bench;
    CPlayWnd other(2, bench.area);
    // A worker that is never started: the queue keeps what both windows post.
    CConCapThread worker;
    bench.wnd->SetConCapThread(&worker);
    other.SetConCapThread(&worker);
    QVERIFY(bench.Reach(CPlayWnd::STATE_PLAYING));
    QVERIFY(PlayWndTestBench::PlayInOther(other));
    QVERIFY(bench.wnd->StartConCapPic(true, 1, 0, 100, m_folder.path(), 0));
    QVERIFY(other.StartConCapPic(true, 1, 0, 100, m_folder.path(), 0));
    DisplayFrameInfo frame{};
    std::vector<uint8_t> pixels(32 * 16 * 3 / 2);
    frame = {0,      pixels.data(), static_cast<int32_t>(pixels.size()), 32, 16, 0, KNTR4_T_I420,
             nullptr};
    for (int i = 0; i < 3; ++i) {
        QVERIFY(bench.wnd->PostConCapData(&frame));
        QVERIFY(other.PostConCapData(&frame));
    }
    QCOMPARE(worker.GetList().GetCount(), 6);
    QVERIFY(other.OnConCapPicFail());
    QVERIFY(!other.IsConCapturing());
    QVERIFY(bench.wnd->IsConCapturing());
    QCOMPARE(worker.GetList().GetCount(), 3);
    QCOMPARE(other.GetOSDText(), QString("Capture failed."));
}

QTEST_MAIN(PlayWndCaptureTest)
#include "PlayWndCaptureTest.moc"
