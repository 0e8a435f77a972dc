// The play window's network stream over fakes of both layers, the stream client's deliveries coming
// from a thread of their own: the data kinds, the media header built from codec information, the
// silent and the stalled stream, closing messages, the session's life and the stream thumbnail.
#include <atomic>
#include <cstring>
#include <thread>

#include <QLabel>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "CLanguageParser.h"
#include "FakeKinetra.h"
#include "FakeRavlink.h"
#include "NonModalMessageBox.h"
#include "PlayWndTestBench.h"
#include "Ravlink.h"
#include "media/MediaHeader.h"

namespace {

const char* const kUrl = "rtsp://127.0.0.1:8554/stream";

FakeKinetra& K()
{
    return FakeKinetra::Get();
}

FakeRavlink& R()
{
    return FakeRavlink::Get();
}

std::vector<unsigned char> Bytes(const char* text)
{
    return std::vector<unsigned char>(text, text + std::strlen(text));
}

std::vector<unsigned char> CodecInfo(uint16_t system, uint16_t video, uint16_t audio)
{
    const uint16_t values[3] = {system, video, audio};
    std::vector<unsigned char> bytes(6);
    std::memcpy(bytes.data(), values, 6);
    return bytes;
}

// Texts of the message boxes shown over the main window.
QStringList ShownBoxTexts(const QWidget& main)
{
    QStringList texts;
    for (const NonModalMessageBox* box : main.findChildren<NonModalMessageBox*>())
        for (const QLabel* label : box->findChildren<QLabel*>())
            texts << label->text();
    return texts;
}

void Decode(int width, int height)
{
    std::vector<char> frame(static_cast<size_t>(width) * height * 3 / 2, 100);
    std::thread decoder([&] {
        KNTR4_FRAME_INFO info{width, height, 0, KNTR4_T_I420, 25, 1};
        K().decode(0, frame.data(), static_cast<int32_t>(frame.size()), &info, K().decodeUser, 0);
    });
    decoder.join();
}

}  // namespace

class PlayWndStreamTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void descriptionTwiceOpensOnce();
    void codecInformationTable_data();
    void codecInformationTable();
    void blocksOfWrongLengthAreDropped();
    void readyMediaHeaderIsPassedUnchanged();
    void silentStreamCloses();
    void silenceAfterData_data();
    void silenceAfterData();
    void closingMessages_data();
    void closingMessages();
    void stopClosesSessionAndPlayMakesANewOne();
    void sessionFailuresAreShown();
    void thumbnailOncePerOpening();
    void refusedFrameSizeEndsThumbnailAttempts();
};

void PlayWndStreamTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void PlayWndStreamTest::descriptionTwiceOpensOnce()
{
    PlayWndTestBench bench;
    QSignalSpy sound(bench.wnd, &CPlayWnd::Sig_NetStreamStartSound);
    QVERIFY(bench.OpenStream(kUrl));
    QCOMPARE(bench.wnd->GetPlayState(), 4);
    QCOMPARE(R().lastUrl, std::string(kUrl));
    R().Deliver(0, Bytes("v=0\r\n"));
    R().Deliver(0, Bytes("v=0\r\n"));
    PlayWndTestBench::Drain();
    QCOMPARE(K().Count("Kntr4_OpenStreamAdvanced"), 1);
    QCOMPARE(K().LastArgs("Kntr4_OpenStreamAdvanced").at(3), 6144000LL);
    QCOMPARE(bench.wnd->GetPlayState(), 1);
    QCOMPARE(K().Count("Kntr4_Play"), 1);
    QCOMPARE(sound.count(), 1);
}

void PlayWndStreamTest::codecInformationTable_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("headerSystem");
    QTest::addColumn<int>("headerVideo");
    QTest::addColumn<int>("headerAudio");
    QTest::newRow("ps h264 alaw") << 2 << 0x100 << 0x7111 << 2 << 0x100 << 0x7111;
    QTest::newRow("unknown system") << 7 << 0x100 << 0x7111 << 0 << 0x100 << 0x7111;
    QTest::newRow("unknown video") << 3 << 5 << 0x2001 << 3 << 0 << 0x2001;
    QTest::newRow("rtp ulaw") << 4 << 0x100 << 0x7110 << 4 << 0x100 << 0x7110;
    QTest::newRow("unknown audio") << 2 << 0x100 << 0x1000 << 2 << 0x100 << 0;
}

void PlayWndStreamTest::codecInformationTable()
{
    QFETCH(int, system);
    QFETCH(int, video);
    QFETCH(int, audio);
    QFETCH(int, headerSystem);
    QFETCH(int, headerVideo);
    QFETCH(int, headerAudio);
    PlayWndTestBench bench;
    QSignalSpy marks(bench.wnd, &CPlayWnd::Sig_MarkInvalidFile);
    QVERIFY(bench.OpenStream(kUrl));
    R().Deliver(9, CodecInfo(static_cast<uint16_t>(system), static_cast<uint16_t>(video),
                             static_cast<uint16_t>(audio)));
    R().Deliver(9, CodecInfo(2, 0x100, 0));  // the port is open: ignored
    PlayWndTestBench::Drain();
    QCOMPARE(K().Count("Kntr4_OpenStream"), 1);
    QCOMPARE(K().LastArgs("Kntr4_OpenStream").at(2), 18432000LL);
    QCOMPARE(K().LastArgs("Kntr4_SetDisplayBuf").at(1), 15LL);
    QCOMPARE(K().lastHeader.size(), size_t{40});
    MediaHeader header;
    std::memcpy(&header, K().lastHeader.data(), 40);
    QCOMPARE(header.magic, MAGIC_MEDIA_HEADER);
    QCOMPARE(header.version, MEDIA_HEADER_VERSION);
    QCOMPARE(int(header.systemFormat), headerSystem);
    QCOMPARE(int(header.videoCodec), headerVideo);
    QCOMPARE(int(header.audioCodec), headerAudio);
    QCOMPARE(int(header.audioChannels), 1);
    QCOMPARE(header.audioSampleRate, 0u);
    QCOMPARE(marks.count(), 1);
    QCOMPARE(marks.at(0).at(0).toString(), QString(kUrl));
    QCOMPARE(bench.wnd->GetPlayState(), 1);
}

void PlayWndStreamTest::blocksOfWrongLengthAreDropped()
{
    PlayWndTestBench bench;
    QVERIFY(bench.OpenStream(kUrl));
    std::vector<unsigned char> shortInfo = CodecInfo(2, 0x100, 0);
    shortInfo.pop_back();
    R().Deliver(9, shortInfo);
    R().Deliver(11, std::vector<unsigned char>(39, 0));
    R().Deliver(11, std::vector<unsigned char>(41, 0));
    R().Deliver(5, std::vector<unsigned char>(8, 0));  // a kind the window does not use
    QCOMPARE(K().Count("Kntr4_OpenStream"), 0);
    // Media before the port opened: refused by the library, logged and dropped.
    K().SetResult("Kntr4_InputData", 0);
    R().Deliver(1, std::vector<unsigned char>(100, 0));
    QCOMPARE(K().Count("Kntr4_InputData"), 1);
    PlayWndTestBench::Drain();
    QCOMPARE(bench.wnd->GetPlayState(), 4);
}

void PlayWndStreamTest::readyMediaHeaderIsPassedUnchanged()
{
    PlayWndTestBench bench;
    QVERIFY(bench.OpenStream("http://127.0.0.1/live/index.m3u8"));
    QSignalSpy status(bench.wnd, &CPlayWnd::Sig_UpdateCtrlStatus);
    MediaHeader sent(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_TS, VIDEO_H264,
                     AUDIO_AAC, 2, 16, 48000, 64000);
    std::vector<unsigned char> bytes(40);
    std::memcpy(bytes.data(), &sent, 40);
    R().Deliver(11, bytes);
    PlayWndTestBench::Drain();
    QCOMPARE(K().lastHeader, bytes);
    QCOMPARE(K().LastArgs("Kntr4_OpenStream").at(2), 6144000LL);
    QCOMPARE(K().LastArgs("Kntr4_SetDisplayBuf").at(1), 6LL);
    QCOMPARE(bench.wnd->GetPlayState(), 1);
    // The main window hears that the stream plays, so its status no longer reads "Ready".
    QCOMPARE(status.count(), 1);
}

void PlayWndStreamTest::silentStreamCloses()
{
    PlayWndTestBench bench;
    QSignalSpy lost(bench.wnd, &CPlayWnd::Sig_NetStreamDisconnect);
    bench.wnd->SetNoDataTimeout(100);
    QVERIFY(bench.OpenStream(kUrl));
    R().Deliver(0, Bytes("v=0\r\n"));
    PlayWndTestBench::Drain();
    QCOMPARE(bench.wnd->GetPlayState(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QCOMPARE(bench.wnd->GetPlayState(), 0);
    QCOMPARE(bench.wnd->GetMediaType(), 0);
    QVERIFY(R().calls.back() == "RVL_Destroy");
    QVERIFY(ShownBoxTexts(bench.main).contains("Net Stream Disconnect!"));
}

void PlayWndStreamTest::silenceAfterData_data()
{
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("lost");
    // A camera that hangs with its connection open is lost as soon as its silence lasts.
    QTest::newRow("live stream stalls") << "nothing" << true;
    QTest::newRow("blocks keep coming") << "blocks" << false;
    // What an ended stream or a paused window does not send is no loss, nor are the gaps of a
    // stream whose data comes ahead of its pace (whole segments, a finished playlist).
    QTest::newRow("stream ended") << "end" << false;
    QTest::newRow("data ahead of its pace") << "unpaced" << false;
    QTest::newRow("window paused") << "pause" << false;
}

void PlayWndStreamTest::silenceAfterData()
{
    QFETCH(QString, after);
    QFETCH(bool, lost);
    // The silence is measured by a clock that only the test moves, so a loaded machine's stall
    // between two steps of the test is no silence and the limit can be short. The window's watch
    // reads it on the GUI thread (the blocks are stamped on the client's), which counts its looks.
    constexpr int kSilenceLimitMs = 50;
    std::atomic<qint64> now{1000000};
    std::atomic<int> looks{0};
    PlayWndTestBench bench;
    QSignalSpy lostSpy(bench.wnd, &CPlayWnd::Sig_NetStreamDisconnect);
    bench.wnd->SetStreamClock([&] {
        if (QThread::currentThread() == bench.wnd->thread())
            ++looks;
        return now.load();
    });
    bench.wnd->SetNoDataTimeout(kSilenceLimitMs);
    QVERIFY(bench.OpenStream(kUrl));
    R().Deliver(0, Bytes("v=0\r\n"));
    R().Deliver(1, std::vector<unsigned char>(100, 0));
    PlayWndTestBench::Drain();
    QCOMPARE(bench.wnd->GetPlayState(), 1);
    if (after == "end")
        R().DeliverMessage(RVL_MSG_STREAM_END);
    else if (after == "unpaced")
        R().DeliverMessage(RVL_MSG_UNPACED);
    else if (after == "pause")
        QVERIFY(bench.wnd->Pause());
    // Several silence limits long: in steps shorter than one, each followed by a look of the
    // watch, with a block before each look where blocks keep coming.
    const int steps = after == "blocks" ? 10 : 1;
    for (int i = 0; i < steps; ++i) {
        now += after == "blocks" ? kSilenceLimitMs * 2 / 5 : kSilenceLimitMs * 4;
        if (after == "blocks")
            R().Deliver(1, std::vector<unsigned char>(100, 0));
        const int seen = looks;
        QTRY_VERIFY_WITH_TIMEOUT(looks > seen, 5000);
    }
    if (lost) {
        QTRY_COMPARE_WITH_TIMEOUT(lostSpy.count(), 1, 5000);
        QCOMPARE(bench.wnd->GetPlayState(), 0);
        QVERIFY(ShownBoxTexts(bench.main).contains("Net Stream Disconnect!"));
        return;
    }
    QCOMPARE(lostSpy.count(), 0);
    QVERIFY(bench.wnd->GetPlayState() != 0);
}

void PlayWndStreamTest::closingMessages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("closes");
    // An ended stream plays out what the port holds and ends as a file does.
    QTest::newRow("stream end") << 1 << false;
    QTest::newRow("session lost") << 2 << true;
    QTest::newRow("other") << 3 << false;
}

void PlayWndStreamTest::closingMessages()
{
    QFETCH(int, kind);
    QFETCH(bool, closes);
    PlayWndTestBench bench;
    QVERIFY(bench.OpenStream(kUrl));
    R().Deliver(0, Bytes("v=0\r\n"));
    R().Deliver(1, std::vector<unsigned char>(100, 0));
    PlayWndTestBench::Drain();
    // Counted from the playing stream on: its start has told the controls already.
    QSignalSpy status(bench.wnd, &CPlayWnd::Sig_UpdateCtrlStatus);
    R().DeliverMessage(kind);
    PlayWndTestBench::Drain();
    QCOMPARE(bench.wnd->GetPlayState(), closes ? 0 : 1);
    QCOMPARE(status.count(), closes ? 1 : 0);
    const bool playsOut = kind == 1;
    QCOMPARE(K().LastArgs("Kntr4_InputData").at(1) == 0, playsOut);
    QCOMPARE(!K().LastArgs("Kntr4_SetFileEndCallback").empty(), playsOut);
}

void PlayWndStreamTest::stopClosesSessionAndPlayMakesANewOne()
{
    PlayWndTestBench bench;
    QVERIFY(bench.OpenStream(kUrl));
    R().Deliver(0, Bytes("v=0\r\n"));
    PlayWndTestBench::Drain();
    R().calls.clear();
    QVERIFY(bench.wnd->Stop());
    QCOMPARE(R().calls, (std::vector<std::string>{"RVL_Close", "RVL_Destroy"}));
    QCOMPARE(bench.wnd->GetFileTotalFrames(), 0u);
    R().calls.clear();
    QVERIFY(bench.wnd->Play(false));
    QCOMPARE(R().calls.front(), std::string("RVL_Create"));
    QCOMPARE(R().lastUrl, std::string(kUrl));
    // A stream has no length: the position queries answer 0 while it plays.
    QCOMPARE(bench.wnd->GetFileTotalFrames(), 0u);
    QCOMPARE(bench.wnd->GetCurrentFrameNum(), 0u);
    KNTR4_SYSTEM_TIME time{};
    QVERIFY(bench.wnd->GetCurGlobalTime(&time));
    QCOMPARE(time.dwYear, 2024);
}

void PlayWndStreamTest::sessionFailuresAreShown()
{
    PlayWndTestBench bench;
    R().createResult = -1;
    QVERIFY(!bench.OpenStream(kUrl));
    QVERIFY(ShownBoxTexts(bench.main).contains("Create Conversation Fail!"));
    R().createResult = 4;
    R().openResult = RVL_ERR_CONNECT;
    QVERIFY(!bench.OpenStream(kUrl));
    QVERIFY(ShownBoxTexts(bench.main).contains("Open Conversation Fail!"));
    QCOMPARE(R().calls.back(), std::string("RVL_Destroy"));
    QCOMPARE(bench.wnd->GetMediaType(), 0);
}

void PlayWndStreamTest::thumbnailOncePerOpening()
{
    PlayWndTestBench bench;
    QSignalSpy thumbs(bench.wnd, &CPlayWnd::Sig_UpdateThumbnail);
    QVERIFY(bench.OpenStream(kUrl));
    R().Deliver(0, Bytes("v=0\r\n"));
    PlayWndTestBench::Drain();
    Decode(640, 480);
    Decode(640, 480);
    PlayWndTestBench::Drain();
    QCOMPARE(thumbs.count(), 1);
    QCOMPARE(thumbs.at(0).at(0).toString(), QString(kUrl));
    const QImage image = thumbs.at(0).at(1).value<QImage>();
    QCOMPARE(image.size(), QSize(96, 64));
    QCOMPARE(K().LastArgs("Kntr4_ConvertToBmp"), (std::vector<long long>{9216, 96, 64, 3}));

    // A local file never gets one from here.
    thumbs.clear();
    QVERIFY(bench.Reach(1));
    Decode(640, 480);
    PlayWndTestBench::Drain();
    QCOMPARE(thumbs.count(), 0);
}

void PlayWndStreamTest::refusedFrameSizeEndsThumbnailAttempts()
{
    PlayWndTestBench bench;
    QSignalSpy thumbs(bench.wnd, &CPlayWnd::Sig_UpdateThumbnail);
    QVERIFY(bench.OpenStream(kUrl));
    R().Deliver(0, Bytes("v=0\r\n"));
    PlayWndTestBench::Drain();
    Decode(90, 64);
    Decode(640, 480);
    PlayWndTestBench::Drain();
    QCOMPARE(thumbs.count(), 0);
    QCOMPARE(K().Count("Kntr4_ConvertToBmp"), 0);
}

QTEST_MAIN(PlayWndStreamTest)
#include "PlayWndStreamTest.moc"
