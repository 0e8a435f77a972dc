// The play side of FileConvertProcess over the real playback layer: playing, seeking and pausing
// a clip, the encryption probe of an encrypted and a clear recording, and the 40 ms repaint that
// follows the decoded frame rate.
#include <atomic>
#include <vector>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "FileConvertProcess.h"
#include "FileTaskKit.h"

using filetaskkit::Fixture;

namespace {

const int kPlayTimeoutMs = 60000;

// Counts the timer events that reach an object.
class TimerEventCounter : public QObject {
public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            ++count;
        }
        return false;
    }
    int count = 0;
};

void OnEncrypted(int32_t encryptType, void* user)
{
    static_cast<std::atomic<int>*>(user)->store(encryptType);
}

// Hands the decode callback one frame of `type` at `rate` pictures a second.
void Decode(FileConvertProcess& process, int32_t type, int32_t rate)
{
    KNTR4_FRAME_INFO info{};
    info.nType = type;
    info.nFrameRate = rate;
    FileConvertProcess::DecCallBack(process.GetPort(), nullptr, 0, &info, &process, 0);
}

}  // namespace

class FileConvertPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void playsSeeksAndPauses()
    {
        FileConvertProcess process;
        QVERIFY(process.GetPort() >= 0);
        QVERIFY(!process.OpenAndPlay(Fixture("none.mp4"), nullptr));
        QVERIFY(process.OpenAndPlay(Fixture("converter/clip_long.mkv"), nullptr));
        QCOMPARE(process.GetFileTime(), 20);
        QTRY_VERIFY_WITH_TIMEOUT(process.GetPlayedTime() >= 1, kPlayTimeoutMs);
        process.SetPlayedTime(15);
        QTRY_VERIFY_WITH_TIMEOUT(process.GetPlayedTime() >= 15, kPlayTimeoutMs);
        QVERIFY(process.Pause(true));
        QVERIFY(process.Pause(false));
        QVERIFY(process.StopAndClose());
        // Opening again closes what was open first.
        QVERIFY(process.OpenAndPlay(Fixture("converter/clip_h264_alaw.mkv"), nullptr));
        QCOMPARE(process.GetFileTime(), 3);
        QVERIFY(process.CloseFile());
    }

    void probesEncryption_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("encrypted") << "recording_h264_enc.rec" << true;
        QTest::newRow("clear") << "recording_h264_ext.rec" << false;
    }

    void probesEncryption()
    {
        QFETCH(QString, file);
        QFETCH(bool, encrypted);
        FileConvertProcess process;
        std::atomic<int> type{0};
        QVERIFY(process.OpenFile(Fixture(file.toUtf8().constData())));
        QVERIFY(process.GetFileTime() > 0);
        process.SetEncryptTypeCallBack(&OnEncrypted, &type);
        if (encrypted) {
            QTRY_VERIFY_WITH_TIMEOUT(type.load() != 0, kPlayTimeoutMs);
        } else {
            // A clear recording plays a while without a report.
            QTRY_VERIFY_WITH_TIMEOUT(process.GetPlayedTime() >= 1, kPlayTimeoutMs);
            QCOMPARE(type.load(), 0);
        }
        QVERIFY(process.CloseFile());
    }

    void encryptionTypeZeroIsNotPassedOn()
    {
        FileConvertProcess process;
        std::atomic<int> type{-1};
        process.SetEncryptTypeCallBack(&OnEncrypted, &type);
        FileConvertProcess::EncryptTypeCallBack(process.GetPort(), 0, &process, 0);
        QCOMPARE(type.load(), -1);
        FileConvertProcess::EncryptTypeCallBack(process.GetPort(), 2, &process, 0);
        QCOMPARE(type.load(), 2);
    }

    // A clip of one picture a second, played for real: the layer's decode reports start the
    // repaint, and a 25 picture clip opened next stops it.
    void followsTheFrameRateOfThePlayedFile()
    {
        QTemporaryDir dir;
        const QString slow = dir.filePath("one_per_second.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                "lavfi", "-i", "testsrc2=size=160x120:rate=1:duration=6", "-c:v",
                                "libx264", "-pix_fmt", "yuv420p", "-g", "1", slow});
        QVERIFY(ffmpeg.waitForFinished(120000));
        QCOMPARE(ffmpeg.exitCode(), 0);

        // At 25 pictures a second the rate is never reported low.
        FileConvertProcess regular;
        QSignalSpy reports(&regular, &FileConvertProcess::Sig_FileDecLowFrameRate);
        QVERIFY(regular.OpenAndPlay(Fixture("converter/clip_long.mkv"), nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(regular.GetPlayedTime() >= 1 && !reports.isEmpty(),
                                 kPlayTimeoutMs);
        for (const QList<QVariant>& report : reports) {
            QCOMPARE(report.at(0).toBool(), false);
        }
        QVERIFY(!regular.IsRefreshing());

        FileConvertProcess process;
        QVERIFY(process.OpenAndPlay(slow, nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(process.IsRefreshing(), kPlayTimeoutMs);
        QVERIFY(process.OpenAndPlay(Fixture("converter/clip_long.mkv"), nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(!process.IsRefreshing(), kPlayTimeoutMs);
        QVERIFY(process.StopAndClose());
    }

    void slowStreamsAreRepaintedEvery40Ms()
    {
        FileConvertProcess process;
        QSignalSpy reports(&process, &FileConvertProcess::Sig_FileDecLowFrameRate);
        struct Step {
            int32_t type;
            int32_t rate;
            int reports;
            bool refreshing;
        };
        const std::vector<Step> steps = {
            {3, 25, 1, false},   // the first rate is reported
            {3, 25, 1, false},   // the same rate again: nothing
            {3, 1, 2, true},     // one picture a second: repaint
            {101, 25, 2, true},  // sound frames never change it
            {2, 25, 2, true},    // nor frames of another type
            {7, 1, 2, true},     // the same low rate from another picture type
            {1, 25, 3, false},   // back to 25: the repaint stops
        };
        for (const Step& step : steps) {
            Decode(process, step.type, step.rate);
            QTRY_COMPARE_WITH_TIMEOUT(reports.count(), step.reports, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(process.IsRefreshing(), step.refreshing, 10000);
            if (step.refreshing) {
                // The repaint runs on: several ticks arrive while the rate stays low.
                TimerEventCounter counter;
                process.installEventFilter(&counter);
                QTRY_VERIFY_WITH_TIMEOUT(counter.count >= 3, 10000);
                process.removeEventFilter(&counter);
            }
        }
        const bool lows[] = {false, true, false};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(reports.at(i).at(0).toBool(), lows[i]);
        }
    }
};

QTEST_MAIN(FileConvertPreviewTest)
#include "FileConvertPreviewTest.moc"
