// The folder import worker on a temporary tree of real media: every level walked, names without a
// dot not met, hidden files met, the counts, the free-slot limit, a list import, encrypted
// recordings flagged (also when the playback layer is late to report), the bit rate of joined
// recordings from their media's length, setters refused while a run
// goes on, and the finish told on the owner's thread only once the run has ended.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "ConvertEngine.h"
#include "FileConvertProcess.h"
#include "FileTaskKit.h"
#include "ImportFolderThread.h"

using filetaskkit::Fixture;

namespace {

const int kImportTimeoutMs = 120000;

// Files of the tree: where each lands, made from which fixture (null: a text file), and whether
// the engine converts it.
struct TreeFile {
    const char* path;
    const char* fixture;
    bool convertible;
};

const TreeFile kTree[] = {
    {"a.mp4", "converter/clip_h264_aac.mp4", true},
    {"sub/b.avi", "mjpeg.avi", true},
    {"sub/deeper/c.ts", "h264.ts", true},
    {".hidden.ps", "h264.ps", true},
    {"sub/enc.rec", "recording_h264_enc.rec", true},
    {"sub/d.mkv", "converter/clip_h264_alaw.mkv", false},  // a source the engine does not take
    {"noext", "h264.ts", true},                            // a recording named without an extension
    {"notes.txt", nullptr, false},
};
const int kMet = 8;
const int kConvertible = 6;

std::vector<QString> Names(const std::vector<ITEM_INFO>& items)
{
    std::vector<QString> names;
    for (const ITEM_INFO& item : items) {
        names.push_back(QString::fromUtf8(item.szSrcName));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the worker to its end and checks the signal and the counts (scanned < 0: not checked).
void ExpectRun(ImportFolderThread& worker, bool complete, int added, int scanned)
{
    QSignalSpy finished(&worker, &ImportFolderThread::SigImportFinished);
    // Seen by a receiver on the owner's thread the moment it is told: a worker still running then
    // makes the wizard take the import for unfinished and drop its tasks.
    bool runningWhenTold = true;
    QThread* toldOn = nullptr;
    QObject receiver;
    QObject::connect(
        &worker, &ImportFolderThread::SigImportFinished, &receiver,
        [&](bool) {
            runningWhenTold = worker.isRunning();
            toldOn = QThread::currentThread();
        },
        Qt::DirectConnection);
    worker.StartImport();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kImportTimeoutMs);
    QCOMPARE(finished.at(0).at(0).toBool(), complete);
    QCOMPARE(toldOn, worker.thread());
    QVERIFY(!runningWhenTold);
    int addedCount = -1;
    int scannedCount = -1;
    worker.GetImportCounts(&addedCount, &scannedCount);
    QCOMPARE(addedCount, added);
    if (scanned >= 0) {
        QCOMPARE(scannedCount, scanned);
    }
}

// For a source whose description gives no video bit rate: true, and the task carries the mean
// rate of the whole file in kbit/s from its size and the length of its media.
bool CheckBitRateFallback(const ITEM_INFO& item)
{
    const QString path = QString::fromUtf8(item.szSrcPath);
    ConvertEngine engine;
    MEDIA_INFO info{};
    if (!engine.CreateHandle() || !engine.GetFileInfo(path, &info) || info.dwVideoBitRate != 0 ||
        info.llDurationMs <= 0) {
        return false;
    }
    const int64_t expected = item.llFileSize * 8 / info.llDurationMs;
    if (item.stSrcPara.nVideoBitRate != expected) {
        qWarning("%s: %d kbit/s, expected %lld", item.szSrcName, item.stSrcPara.nVideoBitRate,
                 static_cast<long long>(expected));
        return false;
    }
    return true;
}

}  // namespace

class ImportFolderThreadTest : public QObject {
    Q_OBJECT

private:
    QString Root() const { return m_tree->path() + "/tree"; }

    std::unique_ptr<QTemporaryDir> m_tree;

private slots:
    void initTestCase()
    {
        m_tree = std::make_unique<QTemporaryDir>();
        for (const TreeFile& file : kTree) {
            const QString path = Root() + "/" + file.path;
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            if (file.fixture != nullptr) {
                QVERIFY(QFile::copy(Fixture(file.fixture), path));
            } else {
                QFile text(path);
                QVERIFY(text.open(QIODevice::WriteOnly));
                text.write("not a recording\n");
            }
        }
    }
    void cleanupTestCase() { m_tree.reset(); }

    // Recordings joined into one file, each with its own clock (a camera restarted 14 h or 20 h
    // later), have the bit rate of their size over the length of their media, 10 s, not over
    // the span their clocks claim or the length a player gives.
    void joinedRecordingsHaveTheBitRateOfTheirMedia()
    {
        QTemporaryDir folder;
        for (const char* name : {"restart_14h.mpg", "restart_20h.mpg"}) {
            QVERIFY(QFile::copy(Fixture((std::string("converter/") + name).c_str()),
                                folder.filePath(name)));
        }
        ImportFolderThread worker;
        QVERIFY(worker.SetImportFolder(folder.path(), 500));
        ExpectRun(worker, true, 2, 2);
        std::vector<ITEM_INFO> items;
        worker.GetImportedItems(&items);
        QCOMPARE(items.size(), size_t{2});
        constexpr int64_t kMediaMs = 10000;
        for (const ITEM_INFO& item : items) {
            const auto media = static_cast<double>(item.llFileSize * 8 / kMediaMs);
            const int kbps = item.stSrcPara.nVideoBitRate;
            QVERIFY2(std::abs(kbps - media) < media * 0.05,
                     qPrintable(QStringLiteral("%1: %2 kbit/s, its media %3")
                                    .arg(QString::fromUtf8(item.szSrcName))
                                    .arg(kbps)
                                    .arg(media)));
        }
    }

    void walksTheWholeTree()
    {
        ImportFolderThread worker;
        QVERIFY(worker.SetImportFolder(Root(), 500));
        ExpectRun(worker, true, kConvertible, kMet);
        QVERIFY(!QTest::currentTestFailed());

        std::vector<ITEM_INFO> items;
        worker.GetImportedItems(&items);
        int fallbacks = 0;
        for (const ITEM_INFO& item : items) {
            fallbacks += CheckBitRateFallback(item) ? 1 : 0;
        }
        QVERIFY(fallbacks > 0);
        QCOMPARE(Names(items), (std::vector<QString>{".hidden.ps", "a.mp4", "b.avi", "c.ts",
                                                     "enc.rec", "noext"}));
        for (const ITEM_INFO& item : items) {
            const QString name = QString::fromUtf8(item.szSrcName);
            QCOMPARE(QString::fromUtf8(item.szSrcPath).section('/', -1), name);
            QVERIFY(QFileInfo(QString::fromUtf8(item.szSrcPath)).isAbsolute());
            QCOMPARE(item.llFileSize, QFileInfo(QString::fromUtf8(item.szSrcPath)).size());
            QCOMPARE(item.nState, int32_t(FILE_TASK_NOT_STARTED));
            QCOMPARE(item.nEncryptFlag, int32_t(name == "enc.rec" ? 1 : 0));
            QCOMPARE(item.stSrcPara.nWidth, 320);
            QCOMPARE(item.stSrcPara.nHeight, 240);
            QVERIFY2(item.stSrcPara.nVideoBitRate > 0, qPrintable(name));
            if (name == "a.mp4") {
                QCOMPARE(item.stSrcPara.nFormat, int32_t(FORMAT_MP4));
                QCOMPARE(item.stSrcPara.nVideoType, int32_t(VIDEO_INDEX_H264));
                QCOMPARE(item.stSrcPara.nAudioType, int32_t(AUDIO_INDEX_AAC));
                QCOMPARE(item.stSrcPara.nSampleRate, 44100);
            }
        }
    }

    // However late the playback layer reports within the bound, the encrypted recording is
    // flagged and the clear one is not: the worker's clock jumps 5 s once the first probe has
    // set its bound, so the verdict always comes after that much time has passed for the worker.
    void flagsEncryptionWhenThePlaybackLayerIsLate()
    {
        ImportFolderThread worker;
        QVERIFY(worker.SetImportFiles(
            {Fixture("recording_h264_enc.rec"), Fixture("recording_h264_ext.rec")}, 10));
        auto reads = std::make_shared<std::atomic<int>>(0);
        QVERIFY(worker.SetVerdictClock([reads] {
            const auto now = std::chrono::steady_clock::now();
            return reads->fetch_add(1) == 0 ? now : now + std::chrono::seconds(5);
        }));
        ExpectRun(worker, true, 2, 0);
        QVERIFY(!QTest::currentTestFailed());
        std::vector<ITEM_INFO> items;
        worker.GetImportedItems(&items);
        QCOMPARE(items.at(0).nEncryptFlag, 1);
        QCOMPARE(items.at(1).nEncryptFlag, 0);
    }

    void stopsWhenTheSlotsRunOut_data()
    {
        QTest::addColumn<int>("freeSlots");
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("complete");
        QTest::newRow("fewer slots than files") << 2 << 2 << false;
        QTest::newRow("a slot for every file") << kConvertible << kConvertible << true;
        QTest::newRow("no slot") << 0 << 0 << false;
        QTest::newRow("a negative count") << -1 << 0 << false;
    }

    void stopsWhenTheSlotsRunOut()
    {
        QFETCH(int, freeSlots);
        QFETCH(int, added);
        QFETCH(bool, complete);
        ImportFolderThread worker;
        QVERIFY(worker.SetImportFolder(Root(), freeSlots));
        ExpectRun(worker, complete, added, -1);
        QVERIFY(!QTest::currentTestFailed());
        std::vector<ITEM_INFO> items(3);
        worker.GetImportedItems(&items);
        QCOMPARE(static_cast<int>(items.size()), added);
    }

    void importsAListWithoutScanning()
    {
        ImportFolderThread worker;
        QVERIFY(worker.SetImportFiles(
            {Root() + "/a.mp4", Root() + "/notes.txt", Root() + "/missing.mp4",
             Root() + "/sub/d.mkv", Root() + "/sub/b.avi"},
            10));
        ExpectRun(worker, true, 2, 0);
        QVERIFY(!QTest::currentTestFailed());
        std::vector<ITEM_INFO> items;
        worker.GetImportedItems(&items);
        // In the order of the list.
        QCOMPARE(QString::fromUtf8(items.at(0).szSrcName), QString("a.mp4"));
        QCOMPARE(QString::fromUtf8(items.at(1).szSrcName), QString("b.avi"));
    }

    void missingFolderEndsWithoutASignal()
    {
        ImportFolderThread worker;
        QSignalSpy finished(&worker, &ImportFolderThread::SigImportFinished);
        QVERIFY(worker.SetImportFolder(Root() + "/absent", 10));
        worker.StartImport();
        QTRY_VERIFY_WITH_TIMEOUT(worker.isFinished(), kImportTimeoutMs);
        QCOMPARE(finished.count(), 0);
    }

    void settersWaitForAnIdleWorker()
    {
        ImportFolderThread worker;
        QSignalSpy finished(&worker, &ImportFolderThread::SigImportFinished);
        QVERIFY(worker.SetImportFolder(Root(), 500));
        worker.StartImport();
        // Each file is analysed and shown to the playback layer, so the run lasts.
        QVERIFY(worker.isRunning());
        QVERIFY(!worker.SetImportFolder(Root() + "/sub", 500));
        QVERIFY(!worker.SetImportFiles({Root() + "/a.mp4"}, 500));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kImportTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(worker.isFinished(), kImportTimeoutMs);
        int added = -1;
        worker.GetImportCounts(&added, nullptr);
        QCOMPARE(added, kConvertible);
        QVERIFY(worker.SetImportFiles({Root() + "/a.mp4"}, 500));
    }
};

QTEST_MAIN(ImportFolderThreadTest)
#include "ImportFolderThreadTest.moc"
