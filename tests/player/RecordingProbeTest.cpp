// What the file probes read from our recordings' own extensions: the recorder-time range of the
// key frames, the encryption descriptor and the fisheye marking, not the container's guesses.
#include <QtTest>

#include "CPlayHelper.h"
#include "TestEnv.h"

class RecordingProbeTest : public QObject {
    Q_OBJECT
private slots:
    void extensionsOfOurRecordings_data();
    void extensionsOfOurRecordings();
};

void RecordingProbeTest::extensionsOfOurRecordings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("fisheye");
    QTest::addColumn<bool>("hasRange");
    QTest::newRow("h264 marked") << "recording_h264_ext.rec" << false << true << true;
    QTest::newRow("h264 encrypted") << "recording_h264_enc.rec" << true << false << true;
    QTest::newRow("h265 marked") << "recording_h265_ext.rec" << false << true << true;
    QTest::newRow("h265 encrypted") << "recording_h265_enc.rec" << true << false << true;
    QTest::newRow("plain recording") << "recording_h264.rec" << false << false << false;
    QTest::newRow("plain mp4") << "h264_aac.mp4" << false << false << false;
}

void RecordingProbeTest::extensionsOfOurRecordings()
{
    QFETCH(QString, file);
    QFETCH(bool, encrypted);
    QFETCH(bool, fisheye);
    QFETCH(bool, hasRange);
    const QString path = QString::fromStdString(testenv::Fixture(file.toStdString()));
    bool flag = !encrypted;
    QVERIFY(CPlayHelper::IsEncryption(path, &flag));
    QCOMPARE(flag, encrypted);
    flag = !fisheye;
    QVERIFY(CPlayHelper::IsSRFile(path, &flag));
    QCOMPARE(flag, fisheye);

    FILE_INFO_SYNC range{};
    QCOMPARE(CPlayHelper::GetFileGlobalTimeRange(path, &range), hasRange);
    if (!hasRange)
        return;
    // The fixtures' recorder clock starts at 2024-05-06 07:08:09 plus the first key frame's time
    // stamp; the four seconds of video end about four seconds later.
    const KNTR4_SYSTEM_TIME clockStart{2024, 5, 6, 7, 8, 9, 0};
    const uint64_t lead = CPlayHelper::GetTimeSpanMS(&clockStart, &range.stBeginTime);
    QVERIFY2(lead <= 2000, qPrintable(QString::number(lead)));
    QCOMPARE(range.stBeginTime.dwYear, 2024);
    const uint64_t length = CPlayHelper::GetTimeSpanMS(&range.stBeginTime, &range.stEndTime);
    QVERIFY2(length >= 2800 && length <= 4100, qPrintable(QString::number(length)));
}

QTEST_GUILESS_MAIN(RecordingProbeTest)
#include "RecordingProbeTest.moc"
