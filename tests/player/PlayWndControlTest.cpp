// The play window's playback control over a call-recording fake of the playback layer: the play
// state table, speed levels and their texts, A-B repeat, volume steps, frame steps and seeks, the
// key, the path-to-medium decision, Close, and what reaches the GUI thread from the layer's
// threads.
#include <functional>
#include <thread>

#include <QSignalSpy>
#include <QtTest>

#include "CLanguageParser.h"
#include "FakeKinetra.h"
#include "FakeRavlink.h"
#include "MainWndBench.h"
#include "OpenInfo.h"
#include "PlayWndTestBench.h"
#include "VideoSurfaceLabel.h"

using Op = std::function<bool(CPlayWnd&)>;
Q_DECLARE_METATYPE(Op)

namespace {

FakeKinetra& K()
{
    return FakeKinetra::Get();
}

void FireFromLibraryThread(const std::function<void()>& fn)
{
    std::thread library(fn);
    library.join();
}

// The rectangle that holds every yellow pixel of `image` (the on-screen text's colour).
QRect YellowBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) > 150 && qGreen(pixel) > 150 && qBlue(pixel) < 60)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

QStringList Names()
{
    QStringList names;
    for (const std::string& name : K().Names())
        names << QString::fromStdString(name);
    return names;
}

// Plays with one step back held in the layer (its gate shut), the calls so far forgotten, and
// `behind` more steps back asked behind it; false when one of them failed.
bool HoldStepsBack(PlayWndTestBench& bench, int behind)
{
    if (!bench.Reach(1))
        return false;
    K().ShutStepGate();
    K().ClearCalls();
    if (!bench.wnd->FrameBackward() || !QTest::qWaitFor([] { return K().StepsAtGate() == 1; }))
        return false;
    for (int i = 0; i < behind; ++i) {
        if (!bench.wnd->FrameBackward())
            return false;
    }
    return true;
}

}  // namespace

class PlayWndControlTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playStateTable_data();
    void playStateTable();
    void playOnLastFrameRaisesFileEnd();
    void failedPauseStillPauses();
    void speedLevelsAndTexts();
    void speedWhilePausedReachesLibraryAtNextPlay();
    void setPlaySpeedRefusals();
    void volumeSteps_data();
    void volumeSteps();
    void framesStepsAndSeeks();
    void stopDropsTheStepsNotStarted();
    void seekDropsTheStepsNotStarted();
    void heldArrowQueuesBoundedSteps();
    void goToEndRefusesWithoutLength();
    void repeatPoints();
    void repeatTimerJumps_data();
    void repeatTimerJumps();
    void fileEndIgnoredWhileRepeating();
    void decryptKeyBytes();
    void overlaysKinds();
    void openDecidesByScheme_data();
    void openDecidesByScheme();
    void closeRenewsPortAndResetsState();
    void lateCallbackOfEarlierOpeningIsDropped();
    void runTimeErrorsShownOncePerPlay();
    void pictureSizeChangeSignalledOnce();
    void lowFrameRateRefreshesThePicture();
    void onScreenTextDrawnAndCleared();
};

void PlayWndControlTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void PlayWndControlTest::playStateTable_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<Op>("op");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("call");  // the library call made, "" for none

    auto play = [](bool force) { return Op([force](CPlayWnd& w) { return w.Play(force); }); };
    const Op pause = [](CPlayWnd& w) { return w.Pause(); };
    const Op resume = [](CPlayWnd& w) { return w.Resume(); };
    const Op stop = [](CPlayWnd& w) { return w.Stop(); };
    const Op forward = [](CPlayWnd& w) { return w.FrameForward(); };
    const Op backward = [](CPlayWnd& w) { return w.FrameBackward(); };
    const Op close = [](CPlayWnd& w) { return w.Close(); };

    QTest::newRow("opened play") << 4 << play(false) << true << 1 << "Kntr4_Play";
    QTest::newRow("playing play refused") << 1 << play(false) << false << 1 << "";
    QTest::newRow("playing forced play") << 1 << play(true) << true << 1 << "Kntr4_Play";
    QTest::newRow("stopped play") << 3 << play(false) << true << 1 << "Kntr4_Play";
    QTest::newRow("paused play") << 2 << play(false) << true << 1 << "Kntr4_Play";
    QTest::newRow("nothing open play") << 0 << play(false) << true << 1 << "Kntr4_Play";
    QTest::newRow("playing pause") << 1 << pause << true << 2 << "Kntr4_Pause";
    QTest::newRow("opened pause refused") << 4 << pause << false << 4 << "";
    QTest::newRow("paused resume") << 2 << resume << true << 1 << "Kntr4_Pause";
    QTest::newRow("playing resume refused") << 1 << resume << false << 1 << "";
    QTest::newRow("playing stop") << 1 << stop << true << 3 << "Kntr4_Stop";
    QTest::newRow("opened stop") << 4 << stop << true << 3 << "Kntr4_Stop";
    QTest::newRow("stopped stop") << 3 << stop << true << 3 << "";
    QTest::newRow("playing step") << 1 << forward << true << 2 << "Kntr4_OneByOne";
    QTest::newRow("opened step back") << 4 << backward << true << 2 << "Kntr4_OneByOneBack";
    QTest::newRow("paused close") << 2 << close << true << 0 << "Kntr4_FreePort";
}

void PlayWndControlTest::playStateTable()
{
    QFETCH(int, from);
    QFETCH(Op, op);
    QFETCH(bool, result);
    QFETCH(int, to);
    QFETCH(QString, call);
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(from));
    QCOMPARE(op(*bench.wnd), result);
    // A step back lands on the window's stepper thread, after the call has returned.
    QTRY_COMPARE(bench.wnd->GetPlayState(), to);
    if (call.isEmpty())
        QVERIFY2(K().Calls().empty(), qPrintable(Names().join(' ')));
    else
        QTRY_VERIFY2(Names().contains(call), qPrintable(Names().join(' ')));
}

void PlayWndControlTest::playOnLastFrameRaisesFileEnd()
{
    PlayWndTestBench bench;
    QSignalSpy ends(bench.wnd, &CPlayWnd::Sig_FileEnd);
    QVERIFY(bench.Reach(2));
    K().currentFrame = K().totalFrames - 1;
    QVERIFY(bench.wnd->Play(false));
    QCOMPARE(bench.wnd->GetPlayState(), 1);
    QCOMPARE(ends.count(), 1);
}

void PlayWndControlTest::failedPauseStillPauses()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(1));
    K().SetResult("Kntr4_Pause", 0);
    QVERIFY(bench.wnd->Pause());
    QCOMPARE(bench.wnd->GetPlayState(), 2);
}

void PlayWndControlTest::speedLevelsAndTexts()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(1));
    const char* up[] = {"Speed * 2", "Speed * 4", "Speed * 8", "Speed * 16", "Speed * 16"};
    for (int i = 0; i < 5; ++i) {
        QVERIFY(bench.wnd->Fast());
        QCOMPARE(bench.wnd->GetPlaySpeed(), std::min(i + 1, 4));
        QCOMPARE(bench.wnd->GetOSDText(), QString(up[i]));
    }
    QCOMPARE(K().Count("Kntr4_Fast"), 4);  // the fifth stays at the bound without a call
    QCOMPARE(K().LastArgs("Kntr4_ThrowBFrameNum").at(1), 2LL);

    K().ClearCalls();
    const char* down[] = {"Speed * 8", "Speed * 4", "Speed * 2",  "Playing",   "Speed / 2",
                          "Speed / 4", "Speed / 8", "Speed / 16", "Speed / 16"};
    for (const char* text : down) {
        QVERIFY(bench.wnd->Slow());
        QCOMPARE(bench.wnd->GetOSDText(), QString(text));
    }
    QCOMPARE(bench.wnd->GetPlaySpeed(), -4);
    QCOMPARE(K().Count("Kntr4_Slow"), 8);
    QCOMPARE(K().LastArgs("Kntr4_ThrowBFrameNum").at(1), 0LL);
}

void PlayWndControlTest::speedWhilePausedReachesLibraryAtNextPlay()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(2));
    QVERIFY(bench.wnd->Fast());
    QVERIFY(bench.wnd->Fast());
    QCOMPARE(K().Count("Kntr4_Fast"), 0);
    QCOMPARE(bench.wnd->GetOSDText(), QString("Speed * 4"));
    QVERIFY(bench.wnd->Play(false));
    QCOMPARE(K().Count("Kntr4_Fast"), 2);
    // A forced restart applies the level again from normal speed.
    QVERIFY(bench.wnd->Play(true));
    QCOMPARE(K().Count("Kntr4_Fast"), 4);
}

void PlayWndControlTest::setPlaySpeedRefusals()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(1));
    QVERIFY(!bench.wnd->SetPlaySpeed(5));
    QVERIFY(!bench.wnd->SetPlaySpeed(-5));
    QVERIFY(!bench.wnd->SetPlaySpeed(0));
    QVERIFY(K().Calls().empty());
    QVERIFY(bench.wnd->SetPlaySpeed(-3));
    QCOMPARE(K().Count("Kntr4_Slow"), 3);
    QCOMPARE(bench.wnd->GetOSDText(), QString("Speed / 8"));
}

void PlayWndControlTest::volumeSteps_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<long long>("sent");
    QTest::addColumn<long long>("amplification");
    QTest::addColumn<QString>("text");
    QTest::newRow("150") << 150 << 65535LL << 50LL << "Volume: 150%";
    QTest::newRow("100") << 100 << 65535LL << 0LL << "Volume: 100% Press Up to increase volume";
    QTest::newRow("80") << 80 << 52428LL << 0LL << "Volume: 80%";
    QTest::newRow("-5") << -5 << 0LL << 0LL << "Volume: 0%";
    QTest::newRow("250") << 250 << 65535LL << 100LL << "Volume: 200%";
}

void PlayWndControlTest::volumeSteps()
{
    QFETCH(int, volume);
    QFETCH(long long, sent);
    QFETCH(long long, amplification);
    QFETCH(QString, text);
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(1));
    QVERIFY(bench.wnd->SetVolume(true, volume, true));
    QCOMPARE(K().Count("Kntr4_PlaySoundShare"), 1);
    QCOMPARE(K().LastArgs("Kntr4_SetVolume").at(1), sent);
    QCOMPARE(K().LastArgs("Kntr4_AdjustWaveAudio").at(1), amplification);
    QCOMPARE(bench.wnd->GetOSDText(), text);
    // Sound already on: switched on only once; off sends no volume.
    QVERIFY(bench.wnd->SetVolume(true, volume, false));
    QCOMPARE(K().Count("Kntr4_PlaySoundShare"), 1);
    K().ClearCalls();
    QVERIFY(bench.wnd->SetVolume(false, volume, false));
    QCOMPARE(Names(), QStringList{"Kntr4_StopSoundShare"});
}

void PlayWndControlTest::framesStepsAndSeeks()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(1));
    // Each seek lands on the window's stepper thread, after the call has returned.
    const auto lands = [](const char* call, long long value) {
        return QTest::qWaitFor([&] {
            const std::vector<long long> args = K().LastArgs(call);
            return args.size() > 1 && args.at(1) == value;
        });
    };
    QVERIFY(bench.wnd->GoToStart());
    QVERIFY(lands("Kntr4_SetCurrentFrameNum", 0));
    QVERIFY(bench.wnd->GoToEnd());
    QVERIFY(lands("Kntr4_SetCurrentFrameNum", 99));
    QVERIFY(bench.wnd->SetFramePos(42));
    QVERIFY(lands("Kntr4_SetCurrentFrameNum", 42));
    QVERIFY(bench.wnd->SetTimePos(3));
    QVERIFY(lands("Kntr4_SetPlayedTimeEx", 3000));
    QVERIFY(bench.wnd->SetPlayedTimeMs(1500));
    QVERIFY(lands("Kntr4_SetPlayedTimeEx", 1500));
    QCOMPARE(bench.wnd->GetPlayState(), 1);  // seeking leaves the state alone
    // A failed seek is logged when it returns, and changes nothing.
    K().SetResult("Kntr4_SetCurrentFrameNum", 0);
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& line) { logged << line; });
    QVERIFY(bench.wnd->SetFramePos(5));
    const bool failureLogged = QTest::qWaitFor(
        [] { return !logged.filter("SetFramePos() Kntr4_SetCurrentFrameNum Fail").isEmpty(); });
    qInstallMessageHandler(previous);
    QVERIFY(failureLogged);
    QCOMPARE(bench.wnd->GetPlayState(), 1);

    QVERIFY(bench.wnd->SetSyncGroup(true));
    K().ClearCalls();
    QVERIFY(!bench.wnd->FrameForward());
    QVERIFY(!bench.wnd->FrameBackward());
    QVERIFY(K().Calls().empty());
}

// Steps back asked behind one under way in the layer are dropped by a stop: a step forward asked
// after the stop, which runs in turn behind them, finds only the step under way made. The gate
// holds that step in the layer until the others are asked.
void PlayWndControlTest::stopDropsTheStepsNotStarted()
{
    PlayWndTestBench bench;
    QVERIFY(HoldStepsBack(bench, 2));
    QVERIFY(bench.wnd->Stop());
    QVERIFY(bench.wnd->FrameForward());
    K().OpenStepGate();
    QTRY_COMPARE_WITH_TIMEOUT(K().Count("Kntr4_OneByOne"), 1, 10000);
    QCOMPARE(K().Count("Kntr4_OneByOneBack"), 1);
}

// Steps back asked behind one under way are dropped by a seek asked after them: once the step
// under way returns, the seek is the next and last call.
void PlayWndControlTest::seekDropsTheStepsNotStarted()
{
    PlayWndTestBench bench;
    QVERIFY(HoldStepsBack(bench, 2));
    QVERIFY(bench.wnd->SetFramePos(5));
    K().OpenStepGate();
    QTRY_VERIFY_WITH_TIMEOUT(!bench.wnd->IsMoving(), 10000);
    QCOMPARE(K().Count("Kntr4_OneByOneBack"), 1);
    QCOMPARE(K().Count("Kntr4_SetCurrentFrameNum"), 1);
}

// An arrow key held while a step back decodes its group asks far more steps than land: a few
// wait their turn and the rest are refused, so that the steps end soon after the key is let go.
void PlayWndControlTest::heldArrowQueuesBoundedSteps()
{
    constexpr int kRepeats = 30;  // a second of a key's repeats
    constexpr int kWaiting = 4;   // the steps that may wait behind the one under way
    PlayWndTestBench bench;
    QVERIFY(HoldStepsBack(bench, 0));
    int asked = 0;
    for (int i = 0; i < kRepeats; ++i)
        asked += bench.wnd->FrameBackward() ? 1 : 0;
    QCOMPARE(asked, kWaiting);
    K().OpenStepGate();
    QTRY_VERIFY_WITH_TIMEOUT(!bench.wnd->IsMoving(), 10000);
    QCOMPARE(K().Count("Kntr4_OneByOneBack"), 1 + kWaiting);
    // Once they have landed, the key steps again.
    QVERIFY(bench.wnd->FrameBackward());
}

void PlayWndControlTest::goToEndRefusesWithoutLength()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(4));  // opened, not playing: the length is not asked
    QVERIFY(!bench.wnd->GoToEnd());
    QCOMPARE(K().Count("Kntr4_SetCurrentFrameNum"), 0);
    QVERIFY(bench.Reach(1));
    K().totalFrames = 0;
    QVERIFY(!bench.wnd->GoToEnd());
    QCOMPARE(K().Count("Kntr4_SetCurrentFrameNum"), 0);
}

void PlayWndControlTest::repeatPoints()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(1));
    bool set = true;
    unsigned frame = 1;
    QVERIFY(!bench.wnd->SetRepeatPointA(100));  // not below the total
    QVERIFY(!bench.wnd->SetRepeatPointB(0));
    QVERIFY(!bench.wnd->SetRepeatPointB(101));
    QVERIFY(bench.wnd->SetRepeatPointB(100));  // the total itself means the end
    bench.wnd->GetRepeatPointA(&set, &frame);
    QVERIFY(set);
    QCOMPARE(frame, 0u);  // A was unset: it starts the segment
    QVERIFY(bench.wnd->SetRepeatPointA(60));
    QVERIFY(bench.wnd->SetRepeatPointB(50));  // A not below B moves to 0
    bench.wnd->GetRepeatPointA(&set, &frame);
    QCOMPARE(frame, 0u);
    bench.wnd->GetRepeatPointB(&set, &frame);
    QCOMPARE(frame, 50u);
    QVERIFY(bench.wnd->CancelRepeatAB());
    bench.wnd->GetRepeatPointB(&set, &frame);
    QVERIFY(!set);
    QVERIFY(bench.Reach(4));
    QVERIFY(!bench.wnd->SetRepeatPointB(10));  // neither playing nor paused
}

void PlayWndControlTest::repeatTimerJumps_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<unsigned>("b");
    QTest::addColumn<unsigned>("current");
    QTest::addColumn<long long>("seek");  // -1: no seek
    // A is 20 in every row, the total 100.
    QTest::newRow("forward inside") << false << 80u << 50u << -1LL;
    QTest::newRow("forward before A") << false << 80u << 10u << 20LL;
    QTest::newRow("forward at B") << false << 80u << 80u << 20LL;
    QTest::newRow("forward last frame") << false << 100u << 99u << 20LL;
    QTest::newRow("reverse inside") << true << 80u << 50u << -1LL;
    QTest::newRow("reverse at A") << true << 80u << 20u << 80LL;
    QTest::newRow("reverse past B") << true << 80u << 81u << 80LL;
    QTest::newRow("reverse B at end") << true << 100u << 20u << 99LL;
}

void PlayWndControlTest::repeatTimerJumps()
{
    QFETCH(bool, reverse);
    QFETCH(unsigned, b);
    QFETCH(unsigned, current);
    QFETCH(long long, seek);
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(1));
    const int32_t port = bench.wnd->GetPort();
    FireFromLibraryThread([port] { K().fileRef(port, K().fileRefUser); });
    PlayWndTestBench::Drain();
    QVERIFY(bench.wnd->IsFileRefCreated());
    QVERIFY(bench.wnd->BackPlay(reverse));
    QVERIFY(bench.wnd->SetRepeatPointA(20));
    QVERIFY(bench.wnd->SetRepeatPointB(b));
    K().ClearCalls();
    K().currentFrame = current;
    QVERIFY(bench.wnd->On_RepeatABTimer());
    // A seek lands on the window's stepper thread, after the call has returned.
    QTRY_COMPARE(K().LastArgs("Kntr4_SetCurrentFrameNum").empty()
                     ? -1LL
                     : K().LastArgs("Kntr4_SetCurrentFrameNum").at(1),
                 seek);
}

void PlayWndControlTest::fileEndIgnoredWhileRepeating()
{
    PlayWndTestBench bench;
    QSignalSpy ends(bench.wnd, &CPlayWnd::Sig_FileEnd);
    QVERIFY(bench.Reach(1));
    QVERIFY(bench.wnd->SetRepeatPointA(10));
    FireFromLibraryThread([] { K().fileEnd(0, K().fileEndUser); });
    PlayWndTestBench::Drain();
    QCOMPARE(ends.count(), 1);  // only A set: the end is the end
    QVERIFY(bench.wnd->SetRepeatPointB(50));
    FireFromLibraryThread([] { K().fileEnd(0, K().fileEndUser); });
    PlayWndTestBench::Drain();
    QCOMPARE(ends.count(), 1);
}

void PlayWndControlTest::decryptKeyBytes()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(4));
    bench.wnd->SetDecryptKey("0123456789abcdef");
    QCOMPARE(K().LastArgs("Kntr4_SetSecretKey").at(2), 128LL);
    QCOMPARE(std::string(K().lastKey.begin(), K().lastKey.end()), std::string("0123456789abcdef"));
    K().ClearCalls();
    // Nine characters, seventeen bytes in UTF-8: refused rather than cut inside a character.
    bench.wnd->SetDecryptKey(QString::fromUtf8("ääääääääa"));
    bench.wnd->SetDecryptKey("0123456789abcdefg");
    QCOMPARE(K().Count("Kntr4_SetSecretKey"), 0);
    QCOMPARE(bench.wnd->GetDecryptKey(), QString("0123456789abcdef"));
    bench.wnd->SetDecryptKey(QString::fromUtf8("ääääääää"));  // 16 bytes
    QCOMPARE(K().lastKey.size(), size_t{16});
    QCOMPARE(static_cast<unsigned char>(K().lastKey[15]), 0xa4);
}

void PlayWndControlTest::overlaysKinds()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(1));
    QVERIFY(!bench.wnd->SetRenderPrivateData(3, false));
    QVERIFY(!bench.wnd->SetRenderPrivateData(0, false));
    QVERIFY(K().Calls().empty());
    QVERIFY(bench.wnd->SetRenderPrivateData(32, false));
    QCOMPARE(K().Calls().size(), size_t{4});
    QCOMPARE(bench.wnd->GetRenderPrivateData(), 31);
    K().SetResult("Kntr4_RenderPrivateDataEx", 0);
    QVERIFY(!bench.wnd->SetRenderPrivateData(32, true));
    QCOMPARE(bench.wnd->GetRenderPrivateData(), 31);
    QVERIFY(bench.wnd->Stop());
    QCOMPARE(bench.wnd->GetRenderPrivateData(), 63);
}

void PlayWndControlTest::openDecidesByScheme_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stream");
    QTest::newRow("rtsp in capitals") << "RTSP://127.0.0.1/live" << true;
    QTest::newRow("hls list") << "http://127.0.0.1/live/index.m3u8" << true;
    QTest::newRow("http file") << "http://127.0.0.1/video.mp4" << false;
    QTest::newRow("local path") << "/media/clip.mp4" << false;
    QTest::newRow("scheme inside a file name") << "/media/rtsp://x.mp4" << false;
}

void PlayWndControlTest::openDecidesByScheme()
{
    QFETCH(QString, path);
    QFETCH(bool, stream);
    PlayWndTestBench bench;
    OpenInfo info;
    info.strPath = path;
    QVERIFY(bench.wnd->Open(&info));
    QCOMPARE(bench.wnd->GetMediaType(), stream ? 2 : 1);
    QCOMPARE(FakeRavlink::Get().calls.empty(), !stream);
    QCOMPARE(K().Count("Kntr4_OpenFile"), stream ? 0 : 1);
}

void PlayWndControlTest::closeRenewsPortAndResetsState()
{
    PlayWndTestBench bench;
    QVERIFY(!bench.wnd->Close());  // never opened: no port
    QVERIFY(bench.Reach(1));
    const int first = bench.wnd->GetPort();
    QVERIFY(bench.wnd->Close());
    QVERIFY(bench.wnd->GetPort() != first);
    QCOMPARE(Names(),
             (QStringList{"Kntr4_Stop", "Kntr4_CloseFile", "Kntr4_FreePort", "Kntr4_GetPort"}));

    // The library keeps the port: the medium is closed all the same.
    QVERIFY(bench.Reach(1));
    K().SetResult("Kntr4_FreePort", 0);
    QVERIFY(!bench.wnd->Close());
    QCOMPARE(bench.wnd->GetPlayState(), 0);
    QCOMPARE(bench.wnd->GetMediaType(), 0);
    QVERIFY(bench.wnd->GetPort() >= 0);

    // A file the library cannot open: state 0 from the close, the port kept for the next try.
    K().SetResult("Kntr4_FreePort", 1);
    K().SetResult("Kntr4_OpenFile", 0);
    OpenInfo info;
    info.nMediaType = 1;
    info.strPath = "/media/broken.mp4";
    QVERIFY(!bench.wnd->Open(&info));
    QCOMPARE(bench.wnd->GetPlayState(), 0);
    QVERIFY(bench.wnd->GetPort() >= 0);
}

void PlayWndControlTest::lateCallbackOfEarlierOpeningIsDropped()
{
    PlayWndTestBench bench;
    QSignalSpy ends(bench.wnd, &CPlayWnd::Sig_FileEnd);
    QSignalSpy sizes(bench.wnd, &CPlayWnd::Sig_WidthHeightChange);
    QVERIFY(bench.Reach(1));
    FireFromLibraryThread([] {
        K().fileEnd(0, K().fileEndUser);
        DisplayFrameInfo info{0, nullptr, 0, 640, 480, 0, KNTR4_T_I420, K().displayUser};
        K().display(&info);
    });
    // Before the GUI thread runs the posted calls, the user opens the next medium.
    QVERIFY(bench.Reach(1));
    PlayWndTestBench::Drain();
    QCOMPARE(ends.count(), 0);
    QCOMPARE(sizes.count(), 0);

    FireFromLibraryThread([] { K().fileEnd(0, K().fileEndUser); });
    PlayWndTestBench::Drain();
    QCOMPARE(ends.count(), 1);
}

void PlayWndControlTest::runTimeErrorsShownOncePerPlay()
{
    PlayWndTestBench bench;
    // Initialised once more, as the panorama window does with its own: still one box an error.
    QVERIFY(bench.wnd->Init());
    QSignalSpy messages(bench.wnd, &CPlayWnd::Sig_ErrorMsg);
    QSignalSpy stops(bench.wnd, &CPlayWnd::Sig_ErrorToStopPlay);
    QVERIFY(bench.Reach(1));
    auto fire = [](int code) {
        FireFromLibraryThread([code] {
            KNTR4_RUNTIME_INFO info{};
            info.nErrorCode = code;
            K().runtime(0, &info, K().runtimeUser);
        });
        PlayWndTestBench::Drain();
    };
    fire(3);
    QCOMPARE(messages.count(), 0);
    fire(5);
    fire(1);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QString("Password error OR video error"));
    QCOMPARE(MainWndBench::OpenBoxTexts().count("Password error OR video error"), 1);
    QCOMPARE(stops.at(0).at(1).toInt(), 5);
    QVERIFY(bench.wnd->Play(true));
    fire(1);
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.at(1).at(0).toString(), QString("Playing failed."));
}

void PlayWndControlTest::pictureSizeChangeSignalledOnce()
{
    PlayWndTestBench bench;
    QSignalSpy sizes(bench.wnd, &CPlayWnd::Sig_WidthHeightChange);
    QVERIFY(bench.Reach(1));
    auto show = [](int width, int height) {
        FireFromLibraryThread([=] {
            DisplayFrameInfo info{0, nullptr, 0, width, height, 0, KNTR4_T_I420, K().displayUser};
            K().display(&info);
        });
        PlayWndTestBench::Drain();
    };
    show(640, 480);
    show(640, 480);
    QCOMPARE(sizes.count(), 1);
    show(1280, 720);
    QCOMPARE(sizes.count(), 2);
}

void PlayWndControlTest::lowFrameRateRefreshesThePicture()
{
    PlayWndTestBench bench;
    QSignalSpy low(bench.wnd, &CPlayWnd::Sig_FileDecLowFrameRate);
    QVERIFY(bench.Reach(1));
    auto decode = [](int type, int rate) {
        FireFromLibraryThread([=] {
            KNTR4_FRAME_INFO info{320, 240, 0, type, rate, 0};
            K().decode(0, nullptr, 0, &info, K().decodeUser, 0);
        });
        PlayWndTestBench::Drain();
    };
    decode(KNTR4_T_I420, 1);
    QCOMPARE(low.count(), 1);
    QVERIFY(low.at(0).at(0).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(K().Count("Kntr4_RefreshPlayEx") >= 3, 2000);
    decode(KNTR4_T_AUDIO16, 8000);  // sound never changes the rate
    QCOMPARE(low.count(), 1);
    decode(KNTR4_T_I420, 25);
    QCOMPARE(low.count(), 2);
    QVERIFY(!low.at(1).at(0).toBool());
    K().ClearCalls();
    QTest::qWait(200);
    QCOMPARE(K().Count("Kntr4_RefreshPlayEx"), 0);
}

void PlayWndControlTest::onScreenTextDrawnAndCleared()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(2));
    QVERIFY(bench.wnd->Fast());
    QCOMPARE(bench.wnd->GetOSDText(), QString("Speed * 2"));
    // A 720p picture in a small pane: the text is drawn in the pane's pixels, not the picture's,
    // so it stays 14 px high however far the picture is scaled down.
    auto* surface = bench.wnd->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QVERIFY(surface != nullptr);
    bench.wnd->resize(320, 180);
    QImage picture(1280, 720, QImage::Format_RGB32);
    picture.fill(Qt::black);
    surface->PresentFrame(picture);
    const QImage shown = surface->grab().toImage();
    const QRect text = YellowBounds(shown);
    QVERIFY2(text.height() >= 9 && text.height() <= 20, qPrintable(QString::number(text.height())));
    QVERIFY2(text.top() >= 5 && text.top() <= 10, qPrintable(QString::number(text.top())));
    // The text goes after three seconds; the paused picture is refreshed without it.
    K().ClearCalls();
    QTRY_VERIFY_WITH_TIMEOUT(bench.wnd->GetOSDText().isEmpty(), 4000);
    QVERIFY(K().Count("Kntr4_RefreshPlayEx") >= 1);
    QVERIFY(YellowBounds(surface->grab().toImage()).isEmpty());
}

QTEST_MAIN(PlayWndControlTest)
#include "PlayWndControlTest.moc"
