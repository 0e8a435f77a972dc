// The CPU load from two sets of per-processor counters, and the sampler's start and prompt stop.
#include <cstring>
#include <vector>

#include <QtTest>

#include "CPUDetectThread.h"
#include "CQmxSystemInfo.h"

namespace {

// One 56-byte record: idle at byte 0, the total split over bytes 8 and 16.
void PutRecord(std::vector<uint8_t>& set, int cpu, uint64_t idle, uint64_t busy)
{
    uint8_t* record = set.data() + cpu * CQmxSystemInfo::kRecordBytes;
    const uint64_t idleAndSystem = idle;
    std::memcpy(record, &idle, 8);
    std::memcpy(record + 8, &idleAndSystem, 8);
    std::memcpy(record + 16, &busy, 8);
}

}  // namespace

class CpuLoadTest : public QObject {
    Q_OBJECT

private slots:
    void loadBetweenTwoSets_data()
    {
        QTest::addColumn<QList<quint64>>("earlier");  // idle, busy per processor
        QTest::addColumn<QList<quint64>>("later");
        QTest::addColumn<int>("load");
        QTest::newRow("half busy") << QList<quint64>{100, 100} << QList<quint64>{150, 150} << 50;
        QTest::newRow("two processors, 100 and 0")
            << QList<quint64>{0, 0, 0, 0} << QList<quint64>{0, 40, 40, 0} << 50;
        QTest::newRow("quarter") << QList<quint64>{0, 0} << QList<quint64>{300, 100} << 25;
        // A processor whose counters did not move counts as idle rather than dividing by zero.
        QTest::newRow("no time passed") << QList<quint64>{7, 9} << QList<quint64>{7, 9} << 0;
        QTest::newRow("one still, one full")
            << QList<quint64>{7, 9, 0, 0} << QList<quint64>{7, 9, 0, 10} << 50;
    }

    void loadBetweenTwoSets()
    {
        QFETCH(QList<quint64>, earlier);
        QFETCH(QList<quint64>, later);
        QFETCH(int, load);
        const int count = static_cast<int>(earlier.size() / 2);
        std::vector<uint8_t> a(static_cast<size_t>(count) * CQmxSystemInfo::kRecordBytes);
        std::vector<uint8_t> b(a.size());
        for (int i = 0; i < count; ++i) {
            PutRecord(b, i, earlier[2 * i], earlier[2 * i + 1]);
            PutRecord(a, i, later[2 * i], later[2 * i + 1]);
        }
        QCOMPARE(CQmxSystemInfo::LoadBetween(a.data(), b.data(), count), load);
    }

    void realMachineGivesAPercentage()
    {
        CQmxSystemInfo info;
        const int usage = info.GetCPUUsage();
        QVERIFY(usage >= 0 && usage <= 100);
    }

    // The window stops the sampler when it closes: the stop must not sit out the measurement
    // under way. Right after its start the sampler is inside its first 500 ms measurement.
    void samplerStopsAtOnce()
    {
        CPUDetectThread thread;
        thread.StartDetect();
        QTRY_VERIFY_WITH_TIMEOUT(thread.isRunning(), 10000);
        QElapsedTimer clock;
        clock.start();
        thread.StopDetect();
        const qint64 stopMs = clock.elapsed();
        QVERIFY(thread.isFinished());
        // Waking one thread takes microseconds; half the measurement leaves room for a loaded
        // machine and still fails a stop that waits the measurement out.
        QVERIFY2(stopMs < CQmxSystemInfo::kSampleMs / 2, qPrintable(QString::number(stopMs)));
        QVERIFY(thread.GetCPUUsage() >= 0 && thread.GetCPUUsage() <= 100);
    }
};

QTEST_GUILESS_MAIN(CpuLoadTest)
#include "CpuLoadTest.moc"
