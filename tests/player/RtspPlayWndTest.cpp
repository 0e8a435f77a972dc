// A play window pulls the gst-rtsp-server peer over RTSP through the real stream-client layer, its
// RTSP plug-in and the real playback layer: the pictures are decoded and shown, the stream's
// thumbnail comes from its first decoded picture, its sound is decoded (AAC announced as
// "MPEG4-GENERIC" in capitals as well as G.711), and a camera lost in any way closes the window.
#include <atomic>
#include <string>
#include <utility>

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

}  // namespace

class RtspPlayWndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pulledStreamIsDecodedAndShown_data();
    void pulledStreamIsDecodedAndShown();
    void pulledSoundIsDecoded_data();
    void pulledSoundIsDecoded();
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
    wnd.resize(320, 240);
    QVERIFY(OpenStream(wnd, peer.Url(), 0));
    auto* surface = wnd.findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QVERIFY(surface != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!surface->CurrentFrame().isNull(), kWaitMs);
    QVERIFY(Kntr4_SetDecCallBackExMend(wnd.GetPort(), &OnDecoded, nullptr, 0, &blocks) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(blocks.count >= 10, kWaitMs);
    QCOMPARE(blocks.sampleRate.load(), sampleRate);
    QCOMPARE(blocks.channels.load(), 1);
    QVERIFY(wnd.Close());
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
