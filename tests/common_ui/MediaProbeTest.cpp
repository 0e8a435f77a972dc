// CPlayHelper's questions to media files, on the generated fixtures and on copies stamped with a
// creation time by the ffmpeg program.
#include <ctime>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "CPlayHelper.h"
#include "TestEnv.h"

namespace {

QString Fixture(const char* name)
{
    return QString::fromStdString(testenv::Fixture(name));
}

// A copy of h264_aac.mp4 whose container says it was created at `created` (ISO 8601, UTC).
QString StampedCopy(const QTemporaryDir& dir, const QString& name, const QString& created)
{
    // The streams are copied and not encoded again, so only the container's data changes. The
    // result is an empty string when ffmpeg fails, which callers must check before they use the
    // path.
    const QString out = dir.filePath(name);
    QProcess ffmpeg;
    // -nostdin keeps ffmpeg from waiting for input, and -y lets it overwrite without asking.
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                            Fixture("h264_aac.mp4"), "-c", "copy", "-metadata",
                            "creation_time=" + created, out});
    // waitForFinished also returns false when the program could not be started. The conditional
    // applies to both checks together, so the path is returned only after a finished run with exit
    // code 0.
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0 ? out : QString();
}

}  // namespace

class MediaProbeTest : public QObject {
    Q_OBJECT

private slots:
    void analyze_data();
    void analyze();
    void notMediaLeavesFlags();
    void recordingsAreNeitherEncryptedNorFisheyeYet();
    void timeRangeFromTheContainer();
    void synchronizeFiles();
};

void MediaProbeTest::analyze_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("system");
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::newRow("mp4") << "h264_aac.mp4" << 5 << 1 << 0x2001;
    QTest::newRow("ps") << "h264.ps" << 2 << 1 << 0;
    QTest::newRow("ts") << "h264.ts" << 3 << 1 << 0;
    QTest::newRow("h265 ps") << "h265.ps" << 2 << 5 << 0;
    QTest::newRow("mjpeg avi") << "mjpeg.avi" << 7 << 4 << 0;
    // Format 0 is not a failure: the analysis must succeed and still give both codecs.
    QTest::newRow("alaw mkv") << "h264_alaw.mkv" << 0 << 1 << 0x7111;
    QTest::newRow("ulaw mov") << "h264_ulaw.mov" << 5 << 1 << 0x7110;
    // A recording of our own is expected to give the same three values as the plain h264.ps.
    QTest::newRow("our recording") << "recording_h264.rec" << 2 << 1 << 0;
}

void MediaProbeTest::analyze()
{
    QFETCH(QString, file);
    QFETCH(int, system);
    QFETCH(int, video);
    QFETCH(int, audio);
    _FA_FILE_INFO_ info;
    // The temporary byte array lives until the end of the whole statement, so the pointer taken
    // from it stays good while Fixture runs.
    QVERIFY(CPlayHelper::AnalyzeFileInfo(Fixture(file.toLatin1().constData()), &info));
    QCOMPARE(info.nSystemFormat, system);
    QCOMPARE(info.nVideoCodec, video);
    QCOMPARE(info.nAudioCodec, audio);
    // Picture size and frame rate are the same for all the fixtures listed, so they have no
    // columns; a fixture that differs would need them.
    QCOMPARE(info.nWidth, 320);
    QCOMPARE(info.nHeight, 240);
    QCOMPARE(info.nFrameRate, 25);
    QVERIFY(CPlayHelper::CheckFile(Fixture(file.toLatin1().constData())));
}

void MediaProbeTest::notMediaLeavesFlags()
{
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.mp4"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The name says mp4 but the content is one repeated byte, so the extension alone must not
    // satisfy the probes.
    junk.write(QByteArray(4096, '\x5a'));
    junk.close();
    for (const QString& path : {junk.fileName(), dir.filePath("missing.ps"), QString()}) {
        // Starts as true because a false would look like an answer. A probe that cannot read the
        // file has to return false and leave the flag alone.
        bool flag = true;
        QVERIFY(!CPlayHelper::IsEncryption(path, &flag));
        QVERIFY(!CPlayHelper::IsSRFile(path, &flag));
        QVERIFY(flag);
        _FA_FILE_INFO_ info;
        QVERIFY(!CPlayHelper::AnalyzeFileInfo(path, &info));
        FILE_INFO_SYNC range{};
        QVERIFY(!CPlayHelper::GetFileGlobalTimeRange(path, &range));
    }
}

void MediaProbeTest::recordingsAreNeitherEncryptedNorFisheyeYet()
{
    // Both start as true, so the false values below must have been written by the calls.
    bool encrypted = true;
    bool fisheye = true;
    QVERIFY(CPlayHelper::IsEncryption(Fixture("recording_h264.rec"), &encrypted));
    QVERIFY(CPlayHelper::IsSRFile(Fixture("recording_h264.rec"), &fisheye));
    QVERIFY(!encrypted);
    QVERIFY(!fisheye);
}

void MediaProbeTest::timeRangeFromTheContainer()
{
    // A zone half an hour off the hour: the range is the local wall clock of the UTC creation time,
    // as the playback layer shows the pictures.
    const QByteArray zone = qEnvironmentVariableIsSet("TZ") ? qgetenv("TZ") : QByteArray();
    // In a POSIX TZ value the sign is turned round: -5:30 is five and a half hours ahead of UTC.
    // The creation time 05:06:07 thus becomes 10:36:07 on the same day.
    qputenv("TZ", "XST-5:30");
    // Makes the C library read TZ again; localtime_r need not do so by itself.
    tzset();
    QTemporaryDir dir;
    const QString stamped = StampedCopy(dir, "a.mp4", "2024-03-04T05:06:07.000000Z");
    QVERIFY(!stamped.isEmpty());
    FILE_INFO_SYNC range{};
    // The result is kept and checked only after the zone is put back, because a failing QVERIFY
    // leaves the function at once and would pass the changed zone on to later tests.
    const bool found = CPlayHelper::GetFileGlobalTimeRange(stamped, &range);
    // Null stands for a TZ that was not set, which has to be removed again instead of being set to
    // an empty value.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    QVERIFY(found);
    const KNTR4_SYSTEM_TIME begin{2024, 3, 4, 10, 36, 7, 0};
    // A span of 0 also comes back when the second time is the earlier one, so it proves only that
    // the range does not begin late. The next check rules out an early begin, and together they
    // mean equality.
    QCOMPARE(CPlayHelper::GetTimeSpanMS(&begin, &range.stBeginTime), uint64_t(0));
    QVERIFY(!CPlayHelper::IsOneTimeEarly(&range.stBeginTime, &begin));
    // The length depends on how the container rounds the stream durations, so about four seconds
    // is accepted with some room.
    const uint64_t length = CPlayHelper::GetTimeSpanMS(&range.stBeginTime, &range.stEndTime);
    QVERIFY2(length >= 3900 && length <= 4200, qPrintable(QString::number(length)));
    // No creation time: no recorder-time range.
    QVERIFY(!CPlayHelper::GetFileGlobalTimeRange(Fixture("h264.ps"), &range));
}

void MediaProbeTest::synchronizeFiles()
{
    QTemporaryDir dir;
    const QString early = StampedCopy(dir, "early.mp4", "2024-03-04T05:06:07.000000Z");
    const QString late = StampedCopy(dir, "late.mp4", "2024-03-05T01:00:00.000000Z");
    const QString far = StampedCopy(dir, "far.mp4", "2025-03-05T01:00:00.000000Z");
    QVERIFY(!early.isEmpty() && !late.isEmpty() && !far.isEmpty());
    FILE_INFO_SYNC range1{};
    FILE_INFO_SYNC range2{};
    std::vector<FILE_INFO_SYNC> ranges;
    // The later file is passed first, so that list order and time order differ. The two begin 19
    // hours 53 minutes 53 seconds apart and still count as belonging together.
    QVERIFY(CPlayHelper::IsSynchronizeFiles({late, early}, &range1, &range2, ranges));
    QCOMPARE(ranges.size(), size_t(2));
    QCOMPARE(ranges[0].stBeginTime.dwDay, 5);  // list order
    QCOMPARE(range1.stBeginTime.dwDay, 4);     // begins first
    QCOMPARE(range2.stBeginTime.dwDay, 5);     // ends last
    // Emptied so that the last check can show that neither refused call added a range.
    ranges.clear();
    // h264.ps has no creation time, and one file without a range refuses the whole set.
    QVERIFY(
        !CPlayHelper::IsSynchronizeFiles({early, Fixture("h264.ps")}, &range1, &range2, ranges));
    // Both files have a range, but they lie a year apart.
    QVERIFY(!CPlayHelper::IsSynchronizeFiles({early, far}, &range1, &range2, ranges));
    QVERIFY(ranges.empty());
}

QTEST_MAIN(MediaProbeTest)
#include "MediaProbeTest.moc"
