// An HLS stream that ends, pulled by the stream client into a window of the play area over the
// real layers from a loopback peer: a finished playlist, and a live one that stops growing and
// later gets its end mark. The window plays to the stream's last picture and ends as a file
// does, never as a lost stream.
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include <QSignalSpy>
#include <QtTest>

#include "BurnedNumber.h"
#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "CPlayWnd.h"
#include "HlsMedia.h"
#include "OpenInfo.h"
#include "TestEnv.h"
#include "TestHttpServer.h"
#include "VideoSurfaceLabel.h"

namespace {

constexpr int kWaitMs = 30000;
// The numbered clip: three seconds at 25 pictures a second.
constexpr int kLastPicture = 74;

// The numbered clip cut into one-second segments: the files of a finished playlist.
const std::map<std::string, std::string>& NumberedHls()
{
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> made;
        char folder[] = "/tmp/hls_end_XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return made;
        const std::string dir = folder;
        if (testhttp::RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y -i '" +
                                 testenv::Fixture("numbered_h264.ts") +
                                 "' -c copy -f hls -hls_time 1 -hls_list_size 0 "
                                 "-hls_playlist_type vod -hls_segment_filename '" +
                                 dir + "/seg%d.ts' '" + dir + "/index.m3u8'"))
            made = testhttp::TestHttpServer::ReadFolder(dir);
        testhttp::RunCommand("rm -rf '" + dir + "'");
        return made;
    }();
    return files;
}

// The playlist without its end mark and type: a live stream that has stopped growing.
std::string WithoutEnd(const std::string& playlist)
{
    std::istringstream lines(playlist);
    std::string live;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#EXT-X-ENDLIST", 0) != 0 && line.rfind("#EXT-X-PLAYLIST-TYPE", 0) != 0)
            live += line + "\n";
    }
    return live;
}

int ShownNumber(VideoSurfaceLabel* surface)
{
    return kinetra_test::BurnedNumber(surface->CurrentFrame());
}

}  // namespace

class HlsStreamEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void endedStreamPlaysToItsLastPicture_data();
    void endedStreamPlaysToItsLastPicture();
};

void HlsStreamEndTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
    QVERIFY(NumberedHls().count("/index.m3u8") == 1);
}

void HlsStreamEndTest::endedStreamPlaysToItsLastPicture_data()
{
    QTest::addColumn<bool>("live");
    QTest::newRow("finished playlist") << false;
    QTest::newRow("live playlist that stops growing, then ends") << true;
}

void HlsStreamEndTest::endedStreamPlaysToItsLastPicture()
{
    QFETCH(bool, live);
    const std::string playlist = NumberedHls().at("/index.m3u8");
    testhttp::TestHttpServer::Options options;
    options.files = NumberedHls();
    if (live)
        options.files["/index.m3u8"] = WithoutEnd(playlist);
    testhttp::TestHttpServer server(options);

    CMirovoDlg main;
    auto* area = new CDlgShow(&main);
    area->SetMainWnd(&main);
    area->resize(640, 480);
    CPlayWnd* wnd = area->GetPlayWnd(0);
    QSignalSpy ends(area, &CDlgShow::Sig_FileEnd);
    QSignalSpy lost(wnd, &CPlayWnd::Sig_NetStreamDisconnect);
    OpenInfo info;
    info.nMediaType = 2;
    info.strPath = QString::fromStdString(server.Url("/index.m3u8"));
    QVERIFY(area->OpenInWnd(0, &info));
    auto* surface = wnd->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QVERIFY(surface != nullptr);
    if (live) {
        // Most of what is listed has been shown; the stream waits for more and is not lost (the
        // decoder holds its last pictures until the stream ends).
        QTRY_VERIFY_WITH_TIMEOUT(ShownNumber(surface) >= 50, kWaitMs);
        QCOMPARE(ends.count(), 0);
        QCOMPARE(lost.count(), 0);
        server.SetFile("/index.m3u8", playlist);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, kWaitMs);
    QCOMPARE(ends.at(0).at(0).toInt(), 0);
    QCOMPARE(ShownNumber(surface), kLastPicture);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(wnd->GetPlayState(), 1);
    QVERIFY(area->StopWnd(0));
}

QTEST_MAIN(HlsStreamEndTest)
#include "HlsStreamEndTest.moc"
