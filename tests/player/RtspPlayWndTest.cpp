// A play window pulls the gst-rtsp-server peer over RTSP through the real stream-client layer, its
// RTSP plug-in and the real playback layer: the pictures are decoded and shown, the stream's
// thumbnail comes from its first decoded picture, its sound is decoded (AAC announced as
// "MPEG4-GENERIC" in capitals as well as G.711), and a camera lost in any way closes the window.
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QString>
#include <QtTest>

#include "CLanguageParser.h"
#include "CPlayWnd.h"
#include "GstRtspPeerProcess.h"
#include "Kinetra.h"
#include "OpenInfo.h"
#include "TcpRelay.h"
#include "VideoSurfaceLabel.h"

namespace {

constexpr int kWaitMs = 15000;

// Opens `url` on `wnd` with transmit mode `mode`.
bool OpenStream(CPlayWnd& wnd, const std::string& url, int mode)
{
    OpenInfo info;
    info.strPath = QString::fromStdString(url);
    info.nTransmitMode = mode;
    return wnd.Open(&info);
}

// The sound blocks the playback layer decodes, with the rate and channels of the last one.
struct SoundBlocks {
    std::atomic<int> count{0};
    std::atomic<int> sampleRate{0};
    std::atomic<int> channels{0};
};

void OnDecoded(int32_t, char*, int32_t, KNTR4_FRAME_INFO* info, void* user, int32_t)
{
    if (info == nullptr || info->nType != KNTR4_T_AUDIO16)
        return;
    auto* blocks = static_cast<SoundBlocks*>(user);
    blocks->sampleRate = info->nFrameRate;
    blocks->channels = info->nWidth;
    ++blocks->count;
}

// Opens `url` on `wnd` over interleaved TCP and, once its first picture was shown, hands what the
// playback layer decodes to `decoded` instead of the window's own picture callback.
template <typename Callback>
void ListenOnceShown(CPlayWnd& wnd, const std::string& url, Callback decoded, void* user)
{
    wnd.resize(320, 240);
    QVERIFY(OpenStream(wnd, url, 0));
    auto* surface = wnd.findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QVERIFY(surface != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!surface->CurrentFrame().isNull(), kWaitMs);
    QVERIFY(Kntr4_SetDecCallBackExMend(wnd.GetPort(), decoded, nullptr, 0, user) != 0);
}

// Every sound block the playback layer hands out, in order.
struct SoundRecord {
    std::mutex mutex;
    std::vector<std::vector<int16_t>> blocks;
    std::vector<int> channels;
    int sampleRate = 0;
    int64_t frames = 0;

    int64_t Frames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
};

void OnSound(int32_t, char* data, int32_t size, KNTR4_FRAME_INFO* info, void* user, int32_t)
{
    if (info == nullptr || info->nType != KNTR4_T_AUDIO16 || info->nWidth <= 0 || size <= 0)
        return;
    auto* record = static_cast<SoundRecord*>(user);
    const auto* samples = reinterpret_cast<const int16_t*>(data);
    std::lock_guard<std::mutex> lock(record->mutex);
    record->blocks.emplace_back(samples, samples + size / 2);
    record->channels.push_back(info->nWidth);
    record->sampleRate = info->nFrameRate;
    record->frames += size / 2 / info->nWidth;
}

// One channel's sound: its frequency by its zero crossings and its level in dB of full scale.
struct Tone {
    double hz = 0;
    double db = -200;
};

// The tone of each channel between `from` and `to` seconds into the record, and the channel
// counts of the blocks there.
std::vector<Tone> TonesBetween(SoundRecord& record, double from, double to, std::set<int>& counts)
{
    std::lock_guard<std::mutex> lock(record.mutex);
    const auto first = static_cast<int64_t>(from * record.sampleRate);
    const auto last = static_cast<int64_t>(to * record.sampleRate);
    std::vector<std::vector<double>> channels;
    int64_t frame = 0;
    for (size_t b = 0; b < record.blocks.size(); ++b) {
        const int width = record.channels[b];
        const std::vector<int16_t>& block = record.blocks[b];
        for (size_t i = 0; i + width <= block.size(); i += width, ++frame) {
            if (frame < first || frame >= last)
                continue;
            counts.insert(width);
            channels.resize(std::max<size_t>(channels.size(), width));
            for (int c = 0; c < width; ++c)
                channels[c].push_back(block[i + c] / 32768.0);
        }
    }
    std::vector<Tone> tones;
    for (const std::vector<double>& samples : channels) {
        int crossings = 0;
        double energy = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            energy += samples[i] * samples[i];
            crossings += i > 0 && (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
        }
        const double seconds = double(samples.size()) / record.sampleRate;
        tones.push_back({crossings / 2.0 / seconds, 10 * std::log10(energy / samples.size())});
    }
    return tones;
}

}  // namespace

class RtspPlayWndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pulledStreamIsDecodedAndShown_data();
    void pulledStreamIsDecodedAndShown();
    void pulledSoundIsDecoded_data();
    void pulledSoundIsDecoded();
    void soundTurnedMonoIsTheNewSound();
    void lostCameraIsReportedLost_data();
    void lostCameraIsReportedLost();
};

void RtspPlayWndTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void RtspPlayWndTest::pulledStreamIsDecodedAndShown_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("interleaved TCP") << 0;
    QTest::newRow("UDP") << 1;
}

void RtspPlayWndTest::pulledStreamIsDecodedAndShown()
{
    QFETCH(int, mode);
    testpeer::GstRtspPeerProcess peer({"--seconds", "3"});
    QVERIFY(peer.Port() > 0);
    CPlayWnd wnd(0, nullptr);
    wnd.resize(320, 240);
    QSignalSpy sizes(&wnd, &CPlayWnd::Sig_WidthHeightChange);
    QSignalSpy thumbs(&wnd, &CPlayWnd::Sig_UpdateThumbnail);
    QSignalSpy lost(&wnd, &CPlayWnd::Sig_NetStreamDisconnect);
    QVERIFY(OpenStream(wnd, peer.Url(), mode));
    QCOMPARE(wnd.GetMediaType(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(wnd.GetPlayState(), 1, kWaitMs);
    auto* surface = wnd.findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QVERIFY(surface != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!surface->CurrentFrame().isNull(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sizes.count(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(thumbs.count(), 1, kWaitMs);
    QCOMPARE(thumbs.at(0).at(1).value<QImage>().size(), QSize(96, 64));
    QSet<QRgb> colours;
    const QImage frame = surface->CurrentFrame();
    for (int y = 0; y < frame.height(); y += 4)
        for (int x = 0; x < frame.width(); x += 4)
            colours.insert(frame.pixel(x, y));
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
    QCOMPARE(lost.count(), 0);
    QVERIFY(wnd.Close());
    QCOMPARE(wnd.GetPlayState(), 0);
}

void RtspPlayWndTest::pulledSoundIsDecoded_data()
{
    QTest::addColumn<QString>("sound");
    QTest::addColumn<int>("sampleRate");
    QTest::newRow("G.711 A-law") << QStringLiteral("pcma") << 8000;
    QTest::newRow("AAC announced as MPEG4-GENERIC") << QStringLiteral("aac") << 16000;
}

// The camera's sound reaches the decoder at its own rate and channels. The window's picture
// callback is replaced only once its first picture was shown.
void RtspPlayWndTest::pulledSoundIsDecoded()
{
    QFETCH(QString, sound);
    QFETCH(int, sampleRate);
    testpeer::GstRtspPeerProcess peer(
        {"--seconds", "60", "--live", "1", "--audio", sound.toStdString()});
    QVERIFY(peer.Port() > 0);
    SoundBlocks blocks;  // outlives the window, whose port calls it until closed
    CPlayWnd wnd(0, nullptr);
    ListenOnceShown(wnd, peer.Url(), &OnDecoded, &blocks);
    QTRY_VERIFY_WITH_TIMEOUT(blocks.count >= 10, kWaitMs);
    QCOMPARE(blocks.sampleRate.load(), sampleRate);
    QCOMPARE(blocks.channels.load(), 1);
    QVERIFY(wnd.Close());
}

// A camera whose sound turns from stereo (440 Hz) to mono (660 Hz) keeps the two channels its
// session description announced: after the change every channel handed out carries the new tone,
// at the level and in the channels the same file gives when it is played locally.
void RtspPlayWndTest::soundTurnedMonoIsTheNewSound()
{
    const std::string file =
        (qEnvironmentVariable("SUITE_FIXTURES_DIR") + "/sound_stereo_then_mono.ts").toStdString();
    // Seconds into the sound where only the mono part plays (2 s of stereo, then 2 s of mono).
    constexpr double kFrom = 2.5;
    constexpr double kTo = 3.5;
    SoundRecord local;
    int32_t port = -1;
    QVERIFY(Kntr4_GetPort(&port) != 0);
    QVERIFY(Kntr4_SetDecCallBackExMend(port, &OnSound, nullptr, 0, &local) != 0);
    QVERIFY(Kntr4_OpenFile(port, file.c_str()) != 0);
    QVERIFY(Kntr4_Play(port, nullptr) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(local.Frames() >= kTo * 44100, kWaitMs);
    QVERIFY(Kntr4_FreePort(port) != 0);
    std::set<int> localCounts;
    const std::vector<Tone> expected = TonesBetween(local, kFrom, kTo, localCounts);
    QCOMPARE(localCounts, std::set<int>{1});
    QVERIFY2(std::abs(expected[0].hz - 660) < 10, qPrintable(QString::number(expected[0].hz)));

    testpeer::GstRtspPeerProcess peer({"--file", file});
    QVERIFY(peer.Port() > 0);
    SoundRecord pulled;  // outlives the window, whose port calls it until closed
    CPlayWnd wnd(0, nullptr);
    ListenOnceShown(wnd, peer.Url(), &OnSound, &pulled);
    // The sound from the first picture on: the change comes about 2 s later.
    QTRY_VERIFY_WITH_TIMEOUT(pulled.Frames() >= kTo * 44100, kWaitMs);
    QVERIFY(wnd.Close());
    std::set<int> counts;
    const std::vector<Tone> tones = TonesBetween(pulled, kFrom - 0.3, kTo - 0.3, counts);
    QCOMPARE(counts, localCounts);
    for (size_t c = 0; c < tones.size(); ++c) {
        const QString what = QString("channel %1: %2 Hz at %3 dB, locally %4 dB")
                                 .arg(c)
                                 .arg(tones[c].hz)
                                 .arg(tones[c].db)
                                 .arg(expected[0].db);
        QVERIFY2(std::abs(tones[c].hz - 660) < 10, qPrintable(what));
        QVERIFY2(std::abs(tones[c].db - expected[0].db) < 1, qPrintable(what));
    }
}

void RtspPlayWndTest::lostCameraIsReportedLost_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("how");
    for (const auto& [name, mode] : {std::pair{"TCP", 0}, std::pair{"UDP", 1}}) {
        // The camera dies; the connection is cut on the way while the camera keeps listening; the
        // camera hangs with its connection open.
        for (const char* how : {"killed", "cut", "hung"})
            QTest::addRow("%s %s", how, name) << mode << QString(how);
    }
}

// A camera lost mid-stream is lost, not ended: the window closes and says so, instead of playing
// out what it holds and ending as a file would, or freezing its last picture under "Playing".
void RtspPlayWndTest::lostCameraIsReportedLost()
{
    QFETCH(int, mode);
    QFETCH(QString, how);
    testpeer::GstRtspPeerProcess peer({"--seconds", "60", "--live", "1"});
    QVERIFY(peer.Port() > 0);
    testpeer::TcpRelay relay(peer.Port());
    QVERIFY(relay.Port() > 0);
    CPlayWnd wnd(0, nullptr);
    wnd.resize(320, 240);
    // Short enough that a hung camera is told within a test's patience, long against the gaps of
    // a live stream at 25 pictures a second on a loaded machine.
    constexpr int kSilenceMs = 1500;
    wnd.SetNoDataTimeout(kSilenceMs);
    QSignalSpy lost(&wnd, &CPlayWnd::Sig_NetStreamDisconnect);
    QSignalSpy ended(&wnd, &CPlayWnd::Sig_FileEnd);
    QVERIFY(OpenStream(wnd, relay.Url(), mode));
    auto* surface = wnd.findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QVERIFY(surface != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!surface->CurrentFrame().isNull(), kWaitMs);
    QCOMPARE(lost.count(), 0);
    QElapsedTimer since;
    since.start();
    if (how == "killed")
        peer.Kill();
    else if (how == "cut")
        relay.Cut();
    else
        peer.Hang();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWaitMs);
    if (how == "hung")
        QVERIFY2(since.elapsed() >= kSilenceMs - 100, qPrintable(QString::number(since.elapsed())));
    QCOMPARE(wnd.GetPlayState(), 0);
    QCOMPARE(ended.count(), 0);
}

QTEST_MAIN(RtspPlayWndTest)
#include "RtspPlayWndTest.moc"
