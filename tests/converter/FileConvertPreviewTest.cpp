// The play side of FileConvertProcess over the real playback layer: playing, seeking and pausing
// a clip, the encryption probe (one verdict, from the first report that decides it) of encrypted
// and clear recordings, a clip and a file without pictures, and the 40 ms repaint that follows
// the decoded frame rate.
#include <atomic>
#include <vector>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "FfmpegClip.h"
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

// The verdicts a probe gave: how many, and the last.
struct Verdicts {
    std::atomic<int> count{0};
    std::atomic<int> type{-1};
};

void OnVerdict(int32_t encryptType, void* user)
{
    auto* verdicts = static_cast<Verdicts*>(user);
    verdicts->type = encryptType;
    ++verdicts->count;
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

private:
    QTemporaryDir m_dir;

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

    void initTestCase()
    {
        QVERIFY(MakeClip({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac"},
                         m_dir.filePath("sound_only.m4a")));
    }

    void probesEncryption_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("encrypted H.264 recording") << Fixture("recording_h264_enc.rec") << true;
        QTest::newRow("encrypted H.265 recording") << Fixture("recording_h265_enc.rec") << true;
        QTest::newRow("clear recording") << Fixture("recording_h264_ext.rec") << false;
        QTest::newRow("clip") << Fixture("h264_aac.mp4") << false;
        // Nothing to decode: the end decides.
        QTest::newRow("sound only") << m_dir.filePath("sound_only.m4a") << false;
    }

    // The probe plays the file to its end; the verdict comes once, from the first report that
    // decides it, and no later report adds another.
    void probesEncryption()
    {
        QFETCH(QString, path);
        QFETCH(bool, encrypted);
        FileConvertProcess process;
        Verdicts verdicts;
        QVERIFY(process.OpenFile(path));
        QVERIFY(process.GetFileTime() > 0);
        QVERIFY(process.SetEncryptTypeCallBack(&OnVerdict, &verdicts));
        QTRY_COMPARE_WITH_TIMEOUT(verdicts.count.load(), 1, kPlayTimeoutMs);
        QCOMPARE(verdicts.type.load() != 0, encrypted);
        QTRY_VERIFY_WITH_TIMEOUT(process.IsPlayEnded(), kPlayTimeoutMs);
        QCOMPARE(verdicts.count.load(), 1);
        QVERIFY(process.CloseFile());
    }

    // The layer's reports fed by hand to a probe whose file did not play: the first that decides
    // gives the verdict, type 0 and sound decide nothing, and a closed file ends the probe.
    void theFirstDecidingReportGivesTheVerdict_data()
    {
        QTest::addColumn<QString>("reports");
        QTest::addColumn<int>("verdict");  // -1: none
        QTest::newRow("encryption type") << "type0 sound type2 picture end" << 2;
        QTest::newRow("picture") << "type0 sound picture type2 end" << 0;
        QTest::newRow("end") << "sound end type2 picture" << 0;
        QTest::newRow("nothing that decides") << "type0 sound type0" << -1;
        QTest::newRow("closed first") << "close type2 picture end" << -1;
    }

    void theFirstDecidingReportGivesTheVerdict()
    {
        QFETCH(QString, reports);
        QFETCH(int, verdict);
        FileConvertProcess process;
        Verdicts verdicts;
        QVERIFY(!process.SetEncryptTypeCallBack(&OnVerdict, &verdicts));
        const int32_t port = process.GetPort();
        for (const QString& report : reports.split(' ')) {
            if (report.startsWith("type")) {
                FileConvertProcess::EncryptTypeCallBack(port, report.mid(4).toInt(), &process, 0);
            } else if (report == "sound" || report == "picture") {
                Decode(process, report == "sound" ? KNTR4_T_AUDIO16 : KNTR4_T_I420, 25);
            } else if (report == "end") {
                FileConvertProcess::FileEndCallBack(port, &process);
            } else {
                process.CloseFile();
            }
        }
        QCOMPARE(verdicts.count.load(), verdict < 0 ? 0 : 1);
        QCOMPARE(verdicts.type.load(), verdict);
    }

    // A clip of one picture a second, played for real: the layer's decode reports start the
    // repaint, and a 25 picture clip opened next stops it.
    void followsTheFrameRateOfThePlayedFile()
    {
        const QString slow = m_dir.filePath("one_per_second.mp4");
        QVERIFY(MakeClip({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=1:duration=6", "-c:v",
                          "libx264", "-pix_fmt", "yuv420p", "-g", "1"},
                         slow));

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
