// The play window's display operations over a call-recording fake of the playback layer: where
// the video surface goes as the picture size arrives and the modes change, rotation, image
// enhancement kept across media, and the watermark record.
#include <cstring>
#include <thread>

#include <QLabel>
#include <QtTest>

#include "CLanguageParser.h"
#include "FakeKinetra.h"
#include "OpenInfo.h"
#include "PlayWndTestBench.h"

namespace {

// The fake is one shared instance, so results set and calls recorded through it are seen by the
// window and the test alike.
FakeKinetra& K()
{
    return FakeKinetra::Get();
}

// The display callback of a shown picture of this size, from a thread of the layer's own.
void ShowPicture(int width, int height)
{
    // The layer's callback is invoked directly, so the window must already have registered it,
    // which the tests arrange by reaching a state first. Joining before the drain guarantees the
    // callback has returned, so anything it queued for the window is waiting when events are
    // processed.
    std::thread library([width, height] {
        DisplayFrameInfo info{0, nullptr, 0, width, height, 0, KNTR4_T_I420, K().displayUser};
        K().display(&info);
    });
    library.join();
    PlayWndTestBench::Drain();
}

// The label is looked up by its object name, which therefore has to stay as it is in the window.
// The rectangle is in the coordinates of the label's parent.
QRect SurfaceGeometry(CPlayWnd* wnd)
{
    return wnd->findChild<QLabel*>("m_pDisplayWnd")->geometry();
}

}  // namespace

// Each test builds its own bench, brings the window to the state it needs, acts on the window and
// then compares the window's own answers with the surface geometry or the calls the fake recorded.
// Reaching a state comes first because the port and the callbacks exist only after an opening.
class PlayWndDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void surfaceFollowsPictureAndModes();
    void precentModes();
    void rotationAsksTheLayerWhateverTheState();
    void enhancementSurvivesANewMedium();
    void watermarkTakesTwentyOneBytesAndStopClearsIt();
};

void PlayWndDisplayTest::initTestCase()
{
    // Qt Test runs this once before the tests, and a failed check here keeps them all from
    // running.
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void PlayWndDisplayTest::surfaceFollowsPictureAndModes()
{
    PlayWndTestBench bench;
    bench.Show({800, 600});
    QVERIFY(bench.Reach(CPlayWnd::STATE_PLAYING));
    QCOMPARE(bench.wnd->GetImageScaleMode(), 1);
    // Before the first picture the surface covers the window.
    QCOMPARE(SurfaceGeometry(bench.wnd), QRect(0, 0, 800, 600));
    ShowPicture(1280, 720);
    // The picture is fitted by width: 800 / 1280 = 0.625, so its height becomes 450 and the
    // remaining 150 rows split into 75 above and below.
    QCOMPARE(SurfaceGeometry(bench.wnd), QRect(0, 75, 800, 450));
    QVERIFY(bench.wnd->SetImageScaleMode(2));
    QCOMPARE(SurfaceGeometry(bench.wnd), QRect(0, 0, 800, 600));
    int w = 0;
    int h = 0;
    QVERIFY(bench.wnd->GetScaledPictureSize(&w, &h));
    // Mode 2 reports a 4:3 size with the picture's width kept: 1280 * 3 / 4 = 960. The 800x600
    // window has that same shape, hence no bars above.
    QCOMPARE(QSize(w, h), QSize(1280, 960));
    // A resize lays the surface out by the aspect mode again.
    bench.wnd->resize(1600, 600);
    // Now the height limits: 600 rows at 4:3 are 800 columns, centred with (1600 - 800) / 2 = 400
    // on each side.
    QCOMPARE(SurfaceGeometry(bench.wnd), QRect(400, 0, 800, 600));
    // The mode stays; a stop puts the surface over the whole window.
    QVERIFY(bench.wnd->Stop());
    QCOMPARE(bench.wnd->GetImageScaleMode(), 2);
    QCOMPARE(SurfaceGeometry(bench.wnd), QRect(0, 0, 1600, 600));
    QVERIFY(!bench.wnd->GetScaledPictureSize(&w, &h));
}

void PlayWndDisplayTest::precentModes()
{
    PlayWndTestBench bench;
    bench.Show({1920, 1080});
    QVERIFY(bench.Reach(CPlayWnd::STATE_PAUSED));
    ShowPicture(1280, 720);
    // Values on either side of the range are refused and leave the mode at 0.
    QVERIFY(!bench.wnd->SetPrecentMode(5));
    QVERIFY(!bench.wnd->SetPrecentMode(-1));
    QCOMPARE(bench.wnd->GetPrecentMode(), 0);
    QVERIFY(bench.wnd->SetPrecentMode(4));
    // Mode 4 shows the picture at a quarter of its width and height, 320x180, centred at (1920 -
    // 320) / 2 = 800 and (1080 - 180) / 2 = 450.
    QCOMPARE(SurfaceGeometry(bench.wnd), QRect(800, 450, 320, 180));
    QVERIFY(bench.wnd->SetPrecentMode(2));
    // Picture and window are both 16:9, and 1280x720 enlarged 1.5 times is exactly 1920x1080, so
    // the surface has no bars.
    QCOMPARE(SurfaceGeometry(bench.wnd), QRect(0, 0, 1920, 1080));
    QVERIFY(bench.wnd->SetPrecentMode(0));
    QCOMPARE(SurfaceGeometry(bench.wnd), QRect(0, 0, 1920, 1080));
}

void PlayWndDisplayTest::rotationAsksTheLayerWhateverTheState()
{
    PlayWndTestBench bench;
    QVERIFY(!bench.wnd->SetRotateAngle(1));  // no port before the first opening
    QVERIFY(bench.Reach(CPlayWnd::STATE_OPENED));
    QVERIFY(bench.wnd->SetRotateAngle(1));
    // The layer receives the port, a 0 and the angle unchanged, although nothing is playing yet.
    QCOMPARE(K().LastArgs("Kntr4_SetRotateAngle"),
             (std::vector<long long>{bench.wnd->GetPort(), 0, 1}));
    QCOMPARE(bench.wnd->GetRotateAngle(), 1);
    // When the layer refuses, the call fails and the window keeps the last accepted angle, 1,
    // instead of the requested 2.
    K().SetResult("Kntr4_SetRotateAngle", 0);
    QVERIFY(!bench.wnd->SetRotateAngle(2));
    QCOMPARE(bench.wnd->GetRotateAngle(), 1);
    K().SetResult("Kntr4_SetRotateAngle", 1);
    QVERIFY(bench.wnd->Play(false));
    QVERIFY(bench.wnd->Stop());
    // Stop drops the angle back to -1, the value for no rotation, so it does not carry over to the
    // next play.
    QCOMPARE(bench.wnd->GetRotateAngle(), -1);
}

void PlayWndDisplayTest::enhancementSurvivesANewMedium()
{
    PlayWndTestBench bench;
    VieParam params{};
    // The parameters can be read without a port, while setting them needs one. The comparison
    // covers all 18 values, and the first of them is the mask that decides whether enhancement
    // counts as enabled.
    QVERIFY(bench.wnd->GetVieParam(&params));
    const int32_t defaults[18] = {0, 0, 0, 0, 25, 0, 0, 0, 220, 26, 0, 60, 80, 2, 5, 50, 0, 0};
    QVERIFY(std::memcmp(params.nParam, defaults, sizeof(defaults)) == 0);
    QVERIFY(!bench.wnd->IsVieEnabled());
    QVERIFY(!bench.wnd->SetVieParam(&params));  // no port yet
    // With the mask 0 an opening sends nothing.
    QVERIFY(bench.Reach(CPlayWnd::STATE_OPENED));
    QVERIFY(bench.OpenStream("rtsp://127.0.0.1/live"));
    QVERIFY(bench.Reach(CPlayWnd::STATE_OPENED));
    QCOMPARE(K().Count("Kntr4_VIE_SetParaConfig"), 0);
    params.nParam[0] = 0x05;
    QVERIFY(bench.wnd->SetVieParam(&params));
    QVERIFY(bench.wnd->IsVieEnabled());
    // Clearing here drops the calls made by SetVieParam itself, so what is recorded next comes
    // from the opening alone.
    K().ClearCalls();
    OpenInfo info;
    info.nMediaType = 1;
    info.strPath = "/media/other.mp4";
    QVERIFY(bench.wnd->Open(&info));
    QStringList vie;
    // Only the enhancement calls are kept, each with its second argument, since the first is the
    // port. The list also fixes their order: modules, region, parameters. The mask 0x05 reappears
    // as 5 without being set again, so it comes from the window's own record.
    for (const FakeCall& call : K().Calls())
        if (QString::fromStdString(call.name).startsWith("Kntr4_VIE_"))
            vie << QString::fromStdString(call.name) + " " + QString::number(call.args.at(1));
    QCOMPARE(vie, QStringList({"Kntr4_VIE_SetModuConfig 5", "Kntr4_VIE_SetRegion 0",
                               "Kntr4_VIE_SetParaConfig 5"}));
    QVERIFY(!bench.wnd->GetVieParam(nullptr));
}

void PlayWndDisplayTest::watermarkTakesTwentyOneBytesAndStopClearsIt()
{
    PlayWndTestBench bench;
    QVERIFY(bench.Reach(CPlayWnd::STATE_PLAYING));
    unsigned char raw[64];
    // The values run from 0xA0 to 0xDF and none is zero, so a copied byte can't be mistaken for a
    // cleared one.
    for (int i = 0; i < 64; ++i)
        raw[i] = static_cast<unsigned char>(0xA0 + i);
    KNTR4_WATERMARK_INFO report{raw, 64, 0};
    // No events are processed after the join, so the record has to be readable as soon as the
    // callback has returned.
    std::thread library([&report] { K().watermark(0, &report, K().watermarkUser); });
    library.join();
    WatermarkInfo info{};
    QVERIFY(bench.wnd->GetWatermarkInfo(&info));
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    QVERIFY(std::memcmp(bytes, raw, 21) == 0);
    // The report holds 64 bytes, but byte 21, 0xB5 in the source, and those after it must not show
    // up.
    for (int i = 21; i < 64; ++i)
        QCOMPARE(bytes[i], static_cast<unsigned char>(0));
    // A short report is no watermark.
    KNTR4_WATERMARK_INFO shortReport{raw, 20, 0};
    bench.wnd->SetWatermarkInfo(&shortReport);
    QVERIFY(!bench.wnd->GetWatermarkInfo(nullptr));
    QVERIFY(bench.wnd->Stop());
    // Reading still succeeds after a stop but yields an empty record. The same info is reused, so
    // the bytes of the first read have to be overwritten.
    QVERIFY(bench.wnd->GetWatermarkInfo(&info));
    QCOMPARE(info.dwPackedTime, 0u);
    QCOMPARE(info.byChannel, static_cast<uint8_t>(0));
}

QTEST_MAIN(PlayWndDisplayTest)
#include "PlayWndDisplayTest.moc"
