// A play window pulls the gst-rtsp-server peer over RTSP through the real stream-client layer, its
// RTSP plug-in and the real playback layer: the pictures are decoded and shown, and the stream's
// thumbnail comes from its first decoded picture.
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include "CLanguageParser.h"
#include "CPlayWnd.h"
#include "GstRtspPeerProcess.h"
#include "OpenInfo.h"
#include "VideoSurfaceLabel.h"

namespace {

constexpr int kWaitMs = 15000;

// Opens the peer's stream on `wnd` with transmit mode `mode`.
bool OpenPeerStream(CPlayWnd& wnd, const testpeer::GstRtspPeerProcess& peer, int mode)
{
    OpenInfo info;
    info.strPath = QString::fromStdString(peer.Url());
    info.nTransmitMode = mode;
    return wnd.Open(&info);
}

}  // namespace

class RtspPlayWndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pulledStreamIsDecodedAndShown_data();
    void pulledStreamIsDecodedAndShown();
    void killedServerIsReportedLost_data();
    void killedServerIsReportedLost();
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
    QVERIFY(OpenPeerStream(wnd, peer, mode));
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

void RtspPlayWndTest::killedServerIsReportedLost_data()
{
    pulledStreamIsDecodedAndShown_data();
}

// A camera that goes away mid-stream is lost, not ended: the window closes at once and says so,
// instead of playing out what it holds and ending as a file would.
void RtspPlayWndTest::killedServerIsReportedLost()
{
    QFETCH(int, mode);
    testpeer::GstRtspPeerProcess peer({"--seconds", "60", "--live", "1"});
    QVERIFY(peer.Port() > 0);
    CPlayWnd wnd(0, nullptr);
    wnd.resize(320, 240);
    QSignalSpy lost(&wnd, &CPlayWnd::Sig_NetStreamDisconnect);
    QSignalSpy ended(&wnd, &CPlayWnd::Sig_FileEnd);
    QVERIFY(OpenPeerStream(wnd, peer, mode));
    auto* surface = wnd.findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QVERIFY(surface != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!surface->CurrentFrame().isNull(), kWaitMs);
    peer.Kill();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWaitMs);
    QCOMPARE(wnd.GetPlayState(), 0);
    QCOMPARE(ended.count(), 0);
}

QTEST_MAIN(RtspPlayWndTest)
#include "RtspPlayWndTest.moc"
