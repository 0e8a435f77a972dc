// The publisher's main window over the real engine: a recording added through the local-file
// dialog is pulled by ffmpeg over the URL its row shows, paused, resumed and deleted; a camera's
// HTTP stream added through the Add menu is published, ends, fails with its message and is
// restarted from its row, also while its old thread reports its end; a camera that hangs is told
// lost; result codes and refusals as
// messages; rows of tasks that never started; closing ends every task and the server, and a player
// that stays silent after the end holds up neither the close nor the program's end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "CDeskTopFileDlg.h"
#include "CLocalFileDlg.h"
#include "CStreamFileDlg.h"
#include "ChildProgram.h"
#include "CustomMessageBox.h"
#include "GstRtspPeerProcess.h"
#include "ProgramTestKit.h"
#include "QPlayButton.h"
#include "QTableWidgetEx.h"
#include "ResizableDisplay.h"
#include "RtspTestClient.h"
#include "RunCommand.h"
#include "Sendaro.h"
#include "SkinMergeButton.h"
#include "TestEnv.h"
#include "TestHttpServer.h"
#include "WidgetCtrlArea.h"
#include "WidgetDataArea.h"
#include "api/RavhostServer.h"
#include "engine/CNetStream.h"
#include "engine/CThread.h"
#include "engine/PublishRecords.h"
#include "probe/PortConfig.h"
#include "probe/TaskHelpers.h"

using namespace programtest;

namespace {

// The display a desktop task captures while the object lives.
struct CapturedDisplay {
    explicit CapturedDisplay(const std::string& name)
    {
        qputenv("DISPLAY", QByteArray::fromStdString(name));
    }
    ~CapturedDisplay() { qputenv("DISPLAY", saved); }
    const QByteArray saved = qgetenv("DISPLAY");
};

// How bright the bottom right corner of the picture a player decodes from `url` is: 0 black to 255
// white, -1 when nothing was decoded.
int CornerBrightness(const std::string& url)
{
    const std::string command = "timeout 60 ffmpeg -v error -nostdin -rtsp_transport tcp -i '" +
                                url +
                                "' -frames:v 1 -vf crop=16:16:iw-16:ih-16,scale=1:1 -pix_fmt gray"
                                " -f rawvideo - 2>/dev/null";
    auto output =
        std::async(std::launch::async, [command] { return testnet::RunCommand(command); });
    WaitUntil([&] { return output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
              std::chrono::seconds(90));
    const std::string pixel = output.get();
    return pixel.size() == 1 ? static_cast<unsigned char>(pixel[0]) : -1;
}

// The pictures a player has written to its frame list so far.
int PicturesIn(const QString& frameList)
{
    QFile file(frameList);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<int>(file.readAll().count("\n0,"));
}

// The URL a row shows, asked on this machine's loopback address.
std::string OnLoopback(const QString& shown)
{
    QUrl url(shown);
    url.setHost("127.0.0.1");
    return url.toString().toStdString();
}

class SendaroWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        enginetest::UseFreePorts();
    }
    void SetUp() override
    {
        window = std::make_unique<Sendaro>();
        ASSERT_TRUE(window->Init(true, 1, 0));
        window->show();
    }
    void TearDown() override
    {
        if (window && window->isVisible())
            window->close();
    }

    WidgetDataArea* Area() const { return window->DataArea(); }
    int Rows() const { return Area()->Table()->rowCount(); }
    ::testing::AssertionResult WaitForState(int row, const QString& state)
    {
        if (WaitUntil([&] { return Area()->CellText(row, WidgetDataArea::COL_STATE) == state; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "rows " << Rows() << ", row " << row << " says \""
               << Area()->CellText(row, WidgetDataArea::COL_STATE).toStdString() << '"';
    }
    void PressRow(int row)
    {
        QCoreApplication::processEvents();
        const QRect cell = Area()->Table()->visualRect(
            Area()->Table()->model()->index(row, WidgetDataArea::COL_NAME));
        QTest::mouseClick(Area()->Table()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // A network-stream task added through the Add menu and the dialog it opens, as the user
    // fills it in.
    void AddStreamFromMenu(const std::string& source)
    {
        const auto presser = PublishStreamWhenShown(window->StreamFileDlg(), source);
        QTest::mouseClick(window->CtrlArea()->AddButton(), Qt::LeftButton);
        QMenu* menu = window->CtrlArea()->AddMenu();
        ASSERT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
        // The second entry: a network stream; the dialog runs until Publish took the task.
        menu->actions().at(1)->trigger();
        menu->close();
    }
    // The URL the only row shows once it publishes and a player decodes a picture there over
    // RTSP, else empty.
    std::string PlayedRowUrl()
    {
        if (Rows() != 1 || !WaitForState(0, "Successed"))
            return {};
        const std::string url = OnLoopback(Area()->CellText(0, WidgetDataArea::COL_URL));
        return enginetest::DecodedFrames("-rtsp_transport tcp", url, 1).size() == 1U
                   ? url
                   : std::string();
    }
    bool WaitForBox(BoxAnswerer& boxes, const QString& text)
    {
        return WaitUntil([&] {
            boxes.Poll();
            return boxes.Seen().join('|').contains(text);
        });
    }
    // A desktop task published over RTSP as the desktop dialog adds it; the URL its row shows,
    // once it plays (the capture's first key picture is in), else empty.
    std::string PublishDesktop()
    {
        window->OnPublic(mediaprobe::FILE_ITEM_DESKTOP, mediaprobe::RVH_PUBLISH_RTSP, "desk",
                         "Desktop", QString::fromStdString(mediaprobe::MakeStreamName()));
        if (!WaitForState(0, "Successed"))
            return {};
        const std::string url = OnLoopback(Area()->CellText(0, WidgetDataArea::COL_URL));
        const bool plays = WaitUntil([&] {
            return enginetest::DecodedFrames("-rtsp_transport tcp", url, 10).size() == 10U;
        });
        return plays ? url : std::string();
    }
    // A file published through the local-file dialog as the user fills it in while it runs:
    // the path, the protocol (0 RTSP, 1 HLS, 2 RTMP), Publish.
    void PublishFileThroughDialog(const std::string& path, int protocolIndex = 0)
    {
        CLocalFileDlg* dialog = window->LocalFileDlg();
        QTimer::singleShot(0, dialog, [dialog, path, protocolIndex] {
            dialog->findChild<QLineEdit*>("m_pLiEdFilePath")->setText(QString::fromStdString(path));
            dialog->ProtocolCombo()->setCurrentIndex(protocolIndex);
            QTest::mousePress(dialog->PublishButton(), Qt::LeftButton);
        });
        window->OnShowDlg(mediaprobe::FILE_ITEM_LOCAL_FILE);
    }
    // A task added as the local-file dialog adds it.
    void Publish(int publishType, const QString& name)
    {
        window->OnPublic(0, publishType, name,
                         QString::fromStdString(testenv::Fixture("publish_h264.rec")),
                         QString::fromStdString(mediaprobe::MakeStreamName()));
    }

    std::unique_ptr<Sendaro> window;
};

TEST_F(SendaroWindowTest, StartsWithEmptyTableDisabledButtonsAndHiddenDialogs)
{
    EXPECT_EQ(window->windowTitle(), "Sendaro");
    EXPECT_EQ(window->size(), QSize(729, 486));
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(window->CtrlArea()->DelButton()->isEnabled());
    EXPECT_FALSE(window->CtrlArea()->ClearButton()->isEnabled());
    EXPECT_TRUE(window->CtrlArea()->AddButton()->isEnabled());
    EXPECT_EQ(window->LocalFileDlg()->size(), QSize(500, 280));
    EXPECT_EQ(window->StreamFileDlg()->size(), QSize(500, 280));
    EXPECT_EQ(window->DeskTopFileDlg()->size(), QSize(650, 280));
    EXPECT_FALSE(window->LocalFileDlg()->isVisible());
    EXPECT_FALSE(window->styleSheet().isEmpty());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SendaroWindowTest, ResultCodesShowTheirMessage)
{
    struct Case {
        int code;
        QString title;
        QString text;
    };
    const Case cases[] = {
        {0, "", ""},
        {1, "Successed", "Audio not Support"},
        {2, "Failed",
         "Vedio not Support: HLS and RTMP carry H.264 video only; RTSP carries H.265 from program "
         "streams and RTP only"},
        {3, "Failed", "Vedio not Support"},
        {4, "Failed", "Error"},
        {5, "Failed", "Audio not Support"},
        {6, "", ""},
        {19, "Failed", "Url Invalid"},
        {20, "Failed", "The source stream has ended"},
        {21, "Failed", "The source did not answer"},
        {23, "Failed", "Net Stream Disconnect!"},
        {24, "Failed", "Net Stream Disconnect! The source has sent nothing for 5 seconds"},
        {25, "Failed", "Auth Info Error"},
        {26, "Failed", "The source's answer is not a stream"},
        {35, "Failed", "Desktop Invalid"},
        {67, "Failed", "Error"},
        {69, "Failed", "The recording is encrypted: the publisher has no key to decrypt it"},
        {131, "Failed", "File Invalid"},
        {132, "Failed", "The file does not exist"},
        {259, "Failed", "Error"},
    };
    for (const Case& c : cases) {
        BoxAnswerer boxes(true);
        window->OnDetRet(c.code);
        boxes.Poll();
        if (c.title.isEmpty()) {
            EXPECT_TRUE(boxes.Seen().isEmpty()) << c.code;
            continue;
        }
        ASSERT_EQ(boxes.Seen().size(), 1) << c.code;
        EXPECT_EQ(boxes.Seen().front(), c.title + "\n" + c.text + "\n") << c.code;
    }
}

// The result box stands over the window as a modal box that the user answers. A result already
// shown is not shown again, and another waits for the answer,
// so boxes never stack.
TEST_F(SendaroWindowTest, ResultBoxIsModalAndShowsOneResultAtATime)
{
    const auto shownBoxes = [] {
        QList<CustomMessageBox*> shown;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<CustomMessageBox*>(top);
                box != nullptr && box->isVisible())
                shown << box;
        }
        return shown;
    };
    for (int i = 0; i < 3; ++i)
        window->OnDetRet(1);
    window->OnDetRet(19);
    window->OnDetRet(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(shownBoxes().size(), 1);
    // Modal over every window: no dialog opened later goes over it.
    EXPECT_EQ(QApplication::activeModalWidget(), shownBoxes().front());
    EXPECT_EQ(shownBoxes().front()->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(shownBoxes().front()->parentWidget(), window.get());

    BoxAnswerer boxes(true);
    ASSERT_TRUE(WaitForBox(boxes, "Url Invalid")) << boxes.Seen().join('|').toStdString();
    QCoreApplication::processEvents();
    boxes.Poll();
    EXPECT_EQ(boxes.Seen(),
              QStringList({"Successed\nAudio not Support\n", "Failed\nUrl Invalid\n"}));
    EXPECT_TRUE(shownBoxes().isEmpty());
}

// A result that comes while the user fills the Add dialog waits for the dialog: the URL the user
// types goes into the dialog, the click on Publish adds the task, and the result shows once the
// dialog is closed.
TEST_F(SendaroWindowTest, ResultThatComesWhileTheAddDialogIsFilledWaitsForIt)
{
    enginetest::PacedTsServer camera(testenv::Fixture("publish/camera_12s.ts"), 12.0);
    CStreamFileDlg* dialog = window->StreamFileDlg();
    QString typed;
    bool boxOverDialog = false;
    QTimer::singleShot(0, dialog, [&] {
        auto* urlEdit = dialog->findChild<QLineEdit*>("m_pLiEdSrcUrl");
        dialog->activateWindow();
        urlEdit->setFocus();
        const bool focused = WaitUntil([&] { return QApplication::focusWidget() == urlEdit; },
                                       std::chrono::seconds(10));
        // Another task's result arrives as the user starts typing.
        window->OnDetRet(19);
        QCoreApplication::processEvents();
        boxOverDialog = QApplication::activeModalWidget() != dialog;
        if (focused && QApplication::focusWidget() != nullptr)
            QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(camera.Url()));
        typed = urlEdit->text();
        // The click reaches the dialog as the window system delivers it, through any modal box.
        QPushButton* publish = dialog->PublishButton();
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                          publish->mapTo(dialog, publish->rect().center()));
        if (!WaitUntil([&] { return !dialog->isVisible(); }, std::chrono::seconds(10)))
            dialog->reject();
    });
    window->OnShowDlg(mediaprobe::FILE_ITEM_NET_STREAM);
    EXPECT_FALSE(boxOverDialog);
    EXPECT_EQ(typed.toStdString(), camera.Url());
    EXPECT_EQ(Rows(), 1);
    BoxAnswerer boxes(true);
    EXPECT_TRUE(WaitForBox(boxes, "Url Invalid")) << boxes.Seen().join('|').toStdString();
    if (Rows() == 1) {
        EXPECT_TRUE(WaitForState(0, "Successed"));
    }
}

// Only sound that is there and cannot be published is told of: a recording without sound is
// published without a message; G.711 sound, which HLS does not carry, gets one.
TEST_F(SendaroWindowTest, OnlySoundThatCannotBePublishedIsToldOf)
{
    BoxAnswerer boxes(true);
    PublishFileThroughDialog(testenv::Fixture("publish_h264.rec"));
    ASSERT_EQ(Rows(), 1);
    ASSERT_TRUE(WaitForState(0, "Successed"));
    // A task's result comes before the state it leads to.
    boxes.Poll();
    EXPECT_TRUE(boxes.Seen().isEmpty()) << boxes.Seen().join('|').toStdString();

    window->OnPublic(0, mediaprobe::RVH_PUBLISH_HLS, "alaw",
                     QString::fromStdString(testenv::Fixture("publish_av_alaw.rec")),
                     QString::fromStdString(mediaprobe::MakeStreamName()));
    ASSERT_EQ(Rows(), 2);
    ASSERT_TRUE(WaitForState(1, "Successed"));
    boxes.Poll();
    EXPECT_TRUE(boxes.SawOnly("Successed\nAudio not Support"))
        << boxes.Seen().join('|').toStdString();
}

// A program stream with MPEG audio (layer 2), which RTSP carries and HLS and RTMP do not, publishes
// its pictures on each protocol: the user is told once where the sound is left out, the row stays
// publishing, and a player decodes the pictures at the row's URL.
TEST_F(SendaroWindowTest, SoundAProtocolCannotCarryIsLeftOutAndThePicturesPublish)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string recording = folder.filePath("mp2.ps").toStdString();
    ASSERT_FALSE(testnet::RunCommand(
                     "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                     "testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i "
                     "sine=sample_rate=44100:duration=4 -c:v libx264 -preset veryfast -pix_fmt "
                     "yuv420p -g 25 -bf 2 -c:a mp2 -f mpeg '" +
                     recording + "' && echo made")
                     .empty());
    const struct {
        const char* protocol;
        const char* playerOptions;
        const char* told;  // the one box, none when empty
    } rows[] = {{"RTSP", "-rtsp_transport tcp", ""},
                {"HLS", "", "Successed\nAudio not Support\n"},
                {"RTMP", "", "Successed\nAudio not Support\n"}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(rows[row].protocol);
        BoxAnswerer boxes(true);
        PublishFileThroughDialog(recording, row);
        ASSERT_EQ(Rows(), row + 1);
        ASSERT_TRUE(WaitForState(row, "Successed"));
        const std::string url = OnLoopback(Area()->CellText(row, WidgetDataArea::COL_URL));
        std::size_t decoded = 0;
        WaitUntil([&] {
            decoded = enginetest::DecodedFrames(rows[row].playerOptions, url, 10).size();
            return decoded == 10U ||
                   Area()->CellText(row, WidgetDataArea::COL_STATE) != "Successed";
        });
        EXPECT_EQ(decoded, 10U);
        boxes.Poll();
        EXPECT_EQ(boxes.Seen().join('|').toStdString(), rows[row].told);
        EXPECT_EQ(Area()->CellText(row, WidgetDataArea::COL_STATE), "Successed");
    }
}

TEST_F(SendaroWindowTest, RecordingAddedThroughTheDialogPlaysAtTheUrlOfItsRow)
{
    CLocalFileDlg* dialog = window->LocalFileDlg();
    PublishFileThroughDialog(testenv::Fixture("publish_h264.rec"));
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Area()->CellText(0, WidgetDataArea::COL_NAME), "fileTask-1");
    const QString url = Area()->CellText(0, WidgetDataArea::COL_URL);
    EXPECT_TRUE(url.startsWith("rtsp://"));
    EXPECT_TRUE(url.endsWith(":" +
                             QString::number(mediaprobe::PortConfig::instance()->GetRtspPort()) +
                             "/vod/" + dialog->StreamName()));
    ASSERT_TRUE(WaitForState(0, "Successed"));
    EXPECT_TRUE(window->CtrlArea()->DelButton()->isEnabled());
    EXPECT_TRUE(window->CtrlArea()->ClearButton()->isEnabled());

    std::vector<std::string> pulled;
    ASSERT_TRUE(WaitUntil(
        [&] {
            pulled = enginetest::DecodedFrames("-rtsp_transport tcp", OnLoopback(url), 50);
            return !pulled.empty();
        },
        std::chrono::seconds(120)));
    EXPECT_EQ(pulled.size(), 50U);

    // Pause and resume from the row's toggle.
    QTest::mouseClick(Area()->PlayButton(0), Qt::LeftButton);
    EXPECT_EQ(Area()->CellText(0, WidgetDataArea::COL_STATE), "Pause");
    QTest::mouseClick(Area()->PlayButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitForState(0, "Successed"));
    EXPECT_EQ(Area()->CellText(0, WidgetDataArea::COL_URL), url);

    // Delete from the toolbar acts on the row last pressed.
    PressRow(0);
    QTest::mouseClick(window->CtrlArea()->DelButton(), Qt::LeftButton);
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(window->CtrlArea()->DelButton()->isEnabled());
    EXPECT_TRUE(WaitUntil(
        [&] { return window->Tasks().TaskCount(mediaprobe::FILE_ITEM_LOCAL_FILE) == 0; }));
}

// The camera's 12 s transport stream over HTTP, published over RTSP (the dialog's first
// protocol): played at the row's URL; when it ends the row fails with the reason and offers a
// restart, which publishes the camera again at the same URL.
TEST_F(SendaroWindowTest, PulledHttpStreamThatEndsFailsWithItsReasonAndRestarts)
{
    enginetest::PacedTsServer camera(testenv::Fixture("publish/camera_12s.ts"), 12.0);
    AddStreamFromMenu(camera.Url());
    ASSERT_EQ(Rows(), 1);
    BoxAnswerer boxes(true);
    const QString url = Area()->CellText(0, WidgetDataArea::COL_URL);
    EXPECT_TRUE(url.startsWith("rtsp://")) << url.toStdString();
    ASSERT_TRUE(WaitForState(0, "Successed"));
    EXPECT_EQ(enginetest::DecodedFrames("-rtsp_transport tcp", OnLoopback(url), 25).size(), 25U);

    ASSERT_TRUE(WaitForBox(boxes, "The source stream has ended"))
        << boxes.Seen().join('|').toStdString();
    ASSERT_TRUE(WaitForState(0, "Failed"));
    QPlayButton* toggle = Area()->PlayButton(0);
    EXPECT_EQ(toggle->toolTip(), "Restart");
    EXPECT_FALSE(toggle->pixmap().isNull());

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(Area()->CellText(0, WidgetDataArea::COL_STATE), "Starting");
    // Starting takes no press: a second click asks for nothing.
    QTest::mouseClick(Area()->PlayButton(0), Qt::LeftButton);
    ASSERT_TRUE(WaitForState(0, "Successed"));
    EXPECT_EQ(Area()->CellText(0, WidgetDataArea::COL_URL), url);
    EXPECT_EQ(enginetest::DecodedFrames("-rtsp_transport tcp", OnLoopback(url), 25).size(), 25U);
    EXPECT_EQ(window->Tasks().TaskCount(mediaprobe::FILE_ITEM_NET_STREAM), 1);

    PressRow(0);
    QTest::mouseClick(window->CtrlArea()->DelButton(), Qt::LeftButton);
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(WaitUntil(
        [&] { return window->Tasks().TaskCount(mediaprobe::FILE_ITEM_NET_STREAM) == 0; }));
}

// An RTSP camera that hangs (stopped, its connection open and silent) while its row publishes: once
// it has sent nothing for the 5 s the player also allows, and within 6 s, the row fails and the
// user is told the stream was lost because the camera sent nothing, never that it ended.
TEST_F(SendaroWindowTest, HungCameraIsToldLostWithinSixSeconds)
{
    testpeer::GstRtspPeerProcess camera({"--seconds", "600", "--live", "1"});
    ASSERT_GT(camera.Port(), 0);
    AddStreamFromMenu(camera.Url());
    BoxAnswerer boxes(true);
    ASSERT_FALSE(PlayedRowUrl().empty());

    camera.Hang();
    const auto hung = std::chrono::steady_clock::now();
    const QString lost = "Failed\nNet Stream Disconnect! The source has sent nothing for 5 seconds";
    ASSERT_TRUE(WaitUntil([&] {
        boxes.Poll();
        return boxes.Seen().join('|').contains(lost) &&
               Area()->CellText(0, WidgetDataArea::COL_STATE) == "Failed";
    })) << boxes.Seen().join('|').toStdString();
    const double told =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - hung).count();
    EXPECT_GT(told, 4.5);
    EXPECT_LT(told, 6.0);
    EXPECT_FALSE(boxes.Seen().join('|').contains("ended")) << boxes.Seen().join('|').toStdString();
}

// A camera added with a wrong password, and an address that answers with a web page, each fail
// their row with what went wrong, not with a bad URL.
TEST_F(SendaroWindowTest, RefusedLoginAndAnswerThatIsNoStreamAreToldAsSuch)
{
    testpeer::GstRtspPeerProcess camera(
        {"--seconds", "30", "--user", "admin", "--password", "pa55"});
    ASSERT_GT(camera.Port(), 0);
    testhttp::TestHttpServer::Options pageOptions;
    pageOptions.files["/cam"] = "<html><body>Camera settings</body></html>\n";
    testhttp::TestHttpServer webPage(pageOptions);
    const struct {
        std::string source;
        QString text;
    } cases[] = {
        {camera.Url("admin:wrong"), "Failed\nAuth Info Error\n"},
        {webPage.Url("/cam"), "Failed\nThe source's answer is not a stream\n"},
    };
    for (const auto& c : cases) {
        AddStreamFromMenu(c.source);
        ASSERT_EQ(Rows(), 1) << c.source;
        BoxAnswerer boxes(true);
        ASSERT_TRUE(WaitForState(0, "Failed")) << c.source;
        ASSERT_TRUE(WaitForBox(boxes, c.text)) << boxes.Seen().join('|').toStdString();
        EXPECT_EQ(boxes.Seen(), QStringList{c.text});
        PressRow(0);
        QTest::mouseClick(window->CtrlArea()->DelButton(), Qt::LeftButton);
        ASSERT_EQ(Rows(), 0) << c.source;
    }
}

// Closing the window while GStreamer plays a pulled stream over RTSP/TCP and RTSP/UDP: each
// player gets the stream's end and ends its session without an error before the server goes.
TEST_F(SendaroWindowTest, ClosingTheWindowEndsRtspPlayersCleanly)
{
    enginetest::PacedTsServer camera(testenv::Fixture("publish/camera_12s.ts"), 12.0);
    AddStreamFromMenu(camera.Url());
    BoxAnswerer boxes(true);
    const std::string url = PlayedRowUrl();
    ASSERT_FALSE(url.empty());
    enginetest::GstRtspPlayer overTcp(url, "tcp");
    enginetest::GstRtspPlayer overUdp(url, "udp");
    ASSERT_TRUE(overTcp.WaitPlaying());
    ASSERT_TRUE(overUdp.WaitPlaying());

    window->close();
    EXPECT_TRUE(overTcp.EndsCleanly()) << "over TCP";
    EXPECT_TRUE(overUdp.EndsCleanly()) << "over UDP";
}

// A player that plays a point over RTSP/TCP, reads what it is sent, and never says another word:
// no TEARDOWN after the BYE, and its connection stays open. Closing the window ends the point and
// the player gets its BYE; destroying the window then, as main does once the event loop returns,
// must not wait for that player to leave, however long it would be given while the program runs.
TEST_F(SendaroWindowTest, SilentRtspPlayerDoesNotHoldUpTheProgramsEnd)
{
    ravhost::RavhostServer::Instance().SetRtspFarewell(std::chrono::hours(24));
    BoxAnswerer boxes(true);
    PublishFileThroughDialog(testenv::Fixture("publish_h264.rec"));
    ASSERT_TRUE(WaitForState(0, "Successed"));
    const std::string url = OnLoopback(Area()->CellText(0, WidgetDataArea::COL_URL));
    pellitonhost::RtspTestClient player(mediaprobe::PortConfig::instance()->GetRtspPort());
    // The point answers once its first pictures went out.
    pellitonhost::RtspReply described;
    ASSERT_TRUE(WaitUntil([&] {
        described = player.Request("DESCRIBE", url);
        return described.status == 200;
    }));
    ASSERT_NE(described.body.find("a=control:trackID=0"), std::string::npos) << described.body;
    const pellitonhost::RtspReply setUp = player.Request(
        "SETUP", url + "/trackID=0", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    ASSERT_EQ(setUp.status, 200);
    const std::string session =
        setUp.Header("Session").substr(0, setUp.Header("Session").find(';'));
    ASSERT_EQ(player.Request("PLAY", url, "Session: " + session + "\r\n").status, 200);
    ASSERT_EQ(player.ReadPacket(30000).channel, 0);

    window->close();
    // The stream's end: an RTCP BYE (after an empty receiver report) on the track's RTCP channel.
    bool bye = false;
    while (!bye) {
        const pellitonhost::InterleavedPacket packet = player.ReadPacket(30000);
        ASSERT_GE(packet.channel, 0) << "no BYE";
        bye = packet.channel == 1 && packet.data.size() >= 10 && packet.data[9] == 203;
    }

    // Should the end wait for the player, the player leaves after a generous bound, so that the
    // test can report it; the bound is below the server's own 60 s for a connection that says
    // nothing, which would end the wait too.
    std::mutex lock;
    std::condition_variable destroyed;
    bool done = false;
    bool playerHadToLeave = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        if (!destroyed.wait_for(guard, std::chrono::seconds(30), [&] { return done; })) {
            playerHadToLeave = true;
            player.EndSending();
        }
    });
    window.reset();
    {
        const std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    destroyed.notify_all();
    watchdog.join();
    EXPECT_FALSE(playerHadToLeave) << "the program's end waited for the silent player";
    // Its connection is closed, not left to it.
    EXPECT_TRUE(player.ClosedByPeer(30000));
}

// A task thread that fails as it starts and, asked to end, has reported its end from its own
// thread before the request returns: the order a real thread may take, made certain.
class FailingTaskThread : public CThread {
public:
    ~FailingTaskThread() override { FinishRun(); }
    bool SetTask(QString name, QString src, QString url, int type, int id) override
    {
        StoreValues(name, src, url, type, id);
        BeginPublishing();
        return true;
    }
    bool StopTask(int id, bool remove) override
    {
        if (!RequestStop(id, remove))
            return false;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ended.wait_for(lock, std::chrono::seconds(30), [this] { return m_endReported; });
        return true;
    }

protected:
    void run() override
    {
        const RunScope scope(*this);
        emit SigDetRet(19);
        Report(mediaprobe::PUBLISH_FAIL);
        while (NextPass(100) != TaskControl::Command::End) {
        }
        ReportEnd(true);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_endReported = true;
        m_ended.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_endReported = false;
};

// A failed task restarted from its row: its old thread reports its end as it is asked to end, and
// that report must not reach the row, which keeps the task's id; the new thread's failure shows.
TEST_F(SendaroWindowTest, RestartedTaskKeepsItsRowWhateverTheOldThreadSaysAsItEnds)
{
    int made = 0;
    window = std::make_unique<Sendaro>(nullptr, [&made](int) -> CThread* {
        ++made;
        return new FailingTaskThread;
    });
    ASSERT_TRUE(window->Init(true, 1, 0));
    window->show();
    AddStreamFromMenu("rtsp://127.0.0.1:9/cam");
    ASSERT_EQ(Rows(), 1);
    BoxAnswerer boxes(true);
    const QString url = Area()->CellText(0, WidgetDataArea::COL_URL);
    ASSERT_TRUE(WaitForState(0, "Failed"));

    QTest::mouseClick(Area()->PlayButton(0), Qt::LeftButton);
    EXPECT_EQ(Area()->CellText(0, WidgetDataArea::COL_STATE), "Starting");
    // The new thread is made once the old one has ended; by then everything the old one said is
    // delivered.
    ASSERT_TRUE(WaitUntil([&] {
        return made == 2 && window->Tasks().TaskCount(mediaprobe::FILE_ITEM_NET_STREAM) == 1;
    }));
    ASSERT_TRUE(WaitUntil([&] {
        boxes.Poll();
        return boxes.Seen().filter("Url Invalid").size() == 2;
    })) << boxes.Seen().join('|').toStdString();
    QCoreApplication::processEvents();
    ASSERT_EQ(Rows(), 1);
    EXPECT_TRUE(WaitForState(0, "Failed"));
    EXPECT_EQ(Area()->CellText(0, WidgetDataArea::COL_URL), url);
    EXPECT_EQ(Area()->PlayButton(0)->toolTip(), "Restart");
}

// A file that cannot be published is refused in the dialog with the reason; no task is made.
TEST_F(SendaroWindowTest, FileThatCannotBePublishedIsRefusedInTheDialog)
{
    const QString notMedia = "The file is not a recording that can be published";
    struct Case {
        std::string path;
        int protocolIndex;  // 0 RTSP, 1 HLS
        QString reason;
    };
    const Case cases[] = {
        {testenv::Fixture("missing.rec"), 0, "The file does not exist"},
        // A container the probe does not read.
        {testenv::Fixture("h264.flv"), 0, notMedia},
        // The converter's TOV output with sound: the shared library does not take the file.
        {testenv::Fixture("publish_converted/converted_tov_alaw.mp4"), 0, notMedia},
        // Its players would get noise: the key stays with the player.
        {testenv::Fixture("recording_h264_enc.rec"), 0,
         "The recording is encrypted: the publisher has no key to decrypt it"},
        {testenv::Fixture("h265.ps"), 1, "HLS and RTMP carry H.264 video only"},
        // An ordinary MP4 with H.264 and AAC, chosen among all files.
        {testenv::Fixture("probe/h264_aac.mp4"), 0, "The file's stream format cannot be published"},
    };
    for (const Case& c : cases) {
        // A fresh window: its dialog ignores a press that follows the last one too closely.
        window = std::make_unique<Sendaro>();
        ASSERT_TRUE(window->Init(true, 1, 0));
        window->show();
        BoxAnswerer boxes(true);
        PublishFileThroughDialog(c.path, c.protocolIndex);
        EXPECT_TRUE(boxes.SawOnly(c.reason))
            << c.path << ": " << boxes.Seen().join('|').toStdString();
        // The box's answer leaves the dialog open for another file; the user cancels it.
        EXPECT_EQ(boxes.RejectedDialogs(), 1) << c.path;
        EXPECT_EQ(Rows(), 0) << c.path;
    }
}

// The suite's own fisheye recording, watermark and recorder times in its pictures, is published
// through the dialog and plays at its row's URL.
TEST_F(SendaroWindowTest, FisheyeRecordingIsPublished)
{
    BoxAnswerer boxes(true);
    PublishFileThroughDialog(testenv::Fixture("recording_h264_ext.rec"));
    ASSERT_EQ(Rows(), 1) << boxes.Seen().join('|').toStdString();
    ASSERT_TRUE(WaitForState(0, "Successed"));
    EXPECT_TRUE(boxes.Seen().isEmpty()) << boxes.Seen().join('|').toStdString();
    const std::string url = OnLoopback(Area()->CellText(0, WidgetDataArea::COL_URL));
    std::vector<std::string> pulled;
    ASSERT_TRUE(WaitUntil(
        [&] {
            pulled = enginetest::DecodedFrames("-rtsp_transport tcp", url, 10);
            return !pulled.empty();
        },
        std::chrono::seconds(120)));
    EXPECT_EQ(pulled.size(), 10U);
}

// A camera's transport stream with AAC and none of the recorders' descriptors: its sound is
// published with its pictures, at the sound's own rate and channels.
TEST_F(SendaroWindowTest, TransportStreamWithAacPublishesItsSound)
{
    PublishFileThroughDialog(testenv::Fixture("probe/h264_aac.ts"));
    ASSERT_EQ(Rows(), 1);
    ASSERT_TRUE(WaitForState(0, "Successed"));
    const std::string url = OnLoopback(Area()->CellText(0, WidgetDataArea::COL_URL));
    std::string streams;
    ASSERT_TRUE(WaitUntil(
        [&] {
            streams = testnet::RunCommand(
                "timeout 60 ffprobe -v error -rtsp_transport tcp -show_entries "
                "stream=codec_name,codec_type,sample_rate,channels -of csv=p=0 '" +
                url + "' 2>/dev/null");
            return streams.find("video") != std::string::npos;
        },
        std::chrono::seconds(120)));
    EXPECT_NE(streams.find("aac,audio,44100,1"), std::string::npos) << streams;
}

// The picker of the local-file dialog offers first the files that can be published, and a
// recording chosen through it is published.
TEST_F(SendaroWindowTest, FilePickerOffersWhatCanBePublished)
{
    const QString recording = QString::fromStdString(testenv::Fixture("publish_h264.rec"));
    QStringList filters;
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&] {
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            auto* files = qobject_cast<QFileDialog*>(shown);
            if (files == nullptr || !files->isVisible())
                continue;
            filters = files->nameFilters();
            files->selectFile(recording);
            static_cast<QDialog*>(files)->accept();
        }
    });
    picker.start(20);
    CLocalFileDlg* dialog = window->LocalFileDlg();
    QTimer::singleShot(0, dialog, [dialog] {
        QTest::mousePress(dialog->AddFileButton(), Qt::LeftButton);
        QTest::mousePress(dialog->PublishButton(), Qt::LeftButton);
    });
    window->OnShowDlg(mediaprobe::FILE_ITEM_LOCAL_FILE);
    ASSERT_FALSE(filters.isEmpty());
    const QString offered = filters.front();
    for (const char* pattern : {"*.rec", "*.ps", "*.ts", "*.rtp"})
        EXPECT_TRUE(offered.contains(pattern)) << offered.toStdString();
    // MP4 is read, yet no protocol takes its stream format.
    for (const char* pattern : {"*.avi", "*.mp4"})
        EXPECT_FALSE(offered.contains(pattern)) << offered.toStdString();
    ASSERT_EQ(Rows(), 1);
    EXPECT_TRUE(WaitForState(0, "Successed"));
}

// A source that takes the connection and never answers: the row fails, saying so.
TEST_F(SendaroWindowTest, SourceThatNeverAnswersSaysItDidNotAnswer)
{
    CNetStream::SetOpenTimeout(1000);
    enginetest::SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    AddStreamFromMenu(silent.Url("rtsp", "cam"));
    ASSERT_EQ(Rows(), 1);
    BoxAnswerer boxes(true);
    EXPECT_TRUE(WaitForBox(boxes, "The source did not answer"))
        << boxes.Seen().join('|').toStdString();
    EXPECT_FALSE(boxes.Seen().join('|').contains("Url Invalid"));
    EXPECT_TRUE(WaitForState(0, "Failed"));
}

// In Chinese, the texts a task shows are translated: the starting row, the restart it offers once
// failed, and the reasons it fails with.
TEST_F(SendaroWindowTest, ChineseTableTranslatesTheTaskTexts)
{
    window = std::make_unique<Sendaro>();
    ASSERT_TRUE(window->Init(true, 0, 0));
    window->show();
    const auto chinese = [](const QString& text) {
        return std::any_of(text.begin(), text.end(),
                           [](QChar c) { return c.script() == QChar::Script_Han; });
    };
    Area()->OnAddItem(mediaprobe::FILE_ITEM_NET_STREAM, 1000, "cam", mediaprobe::RVH_PUBLISH_RTSP,
                      "cam");
    EXPECT_TRUE(chinese(Area()->CellText(0, WidgetDataArea::COL_STATE)));
    Area()->OnUpdateTable(STTASKINFO{mediaprobe::PUBLISH_FAIL, 1000, false});
    EXPECT_TRUE(chinese(Area()->PlayButton(0)->toolTip()));
    for (const int code :
         {2, kDetSourceEnded, kDetSourceLost, kDetSourceSilent, kDetLoginRefused, kDetNotAStream,
          kDetNoAnswer, kDetCertificateRefused, kDetCaptureLost, kDetCaptureNotEncoded,
          kDetNoTransform, kDetEncrypted, kDetFileMissing}) {
        BoxAnswerer boxes(true);
        window->OnDetRet(code);
        boxes.Poll();
        ASSERT_EQ(boxes.Seen().size(), 1) << code;
        EXPECT_TRUE(chinese(boxes.Seen().front().section('\n', 1))) << code;
    }
}

TEST_F(SendaroWindowTest, RowOfATaskThatNeverStartedCanBeRemoved)
{
    // An unknown publish type: the thread cannot start; an unknown kind: there is no thread.
    window->OnPublic(0, 5, "bad type", "/x.rec", "badtype");
    window->OnPublic(7, 2, "bad kind", "/x.rec", "badkind");
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Area()->CellText(0, WidgetDataArea::COL_STATE), "Failed");
    EXPECT_EQ(window->Tasks().TaskCount(0), 0);
    const int first = Area()->PlayButton(0)->GetTaskId();
    const int second = Area()->PlayButton(1)->GetTaskId();
    EXPECT_EQ(second, first + 1);
    window->OnStopTask(second, true);
    EXPECT_EQ(Rows(), 1);
    window->OnStopTask(first, true);
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(window->CtrlArea()->ClearButton()->isEnabled());
    // Ids are never given again.
    window->OnPublic(7, 2, "next", "/x.rec", "next");
    EXPECT_EQ(Area()->PlayButton(0)->GetTaskId(), second + 1);
}

TEST_F(SendaroWindowTest, OneDesktopTaskAtATime)
{
    window->OnPublic(mediaprobe::FILE_ITEM_DESKTOP, 2, "desk", "Desktop", "desktopname");
    ASSERT_EQ(window->Tasks().TaskCount(mediaprobe::FILE_ITEM_DESKTOP), 1);
    {
        BoxAnswerer boxes(true);
        window->OnShowDlg(mediaprobe::FILE_ITEM_DESKTOP);
        boxes.Poll();
        ASSERT_EQ(boxes.Seen().size(), 1);
        EXPECT_EQ(boxes.Seen().front(), "Not Support\n");
        EXPECT_EQ(boxes.RejectedDialogs(), 0);
        boxes.Clear();
        window->On_ScreenResized(0);
        boxes.Poll();
        EXPECT_TRUE(boxes.SawOnly("The screen resolution is changed"));
    }
    window->OnStopTask(Area()->PlayButton(0)->GetTaskId(), true);
    EXPECT_EQ(Rows(), 0);
    ASSERT_TRUE(
        WaitUntil([&] { return window->Tasks().TaskCount(mediaprobe::FILE_ITEM_DESKTOP) == 0; }));
    // The desktop task may still report how its start went (offscreen there is no desktop to
    // capture); only the boxes of a running desktop task must be gone.
    BoxAnswerer boxes(true);
    window->On_ScreenResized(0);
    window->OnShowDlg(mediaprobe::FILE_ITEM_DESKTOP);
    boxes.Poll();
    const QString seen = boxes.Seen().join('|');
    EXPECT_FALSE(seen.contains("The screen resolution is changed")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("Not Support")) << seen.toStdString();
    EXPECT_EQ(boxes.RejectedDialogs(), 1);
}

// The display a desktop task captures goes away: the row fails with the reason, and a player
// of the desktop's stream is ended instead of waiting for pictures.
TEST_F(SendaroWindowTest, DesktopWhoseDisplayGoesAwayFailsWithTheReasonAndEndsItsPlayers)
{
    enginetest::XvfbDisplay xvfb("640x480");
    ASSERT_FALSE(xvfb.Name().empty());
    const CapturedDisplay captured(xvfb.Name());
    const std::string url = PublishDesktop();
    ASSERT_FALSE(url.empty());

    // A player that would read for a minute.
    auto player = std::async(std::launch::async, [url] {
        return testnet::RunCommand("timeout 60 ffmpeg -v error -rtsp_transport tcp -i '" + url +
                                   "' -f null - 2>&1; echo ended");
    });
    BoxAnswerer boxes(true);
    // The player is up and reading.
    ASSERT_EQ(player.wait_for(std::chrono::seconds(2)), std::future_status::timeout);
    xvfb.Stop();
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForBox(boxes, "The desktop can no longer be captured"))
        << boxes.Seen().join('|').toStdString();
    EXPECT_TRUE(WaitForState(0, "Failed"));
    ASSERT_TRUE(WaitUntil(
        [&] { return player.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // Well before the player's own time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(30));
}

// The captured screen is made smaller and then larger while a player watches: the capture follows
// it, the row keeps publishing without a message, the player's pictures go on through both
// changes and, once larger, the whole new screen is in the picture.
TEST_F(SendaroWindowTest, DesktopWhoseScreenIsResizedKeepsPublishingTheWholeScreen)
{
    enginetest::ResizableDisplay display("1024x768");
    ASSERT_FALSE(display.Name().empty());
    // White only where the larger screen reaches beyond the first size.
    ASSERT_TRUE(display.PaintBeyond(1024, 768));
    const CapturedDisplay captured(display.Name());
    const std::string url = PublishDesktop();
    ASSERT_FALSE(url.empty());
    EXPECT_LT(CornerBrightness(url), 64);

    QTemporaryDir folder;
    const QString frameList = folder.filePath("frames.txt");
    pid_t player = enginetest::StartChild({"ffmpeg", "-v", "error", "-nostdin", "-rtsp_transport",
                                           "tcp", "-i", url, "-map", "0:v:0", "-flush_packets", "1",
                                           "-f", "framecrc", frameList.toStdString()});
    ASSERT_GT(player, 0);
    ASSERT_TRUE(WaitUntil([&] { return PicturesIn(frameList) > 25; }));
    BoxAnswerer boxes(true);
    for (const char* size : {"800x600", "1280x960"}) {
        const int before = PicturesIn(frameList);
        ASSERT_TRUE(display.Resize(size)) << size;
        // Two seconds of pictures more, at 25 a second.
        EXPECT_TRUE(WaitUntil([&] { return PicturesIn(frameList) > before + 50; })) << size;
        EXPECT_EQ(Area()->CellText(0, WidgetDataArea::COL_STATE).toStdString(), "Successed")
            << size;
    }
    EXPECT_TRUE(WaitUntil([&] { return CornerBrightness(url) > 192; }));
    enginetest::EndChild(player);
    boxes.Poll();
    EXPECT_TRUE(boxes.Seen().isEmpty()) << boxes.Seen().join('|').toStdString();
    EXPECT_EQ(Area()->CellText(0, WidgetDataArea::COL_STATE).toStdString(), "Successed");
}

TEST_F(SendaroWindowTest, ClosingEndsEveryTaskAndTheServer)
{
    Publish(mediaprobe::RVH_PUBLISH_RTSP, "rtsp");
    Publish(mediaprobe::RVH_PUBLISH_HLS, "hls");
    Publish(mediaprobe::RVH_PUBLISH_RTMP, "rtmp");
    ASSERT_EQ(Rows(), 3);
    for (int row = 0; row < 3; ++row)
        ASSERT_TRUE(WaitForState(row, "Successed")) << row;
    const int rtspPort = mediaprobe::PortConfig::instance()->GetRtspPort();
    window->close();
    EXPECT_EQ(Rows(), 0);
    // The tasks end in the background; the server goes after the last of them.
    ASSERT_TRUE(WaitUntil(
        [&] { return window->Tasks().TaskCount(mediaprobe::FILE_ITEM_LOCAL_FILE) == 0; }));
    QTcpSocket probe;
    probe.connectToHost("127.0.0.1", static_cast<quint16>(rtspPort));
    EXPECT_FALSE(probe.waitForConnected(5000));
}

}  // namespace
