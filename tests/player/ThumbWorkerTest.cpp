// The play list's worker on the generated media through the real playback layer: size, duration,
// thumbnail, recorder-time range and encryption of each file, missing and damaged files, results
// handed over one at a time as signals; and the same seen through the play list's rows.
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "CPlaylistItem.h"
#include "GetThumbThread.h"
#include "TestEnv.h"

namespace {

// Exercises a background worker that takes path and key pairs from a queue, examines one file and
// holds its result until somebody takes it. The queue is first checked with the thread not
// started, then single files are run through it, then two files show the hand-over, and finally a
// play list runs its own worker and its rows are read. Results are announced by a signal from the
// worker's thread, so the tests must keep the event loop running while they wait.
constexpr int kWaitMs = 180000;  // several files on a loaded machine with sanitizers
// Well below the test's own wait, so a file that yields no picture reaches the worker's limit
// first and is still reported.
constexpr int kFrameWaitMs = 30000;

QString Fixture(const char* name)
{
    return QString::fromStdString(testenv::Fixture(name));
}

struct Result {
    Item_FileInfo info;
    QImage image;
};

}  // namespace

class ThumbWorkerTest : public QObject {
    Q_OBJECT
private slots:
    void queueKeepsOneTaskPerPath();
    void examinesEachFile_data();
    void examinesEachFile();
    void nextFileWaitsForTheTakenResult();
    void rowsFillFromTheWorker();
};

void ThumbWorkerTest::queueKeepsOneTaskPerPath()
{
    // Never started, so nothing drains the queue and its order can be compared exactly.
    GetThumbThread worker;
    QVERIFY(worker.AddTask("/a", "k1"));
    QVERIFY(worker.AddTask("/b", ""));
    QVERIFY(worker.AddTask("/a", "k2"));
    // Adding a queued path again moves it to the back instead of duplicating it. The extra
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    QCOMPARE(worker.QueuedPaths(), (QStringList{"/b", "/a"}));
    // Adding at the front also moves the existing entry, which is how a waiting file gets
    // priority.
    QVERIFY(worker.AddTaskFront("/a", ""));
    QCOMPARE(worker.QueuedPaths(), (QStringList{"/a", "/b"}));
    QVERIFY(!worker.AddTask("", ""));
    QVERIFY(!worker.AddTaskFront("", ""));
    QVERIFY(!worker.RemoveTask(""));
    QVERIFY(worker.RemoveTask("/a"));
    QCOMPARE(worker.QueuedPaths(), QStringList{"/b"});
    QVERIFY(worker.ClearTasks());
    QVERIFY(worker.QueuedPaths().isEmpty());
    Item_FileInfo info;
    QImage image;
    QVERIFY(!worker.TakeResult(&info, &image));  // nothing pending
    QVERIFY(!worker.TakeResult(nullptr, &image));
}

void ThumbWorkerTest::examinesEachFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("thumbnail");
    QTest::addColumn<bool>("range");
    QTest::newRow("mp4") << "h264_aac.mp4"
                         << "" << false << false << true << false;
    QTest::newRow("program stream h265") << "h265.ps"
                                         << "" << false << false << true << false;
    QTest::newRow("our recording") << "recording_h264_ext.rec"
                                   << "" << false << false << true << true;
    // Without the key the recorder times and the encryption flag are still found, but no picture
    // can be decoded. The next row, with a key, does get its thumbnail.
    QTest::newRow("encrypted, no key") << "recording_h264_enc.rec"
                                       << "" << false << true << false << true;
    QTest::newRow("encrypted, with key") << "recording_h265_enc.rec"
                                         << "fixture-key-0123" << false << true << true << true;
    QTest::newRow("missing") << ""
                             << "" << true << false << false << false;
    QTest::newRow("damaged") << "damaged"
                             << "" << true << false << false << false;
}

void ThumbWorkerTest::examinesEachFile()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(bool, invalid);
    QFETCH(bool, encrypted);
    QFETCH(bool, thumbnail);
    QFETCH(bool, range);
    QTemporaryDir dir;
    // Nothing creates this file, so the row with an empty name tests a missing path.
    QString path = dir.filePath("missing.mp4");
    if (file == "damaged") {
        path = dir.filePath("damaged.mp4");
        // Closed when this block ends, which flushes the bytes to disk before the worker opens the
        // file.
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(64 * 1024, '\x47'));
    } else if (!file.isEmpty()) {
        path = Fixture(file.toLatin1().constData());
    }

    GetThumbThread worker;
    worker.SetFrameWaitLimit(kFrameWaitMs);
    QList<Result> results;
    // With this object as the context, the worker's signal is queued to the test's thread. The
    // lambda therefore needs no lock around the list and runs only while the wait below processes
    // events.
    connect(&worker, &GetThumbThread::Sig_FileInfoReady, this, [&] {
        Result result;
        if (worker.TakeResult(&result.info, &result.image))
            results.append(result);
    });
    QVERIFY(worker.AddTask(path, key));
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(results.size() == 1, kWaitMs);
    const Item_FileInfo& info = results[0].info;
    QCOMPARE(info.strPath, path);
    QCOMPARE(info.strKey, key);
    QCOMPARE(info.bInvalid, invalid);
    QCOMPARE(info.nMediaType, invalid ? 0 : 1);
    // Set for invalid files too: it means the examination is over, not that encryption was found.
    QVERIFY(info.bEncryptChecked);
    QCOMPARE(info.bEncrypted, encrypted);
    // A missing file reports 0, while the damaged one reports its real 65536 bytes although it is
    // invalid.
    QCOMPARE(info.nFileSize, quint64(QFileInfo(path).exists() ? QFileInfo(path).size() : 0));
    QCOMPARE(!results[0].image.isNull(), thumbnail);
    if (thumbnail)
        QCOMPARE(results[0].image.size(), QSize(96, 64));
    // A range counts only when both ends are valid times; one alone is not enough.
    QCOMPARE(CPlayHelper::IsSystemTimeValid(&info.stBeginTime) &&
                 CPlayHelper::IsSystemTimeValid(&info.stEndTime),
             range);
    if (range)
        QCOMPARE(info.stBeginTime.dwYear, 2024);
    // This holds for the encrypted file without a key as well, so its duration does not depend on
    // decoding.
    if (!invalid)
        QVERIFY2(info.nDuration >= 3 && info.nDuration <= 5,
                 qPrintable(QString::number(info.nDuration)));
}

void ThumbWorkerTest::nextFileWaitsForTheTakenResult()
{
    GetThumbThread worker;
    worker.SetFrameWaitLimit(kFrameWaitMs);
    int ready = 0;  // counted on this thread: the signal comes from the worker's
    connect(&worker, &GetThumbThread::Sig_FileInfoReady, this, [&ready] { ++ready; });
    QVERIFY(worker.AddTask("/no/such/first.mp4", ""));
    QVERIFY(worker.AddTask("/no/such/second.mp4", ""));
    worker.start();
    QTRY_COMPARE_WITH_TIMEOUT(ready, 1, kWaitMs);
    // Not taken: no further file is examined meanwhile.
    QVERIFY(!QTest::qWaitFor([&ready] { return ready > 1; }, 1000));
    // The second path is still in the queue, so the worker did not even remove it before the first
    // result was taken.
    QCOMPARE(worker.QueuedPaths(), QStringList{"/no/such/second.mp4"});
    Item_FileInfo info;
    QImage image;
    // Taking the result is what releases the worker to go on to the second file.
    QVERIFY(worker.TakeResult(&info, &image));
    QCOMPARE(info.strPath, QString("/no/such/first.mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(ready, 2, kWaitMs);
    QVERIFY(worker.TakeResult(&info, &image));
    QCOMPARE(info.strPath, QString("/no/such/second.mp4"));
}

void ThumbWorkerTest::rowsFillFromTheWorker()
{
    // The order of adding fixes the rows used below: 0 is the encrypted recording, 1 the mp4.
    CPlaylist list;
    list.ThumbThread().SetFrameWaitLimit(kFrameWaitMs);
    OpenInfo file;
    file.strPath = Fixture("recording_h264_enc.rec");
    QVERIFY(list.AddFile(&file));
    file.strPath = Fixture("h264_aac.mp4");
    QVERIFY(list.AddFile(&file));
    // A key entered while the worker runs survives its result.
    QVERIFY(list.SetDecryptKey(Fixture("recording_h264_enc.rec"), "fixture-key-0123"));
    // The caller owns the returned pixmap. This one is fetched before the wait, to be compared
    // with the picture shown once the file has been examined.
    std::unique_ptr<QPixmap> blank(list.GetThumbnail(Fixture("h264_aac.mp4")));
    // Reads the row afresh on each call, because the wait polls it until the result has arrived.
    auto examined = [&list](int row) {
        Item_FileInfo info;
        list.RowWidget(list.item(row))->GetFileInfo(&info);
        return info.bEncryptChecked;
    };
    QTRY_VERIFY_WITH_TIMEOUT(examined(0) && examined(1), kWaitMs);
    OpenInfo out;
    QVERIFY(list.GetOpenInfoByRow(0, &out));
    QVERIFY(out.bEncrypted && out.bEncryptChecked);
    QCOMPARE(out.nMediaType, 1);
    // The file was added without a key, so a result that wrote its own key back would wipe the one
    // entered since.
    QCOMPARE(out.strKey, QString("fixture-key-0123"));
    KNTR4_SYSTEM_TIME range[2];
    QVERIFY(list.GetGlobalTimeRange(out.strPath, range));
    // The mp4 carries no recorder times, so there is no range to give even after it has been
    // examined.
    QVERIFY(!list.GetGlobalTimeRange(Fixture("h264_aac.mp4"), range));
    QVERIFY(list.ThumbThread().QueuedPaths().isEmpty());  // examined: not replayed for a range
    std::unique_ptr<QPixmap> shown(list.GetThumbnail(Fixture("h264_aac.mp4")));
    QVERIFY(blank && shown);
    // Pixmaps have no pixel comparison of their own, so both are converted to images first.
    QVERIFY(shown->toImage() != blank->toImage());
    auto* size = list.RowWidget(list.item(1))->findChild<QLabel*>("m_pLabFileSize");
    // The expected text comes from the row's own formatter, so this checks which size is shown,
    // not how it is written.
    QCOMPARE(size->text(), CPlaylistItem::FileSizeText(QFileInfo(Fixture("h264_aac.mp4")).size()));
}

QTEST_MAIN(ThumbWorkerTest)
#include "ThumbWorkerTest.moc"
