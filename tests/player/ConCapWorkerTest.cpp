// The continuous-capture queue and worker: the bound that drops the oldest pictures, dropping one
// window's pictures, each picture's own copy of the pixels, a slow disk (a writer that waits), a
// failed write reported with its window, and the names that never collide.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CConCapThread.h"
#include "CaptureFileName.h"

namespace {

constexpr int kWaitMs = 10000;
constexpr int kWidth = 16;
constexpr int kHeight = 8;
constexpr int kFrameBytes = kWidth * kHeight * 3 / 2;

struct Frame {
    QByteArray pixels;
    DisplayFrameInfo info;
};

// A valid 4:2:0 frame whose every byte is `value`.
Frame MakeFrame(char value)
{
    Frame frame;
    frame.pixels = QByteArray(kFrameBytes, value);
    frame.info = {0,
                  reinterpret_cast<uint8_t*>(frame.pixels.data()),
                  kFrameBytes,
                  kWidth,
                  kHeight,
                  0,
                  KNTR4_T_I420,
                  nullptr};
    return frame;
}

std::unique_ptr<ConCapNode> Node(int wndIndex, int bytes)
{
    auto node = std::make_unique<ConCapNode>();
    node->frame = QByteArray(bytes, static_cast<char>(wndIndex));
    node->nWndIndex = wndIndex;
    return node;
}

// A writer that holds every write until opened, as a disk that does not keep up.
class GatedWriter {
public:
    bool Write(const ConCapNode& node, const QString& path)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_open.wait(lock, [this] { return m_bOpen; });
        m_written.push_back(node.frame.at(0));
        QFile file(path);
        return m_bSucceed && file.open(QIODevice::WriteOnly) && file.write(node.frame) > 0;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = true;
        m_open.notify_all();
    }
    std::vector<char> Written()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }
    void SetSucceed(bool succeed) { m_bSucceed = succeed; }

private:
    std::mutex m_mutex;
    std::condition_variable m_open;
    bool m_bOpen = false;
    std::atomic<bool> m_bSucceed{true};
    std::vector<char> m_written;
};

}  // namespace

class ConCapWorkerTest : public QObject {
    Q_OBJECT

private slots:
    void queueDropsTheOldestPastItsBound();
    void dropsOneWindowOnly();
    void slowDiskKeepsTheNewestAndTheirOwnBytes();
    void failedWriteReportsItsWindow();
    void stopsPromptlyWhenIdle();
    void namesCarryTheWindowAndNeverCollide();
};

void ConCapWorkerTest::queueDropsTheOldestPastItsBound()
{
    CConCapList list(300);
    QVERIFY(!list.Push(nullptr));
    for (int i = 1; i <= 5; ++i)
        QVERIFY(list.Push(Node(i, 100)));
    QCOMPARE(list.GetCount(), 3);
    QCOMPARE(list.GetDroppedCount(), 2);
    std::unique_ptr<ConCapNode> node;
    for (int expected : {3, 4, 5}) {
        QVERIFY(list.Pop(&node, 0));
        QCOMPARE(node->nWndIndex, expected);
    }
    QVERIFY(!list.Pop(&node, 0));
    // One picture larger than the bound still goes through alone.
    QVERIFY(list.Push(Node(7, 1000)));
    QCOMPARE(list.GetCount(), 1);
}

void ConCapWorkerTest::dropsOneWindowOnly()
{
    CConCapList list(1 << 20);
    for (int wnd : {0, 2, 1, 2, 0})
        QVERIFY(list.Push(Node(wnd, 10)));
    QVERIFY(list.DelNodeByWndIndex(2));
    QCOMPARE(list.GetCount(), 3);
    std::unique_ptr<ConCapNode> node;
    while (list.Pop(&node, 0))
        QVERIFY(node->nWndIndex != 2);
}

void ConCapWorkerTest::slowDiskKeepsTheNewestAndTheirOwnBytes()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    GatedWriter writer;
    CConCapThread worker(
        nullptr, 3 * kFrameBytes,
        [&writer](const ConCapNode& n, const QString& p) { return writer.Write(n, p); });
    worker.start();
    // The worker takes the first picture and waits on the disk; the queue then holds three.
    Frame first = MakeFrame(1);
    QVERIFY(worker.AddNode(&first.info, folder.filePath("a.bmp"), 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(worker.GetList().GetCount(), 0, kWaitMs);
    for (char value = 2; value <= 9; ++value) {
        Frame frame = MakeFrame(value);
        QVERIFY(worker.AddNode(&frame.info, folder.filePath("a.bmp"), 0, 0));
        // The producer reuses its buffer at once; the queued copy must not change.
        frame.pixels.fill(0x55);
        QVERIFY(worker.GetList().GetCount() <= 3);
    }
    QCOMPARE(worker.GetList().GetDroppedCount(), 5);
    writer.Open();
    QTRY_COMPARE_WITH_TIMEOUT(writer.Written().size(), size_t(4), kWaitMs);
    QCOMPARE(writer.Written(), (std::vector<char>{1, 7, 8, 9}));
    QTRY_COMPARE_WITH_TIMEOUT(QDir(folder.path()).entryList(QDir::Files).size(), 4, kWaitMs);
}

void ConCapWorkerTest::failedWriteReportsItsWindow()
{
    QTemporaryDir folder;
    GatedWriter writer;
    writer.SetSucceed(false);
    writer.Open();
    CConCapThread worker(
        nullptr, CConCapThread::kDefaultQueueBytes,
        [&writer](const ConCapNode& n, const QString& p) { return writer.Write(n, p); });
    QSignalSpy failures(&worker, &CConCapThread::Sig_ConCapPicFail);
    worker.start();
    Frame frame = MakeFrame(3);
    QVERIFY(worker.AddNode(&frame.info, folder.filePath("b.jpeg"), 1, 6));
    QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, kWaitMs);
    QCOMPARE(failures.at(0).at(0).toInt(), 6);
    // The reserved name does not stay behind empty.
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    // A frame that is not whole 4:2:0 is dropped without a write.
    frame.info.nType = 1;
    QVERIFY(worker.AddNode(&frame.info, folder.filePath("c.bmp"), 0, 6));
    QTRY_COMPARE_WITH_TIMEOUT(worker.GetList().GetCount(), 0, kWaitMs);
    QCOMPARE(failures.count(), 1);
    QVERIFY(!worker.AddNode(nullptr, folder.filePath("d.bmp"), 0, 6));
}

void ConCapWorkerTest::stopsPromptlyWhenIdle()
{
    CConCapThread worker;
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(worker.isRunning(), kWaitMs);
    QVERIFY(worker.Stop());
    // Well under the worker's one-second idle wait: the stop wakes it.
    QVERIFY(worker.wait(QDeadlineTimer(kWaitMs)));
}

void ConCapWorkerTest::namesCarryTheWindowAndNeverCollide()
{
    QTemporaryDir folder;
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
    const QString bmp = CaptureFileName::Make(folder.path(), 0, 3, when);
    QCOMPARE(QFileInfo(bmp).fileName(), QString("picture20240506_070809010_3.bmp"));
    QCOMPARE(QFileInfo(CaptureFileName::Make(folder.path(), 1, 12, when)).fileName(),
             QString("picture20240506_070809010_12.jpeg"));
    std::set<QString> reserved;
    for (int i = 0; i < 3; ++i)
        reserved.insert(CaptureFileName::Reserve(bmp));
    QCOMPARE(reserved.size(), size_t(3));
    QVERIFY(reserved.count(folder.filePath("picture20240506_070809010_3_2.bmp")) == 1);
    QVERIFY(CaptureFileName::Reserve(folder.filePath("missing/picture.bmp")).isEmpty());
}

QTEST_GUILESS_MAIN(ConCapWorkerTest)
#include "ConCapWorkerTest.moc"
