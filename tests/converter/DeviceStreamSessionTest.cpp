// The device session against the gst-rtsp-server peer acting as a recorder with Digest login:
// login refused and accepted (and ports no device has), the probe, the header handled before any
// block goes into a conversion, a live stream converted into MP4 files that FFmpeg decodes, a
// stream with B-pictures into an AVI that keeps its sound with its pictures, file switching by
// package size, stop ending the device session, a start cancelled before it answers,
// the dead-stream watchdog when the device goes away, two sessions at once, recordings that start
// in the same second, and the preview, which stops drawing the moment its owner lets the session
// go.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "ConvertKit.h"
#include "DevicePeer.h"
#include "DeviceStreamSession.h"
#include "MediaFileProbe.h"
#include "Pamiro.h"
#include "ScriptedRtspServer.h"
#include "StreamOutputNaming.h"
#include "TestEnv.h"
#include "TestSurface.h"
#include "media/nal/NalSyntax.h"

using devicetest::DevicePeer;

namespace {

using devicetest::kBoundMs;
// About two seconds of the peer's 500 kbit/s video.
constexpr qint64 kTwoSeconds = 100000;
// The flash+beep clip: six seconds at 25 pictures a second.
constexpr int kClipPictures = 150;
// Blocks the device sends while a start is held: more than a second of pictures and sound.
constexpr int kBlocksWhileStarting = 100;
// Two of the peer's one-second groups of pictures with their sound, at 500 kbit/s.
constexpr size_t kTwoGroups = 160 * 1024;
// A pause in the stream that tells the clip has ended.
constexpr int kClipEndMs = 1500;
// How far the sound may move against the pictures (a device's fault was 140-160 ms).
constexpr double kSoundWithin = 0.040;

qint64 SizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

// Waits until the file at `path` holds at least `bytes`.
bool WaitForSize(const QString& path, qint64 bytes)
{
    QDeadlineTimer deadline(kBoundMs);
    while (!deadline.hasExpired()) {
        if (SizeOf(path) >= bytes) {
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

// Whether an H.264 access unit in Annex B holds an IDR picture.
bool HoldsKeyPicture(const std::vector<uint8_t>& unit)
{
    const std::vector<media::NalSpan> nals = media::SplitAnnexB(unit.data(), unit.size());
    return std::any_of(nals.begin(), nals.end(),
                       [](const media::NalSpan& nal) { return (nal.data[0] & 0x1F) == 5; });
}

// Starts `session` on `task` and waits for its answer.
bool StartAndWait(DeviceStreamSession& session, const STREAM_ITEM_INFO& task)
{
    QSignalSpy started(&session, &DeviceStreamSession::SigConvertStarted);
    session.BeginStartConvert(task);
    return started.wait(kBoundMs) && started.size() == 1 && started.at(0).at(0).toBool();
}

// Waits for `done` without running the event loop, so that a worker's answer stays queued.
template <typename Condition>
bool WaitWithoutEvents(Condition done)
{
    QDeadlineTimer deadline(kBoundMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

class DeviceStreamSessionTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_peer = std::make_unique<DevicePeer>();
        QVERIFY(m_peer->Started());
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        m_peer.reset();
        m_dir.reset();
    }

    void loginRefusedThenAccepted()
    {
        DeviceStreamSession session;
        QVERIFY(!session.Login("127.0.0.1", devicetest::kUser, "wrong", m_peer->Port()));
        QVERIFY(!session.IsLoggedIn());
        QVERIFY(
            session.Login("127.0.0.1", devicetest::kUser, devicetest::kPassword, m_peer->Port()));
        QVERIFY(session.IsLoggedIn());
        // A second login starts from scratch.
        QVERIFY(
            session.Login("127.0.0.1", devicetest::kUser, devicetest::kPassword, m_peer->Port()));
        session.Close();
        QVERIFY(!session.IsLoggedIn());
    }

    // Ports no device has are refused, never wrapped: 65536 above the peer's port would reach it.
    void portOutsideTheRangeIsRefused_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("abovePeer");
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -5 << false;
        QTest::newRow("wraps onto the peer") << 65536 << true;
    }

    void portOutsideTheRangeIsRefused()
    {
        QFETCH(int, port);
        QFETCH(bool, abovePeer);
        DeviceStreamSession session;
        QVERIFY(!session.Login("127.0.0.1", devicetest::kUser, devicetest::kPassword,
                               abovePeer ? port + m_peer->Port() : port));
        QVERIFY(!session.IsLoggedIn());
    }

    void probeFindsTheStreamAndClosesAgain()
    {
        DeviceStreamSession session;
        QSignalSpy finished(&session, &DeviceStreamSession::SigDetectFinished);
        session.BeginDetect(m_peer->Task(Output("cam.mp4")));
        QVERIFY(session.IsBusy());
        QVERIFY(finished.wait(kBoundMs));
        QVERIFY(!session.IsBusy());
        const auto probe = finished.at(0).at(0).value<DeviceProbe>();
        QCOMPARE(probe.nOutcome, static_cast<int>(DeviceProbe::PROBE_DETECTED));
        QCOMPARE(probe.stSource.nFormat, static_cast<int>(FORMAT_PS));
        QCOMPARE(probe.stSource.nVideoType, static_cast<int>(VIDEO_INDEX_H264));
        QCOMPARE(probe.stSource.nAudioType, static_cast<int>(AUDIO_INDEX_G711A));
        QCOMPARE(probe.stSource.nSampleRate, 8000);
        // The header carries no picture size: it comes from the channel's configuration.
        QCOMPARE(probe.stSource.nWidth, 320);
        QCOMPARE(probe.stSource.nHeight, 240);
        QCOMPARE(probe.strFormatName, QStringLiteral("MPEG2-PS"));
        QCOMPARE(probe.strVideoName, QStringLiteral("H264"));
        QCOMPARE(probe.strAudioName, QStringLiteral("G711A"));
        QVERIFY(session.IsHeaderReceived());
        QVERIFY(!session.IsLoggedIn());
        QVERIFY(!session.IsPlaying());
    }

    void probeOfARefusedLoginIsOffline()
    {
        DeviceStreamSession session;
        QSignalSpy finished(&session, &DeviceStreamSession::SigDetectFinished);
        session.BeginDetect(m_peer->Task(Output("cam.mp4"), "wrong"));
        QVERIFY(finished.wait(kBoundMs));
        QCOMPARE(finished.at(0).at(0).value<DeviceProbe>().nOutcome,
                 static_cast<int>(DeviceProbe::PROBE_OFFLINE));
        QVERIFY(!session.IsHeaderReceived());
    }

    // The header is handled on the device layer's thread before any block; without a running
    // conversion the blocks go nowhere and no handle is kept.
    void headerFirstThenBlocksWithoutAConversion()
    {
        DeviceStreamSession session;
        QVERIFY(
            session.Login("127.0.0.1", devicetest::kUser, devicetest::kPassword, m_peer->Port()));
        QVERIFY(session.StartRealPlay(1, PAMIRO_LINK_MAIN));
        QVERIFY(session.WaitForHeader(kBoundMs));
        MEDIA_INFO source;
        session.GetSourceMediaInfo(&source);
        QCOMPARE(source.dwSysFormat, 2);
        QCOMPARE(source.dwVideoCodec, 0x100);
        QCOMPARE(source.dwAudioCodec, 0x7111);
        session.ParseSourceMediaInfo();
        QCOMPARE(session.GetSourceVideoName(), QStringLiteral("H264"));
        // A new login forgets the old stream's header.
        QVERIFY(
            session.Login("127.0.0.1", devicetest::kUser, devicetest::kPassword, m_peer->Port()));
        QVERIFY(!session.IsHeaderReceived());
        QVERIFY(!session.IsPlaying());
    }

    void streamConvertedIntoAFileThatPlays()
    {
        DeviceStreamSession session;
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(StartAndWait(session, m_peer->Task(Output("rec/cam.mp4"))));
        const QString path = session.GetOutputPath();
        // In the task's folder (made on the way), after the task's name and the start time.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(Output("rec")).absoluteFilePath());
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("cam_")));
        const QDateTime stamp = QDateTime::fromString(QFileInfo(path).completeBaseName().mid(4),
                                                      QStringLiteral("yyyyMMddhhmmss"));
        QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTime());
        QCOMPARE(QFileInfo(path).suffix(), QStringLiteral("mp4"));
        QVERIFY(session.IsLoggedIn());
        QVERIFY(WaitForSize(path, kTwoSeconds));

        session.StopConvert();
        QVERIFY(!session.IsLoggedIn());
        QVERIFY(!session.IsPlaying());
        VerifyPlays(path);
        // The device session is closed: nothing more reaches the file.
        const qint64 size = SizeOf(path);
        QTest::qWait(500);
        QCOMPARE(SizeOf(path), size);
    }

    // The device goes on sending while the worker, the header in hand, has not yet opened the
    // conversion (held here, as a loaded machine holds it): what came meanwhile, the stream map
    // and the first key picture among it, begins the recording, which decodes from its first
    // picture and keeps the device's sound. A start held past the bound of what is kept loses
    // the oldest whole groups, and the recording still begins at a key picture with the map.
    void blocksBeforeTheStartBeginTheRecording_data()
    {
        QTest::addColumn<qulonglong>("bound");
        QTest::addColumn<int>("held");  // blocks the device sends while the start is held
        QTest::newRow("within the bound")
            << qulonglong(DeviceStreamSession::kEarlyBlockBytes) << kBlocksWhileStarting;
        // About five seconds of the stream against a bound of two groups: the oldest groups go.
        QTest::newRow("past the bound") << qulonglong(kTwoGroups) << 4 * kBlocksWhileStarting;
    }

    void blocksBeforeTheStartBeginTheRecording()
    {
        QFETCH(qulonglong, bound);
        QFETCH(int, held);
        DeviceStreamSession session;
        session.SetEarlyBlockBytes(bound);
        std::atomic<int> blocks{0};
        session.SetSilenceClock([&blocks] {
            ++blocks;
            return QDateTime::currentMSecsSinceEpoch();
        });
        session.SetBeforeConversionStart([&blocks, held] {
            const int from = blocks;
            WaitWithoutEvents([&] { return blocks >= from + held; });
        });
        STREAM_ITEM_INFO task = m_peer->Task(Output("cam.ps"));
        task.stDstPara.nFormat = FORMAT_PS;
        task.stDstPara.nAudioType = AUDIO_INDEX_G711A;
        QVERIFY(StartAndWait(session, task));
        const QString path = session.GetOutputPath();
        QVERIFY(WaitForSize(path, kTwoSeconds));
        session.StopConvert();

        const std::vector<std::vector<uint8_t>> pictures =
            convertkit::VideoPackets(path.toStdString());
        QVERIFY(!pictures.empty());
        QVERIFY(HoldsKeyPicture(pictures.front()));
        const convertkit::ReadBack read = convertkit::ReadWithLayer(path.toStdString());
        QCOMPARE(read.info.dwAudioCodec, 0x7111);
        QVERIFY(read.audioPackets > 0);
    }

    // A device whose pictures are reordered behind B-pictures (the flash+beep clip, a white
    // picture with each beep), recorded into AVI with its sound copied until its stream ends: the
    // sound stays as far from the pictures as in the clip, and the file declares each picture
    // once.
    void reorderedStreamIntoAviKeepsTheSoundWithThePictures()
    {
        const std::string clip = testenv::Fixture("flash_beep_alaw.mkv");
        const double expected = convertkit::FlashToBeep(clip);
        QVERIFY(!std::isnan(expected));
        m_peer.reset();  // one settings file at a time
        m_peer = DevicePeer::Sending(clip);
        QVERIFY(m_peer->Started());
        STREAM_ITEM_INFO task = m_peer->Task(Output("cam.avi"));
        task.stDstPara.nFormat = FORMAT_AVI;
        task.stDstPara.nAudioType = AUDIO_INDEX_G711A;
        DeviceStreamSession session;
        session.SetDeadStreamMs(kClipEndMs);
        QSignalSpy ended(&session, &DeviceStreamSession::SigStreamDead);
        QVERIFY(StartAndWait(session, task));
        QVERIFY(ended.wait(kBoundMs));
        const QString path = session.GetOutputPath();
        session.StopConvert();

        const double measured = convertkit::FlashToBeep(path.toStdString());
        QVERIFY2(std::fabs(measured - expected) <= kSoundWithin,
                 qPrintable(QString::number(measured - expected)));
        QCOMPARE(convertkit::ReadVideoIndex(path.toStdString()).frames, int64_t{kClipPictures});
    }

    // At the package size a recording goes on in a next file. Two recordings of one device started
    // in the same second (the clock is held still) switch apart: the next files of one never land
    // on the other's.
    void filesSwitchAtThePackageSize()
    {
        m_peer.reset();  // one settings file at a time
        m_peer = std::make_unique<DevicePeer>(2000);
        QVERIFY(m_peer->Started());
        STREAM_ITEM_INFO task = m_peer->Task(Output("cam.mp4"));
        task.nPackageSize = 1;
        DeviceStreamSession first;
        DeviceStreamSession second;
        for (DeviceStreamSession* session : {&first, &second}) {
            session->SetClock(HeldClock());
            QVERIFY(StartAndWait(*session, task));
        }
        const QStringList files = {first.GetOutputPath(), NextFile(first.GetOutputPath()),
                                   second.GetOutputPath(), NextFile(second.GetOutputPath())};
        QCOMPARE(QSet<QString>(files.begin(), files.end()).size(), 4);
        // About a second and a half of the 2000 kbit/s video in each second file.
        QVERIFY(WaitForSize(files[1], 4 * kTwoSeconds));
        QVERIFY(WaitForSize(files[3], 4 * kTwoSeconds));
        first.StopConvert();
        second.StopConvert();
        QVERIFY(SizeOf(files[0]) >= qint64{1024} * 1024);
        QVERIFY(SizeOf(files[2]) >= qint64{1024} * 1024);
        for (const QString& file : files) {
            VerifyPlays(file);
        }
    }

    // A recording stopped and started again within one second keeps what it wrote the first time.
    void restartInTheSameSecondKeepsTheFirstFile()
    {
        DeviceStreamSession session;
        session.SetClock(HeldClock());
        QVERIFY(StartAndWait(session, m_peer->Task(Output("cam.mp4"))));
        const QString first = session.GetOutputPath();
        QVERIFY(WaitForSize(first, kTwoSeconds));
        session.StopConvert();
        const qint64 size = SizeOf(first);
        QVERIFY(StartAndWait(session, m_peer->Task(Output("cam.mp4"))));
        const QString again = session.GetOutputPath();
        QVERIFY2(again != first, qPrintable(again));
        QVERIFY(WaitForSize(again, 1));
        session.StopConvert();
        QCOMPARE(SizeOf(first), size);
        VerifyPlays(first);
    }

    // A device that plays but never sends a block: the recording's claimed name goes again.
    void aRecordingThatReceivedNothingLeavesNoFile()
    {
        testpeer::ScriptedRtspServer silentStream;
        DeviceStreamSession session;
        QVERIFY(
            StartAndWait(session, devicetest::DeviceTask(silentStream.Port(), Output("cam.mp4"))));
        // The name is held by the empty claim beside it.
        QVERIFY(QFileInfo::exists(session.GetOutputPath() + ".part"));
        session.StopConvert();
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
    }

    void failedStartsAnswerFalse_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("output");
        QTest::newRow("refused login") << QByteArray("wrong") << QStringLiteral("cam.mp4");
        QTest::newRow("no output file") << QByteArray(devicetest::kPassword) << QString();
    }

    void failedStartsAnswerFalse()
    {
        QFETCH(QByteArray, password);
        QFETCH(QString, output);
        DeviceStreamSession session;
        STREAM_ITEM_INFO task =
            m_peer->Task(output.isEmpty() ? output : Output(output), password.constData());
        QSignalSpy started(&session, &DeviceStreamSession::SigConvertStarted);
        session.BeginStartConvert(task);
        QVERIFY(started.wait(kBoundMs));
        QCOMPARE(started.at(0).at(0).toBool(), false);
        session.StopConvert();
        QVERIFY(!session.IsLoggedIn());
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
    }

    // A stop while the start still runs cancels it: no answer ever comes, nothing stays open
    // once the cancelled worker has ended in the background.
    void stopCancelsAStartUnderWay()
    {
        DeviceStreamSession session;
        QSignalSpy started(&session, &DeviceStreamSession::SigConvertStarted);
        session.BeginStartConvert(m_peer->Task(Output("cam.mp4")));
        session.StopConvert();
        QVERIFY(!session.IsBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!session.IsWorkerRunning(), kBoundMs);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(started.size(), 0);
        QVERIFY(!session.IsLoggedIn());
        QVERIFY(!session.IsPlaying());
    }

    // Stop and Start again at once: the new start waits for the cancelled one to end, then runs.
    void startRightAfterAStopRuns()
    {
        DeviceStreamSession session;
        QSignalSpy started(&session, &DeviceStreamSession::SigConvertStarted);
        session.BeginStartConvert(m_peer->Task(Output("first.mp4")));
        session.StopConvert();
        session.BeginStartConvert(m_peer->Task(Output("cam.mp4")));
        QVERIFY(session.IsBusy());
        QVERIFY(started.wait(kBoundMs));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toBool(), true);
        QVERIFY(WaitForSize(session.GetOutputPath(), kTwoSeconds));
        session.StopConvert();
        VerifyPlays(session.GetOutputPath());
    }

    void watchdogReportsADeadStream()
    {
        DeviceStreamSession session;
        session.SetDeadStreamMs(1500);
        QSignalSpy dead(&session, &DeviceStreamSession::SigStreamDead);
        QVERIFY(StartAndWait(session, m_peer->Task(Output("cam.mp4"))));
        const QString path = session.GetOutputPath();
        QVERIFY(WaitForSize(path, kTwoSeconds));
        // A live stream keeps the watchdog quiet.
        QVERIFY(!dead.wait(3000));
        m_peer->Stop();
        QVERIFY(dead.wait(kBoundMs));
        QCOMPARE(dead.size(), 1);
        session.StopConvert();
        VerifyPlays(path);
    }

    // Each session holds its own Init of the device layer: the first one's end leaves the other's
    // stream running.
    void twoSessionsAtOnce()
    {
        auto first = std::make_unique<DeviceStreamSession>();
        DeviceStreamSession second;
        QVERIFY(StartAndWait(*first, m_peer->Task(Output("one.mp4"))));
        QVERIFY(StartAndWait(second, m_peer->Task(Output("two.mp4"))));
        const QString firstPath = first->GetOutputPath();
        const QString secondPath = second.GetOutputPath();
        QVERIFY(firstPath != secondPath);
        QVERIFY(WaitForSize(firstPath, kTwoSeconds));
        first.reset();
        const qint64 size = SizeOf(secondPath);
        QVERIFY(WaitForSize(secondPath, size + kTwoSeconds));
        second.StopConvert();
        VerifyPlays(firstPath);
        VerifyPlays(secondPath);
    }

    // The main window's live preview: the device layer shows the stream itself and no block
    // reaches the session.
    void previewShowsTheStreamOnASurface()
    {
        DeviceStreamSession session;
        kinetra_test::TestSurface surface;
        QVERIFY(
            session.Login("127.0.0.1", devicetest::kUser, devicetest::kPassword, m_peer->Port()));
        QVERIFY(session.StartRealPlayNoData(1, PAMIRO_LINK_MAIN, &surface));
        QTRY_VERIFY_WITH_TIMEOUT(surface.Count() >= 10, kBoundMs);
        QVERIFY(!session.IsHeaderReceived());
        session.Close();
        QVERIFY(!session.IsPlaying());
        QCOMPARE(surface.Picture().width(), 320);
        QCOMPARE(surface.Picture().height(), 240);
    }

    // A preview let go while its worker's answer is still on the way (the stream already shows)
    // stops drawing the moment it is let go, though its stream ends only when that answer is
    // taken; the session then deletes itself. A second stream of the device tells the time.
    void previewLetGoStopsDrawingAtOnce()
    {
        kinetra_test::TestSurface clock;
        DeviceStreamSession clockSession;
        QVERIFY(clockSession.Login("127.0.0.1", devicetest::kUser, devicetest::kPassword,
                                   m_peer->Port()));
        QVERIFY(clockSession.StartRealPlayNoData(1, PAMIRO_LINK_MAIN, &clock));

        kinetra_test::TestSurface shown;
        DeviceSessionPtr session(new DeviceStreamSession);
        const QPointer<DeviceStreamSession> watched(session.get());
        session->BeginStartPreview(m_peer->Task(Output("unused")), &shown);
        QVERIFY(WaitWithoutEvents([&] { return shown.Count() > 0; }));
        QVERIFY(session->IsWorkerRunning());
        session.reset();
        QVERIFY(watched);
        const int drawn = shown.Count();
        const int ticks = clock.Count();
        QVERIFY(WaitWithoutEvents([&] { return clock.Count() >= ticks + 10; }));
        QCOMPARE(shown.Count(), drawn);
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), kBoundMs);
        QCOMPARE(shown.Count(), drawn);
        clockSession.Close();
    }

    void resolutionOfTheRunningChannel()
    {
        DeviceStreamSession session;
        int width = -1;
        int height = -1;
        // Not logged in: nothing to read.
        QVERIFY(!session.GetChannelResolution(1, &width, &height));
        QCOMPARE(width, 0);
        QCOMPARE(height, 0);
        QVERIFY(
            session.Login("127.0.0.1", devicetest::kUser, devicetest::kPassword, m_peer->Port()));
        QVERIFY(session.StartRealPlay(1, PAMIRO_LINK_MAIN));
        QVERIFY(session.WaitForHeader(kBoundMs));
        QVERIFY(session.GetChannelResolution(1, &width, &height));
        QCOMPARE(width, 320);
        QCOMPARE(height, 240);
        session.Close();
    }

private:
    std::unique_ptr<DevicePeer> m_peer;
    std::unique_ptr<QTemporaryDir> m_dir;

    QString Output(const QString& name) const { return m_dir->filePath(name); }

    // A clock that stands still: every start falls into one second.
    static std::function<QDateTime()> HeldClock()
    {
        const QDateTime start(QDate(2026, 3, 1), QTime(9, 15, 30));
        return [start] { return start; };
    }

    // The file a recording switches to after its first.
    static QString NextFile(const QString& path)
    {
        const QFileInfo info(path);
        return info.absolutePath() + "/" + info.completeBaseName() + "_1." + info.suffix();
    }

    // The file a started session writes.
    static void VerifyPlays(const QString& path)
    {
        const devicetest::ProbedFile probed = devicetest::ProbeWithFfprobe(path);
        QVERIFY2(probed.opened, qPrintable(path));
        QCOMPARE(probed.videoCodec, QStringLiteral("h264"));
        QCOMPARE(probed.audioCodec, QStringLiteral("aac"));
        QCOMPARE(probed.width, 320);
        QCOMPARE(probed.height, 240);
        QVERIFY2(probed.videoFrames >= 25, qPrintable(QString::number(probed.videoFrames)));
    }
};

QTEST_MAIN(DeviceStreamSessionTest)
#include "DeviceStreamSessionTest.moc"
