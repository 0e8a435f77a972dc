// On a real X server (an Xvfb this test starts on a display it picks itself): a play window shown
// on screen plays a fixture through the real playback layer; the screen grab of the window shows
// the picture (many colours, neither blank nor black) and is kept in the test's output folder.
// The same for a zoomed window with its overview, and for the dewarped fisheye view beside its
// control panel.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <QHBoxLayout>
#include <QPushButton>

#include "CLanguageParser.h"
#include "CPlayWnd.h"
#include "EagleEyeCtrlBar.h"
#include "OpenInfo.h"
#include "PartZoomWnd.h"
#include "SkinManager.h"
#include "TestEnv.h"
#include "VideoSurfaceLabel.h"
#include "XvfbGrab.h"
#include "XvfbTestMain.h"

namespace {

constexpr int kWaitMs = 10000;

using testenv::DistinctColours;
using testenv::GrabAndKeep;

// Opens a fixture in `wnd` and waits for its first picture on the video surface and for the
// window to have laid itself out for the picture's size.
bool PlayFixture(CPlayWnd& wnd, const char* name)
{
    QSignalSpy sized(&wnd, &CPlayWnd::Sig_WidthHeightChange);
    OpenInfo info;
    info.strPath = QString::fromStdString(testenv::Fixture(name));
    if (!wnd.Open(&info) || !wnd.Play(false))
        return false;
    auto* surface = wnd.findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    const bool shown =
        surface != nullptr &&
        QTest::qWaitFor([surface] { return !surface->CurrentFrame().isNull(); }, kWaitMs) &&
        QTest::qWaitFor([&sized] { return sized.count() > 0; }, kWaitMs);
    QCoreApplication::processEvents();
    return shown;
}

}  // namespace

class XvfbPlayWndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playedPictureReachesTheScreen();
    void zoomedWindowWithItsOverview();
    void fisheyeViewBesideItsPanel();
};

void XvfbPlayWndTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
    QVERIFY(SkinManager::GetInstance()->ChangeSkin(0));
}

void XvfbPlayWndTest::playedPictureReachesTheScreen()
{
    CPlayWnd wnd(0, nullptr);
    wnd.setGeometry(50, 50, 480, 360);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    QVERIFY(PlayFixture(wnd, "h264_aac.mp4"));
    QTest::qWait(500);
    QVERIFY(wnd.Pause());
    QTest::qWait(300);
    const QImage grab = GrabAndKeep(&wnd, "playwnd_playing.png");

    QSet<QRgb> colours;
    long long brightness = 0;
    for (int y = 0; y < grab.height(); y += 2) {
        for (int x = 0; x < grab.width(); x += 2) {
            const QRgb pixel = grab.pixel(x, y);
            colours.insert(pixel);
            brightness += qGray(pixel);
        }
    }
    const long long samples = static_cast<long long>(grab.width() / 2) * (grab.height() / 2);
    QVERIFY2(colours.size() > 100, qPrintable(QString::number(colours.size())));
    QVERIFY2(brightness / samples > 40, qPrintable(QString::number(brightness / samples)));
    QVERIFY(wnd.Close());
}

void XvfbPlayWndTest::zoomedWindowWithItsOverview()
{
    CPlayWnd wnd(0, nullptr);
    wnd.setGeometry(50, 50, 640, 480);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    QVERIFY(PlayFixture(wnd, "h264_aac.mp4"));
    QVERIFY(wnd.SetPartZoom(true));
    QVERIFY(wnd.On_PartZoomScalePlus());
    QVERIFY(wnd.On_PartZoomScalePlus());
    QVERIFY(wnd.On_PartZoomRectMove(-40, -30));
    QVERIFY(wnd.Pause());
    auto* overview = wnd.findChild<PartZoomWnd*>();
    QVERIFY(overview != nullptr);
    auto* overviewSurface = overview->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QTRY_VERIFY_WITH_TIMEOUT(!overviewSurface->CurrentFrame().isNull(), kWaitMs);
    // The saved-file line is drawn at the pane's own size over the zoomed picture.
    QTemporaryDir folder;
    QCOMPARE(wnd.Capture(1, folder.path()), 1);
    QVERIFY(wnd.ShowPartZoomWnd());
    QTest::qWait(300);
    QVERIFY(overview->isVisible());
    const QImage grab = GrabAndKeep(&wnd, "playwnd_zoomed.png");
    QCOMPARE(overview->geometry(), PartZoomWnd::Geometry(wnd.size()));
    // Both the zoomed picture and the overview's whole picture reach the screen.
    QVERIFY(DistinctColours(grab, QRect(0, 0, 300, 200)) > 30);
    QVERIFY(DistinctColours(grab, overview->geometry().adjusted(4, 4, -4, -4)) > 30);
    QVERIFY(wnd.Close());
}

void XvfbPlayWndTest::fisheyeViewBesideItsPanel()
{
    QWidget frame;
    frame.setGeometry(20, 20, 760, 480);
    auto* layout = new QHBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* wnd = new CPlayWnd(0, &frame);
    auto* bar = new EagleEyeCtrlBar(&frame);
    QVERIFY(bar->Init());
    bar->RetranslateUi();
    bar->UpdateSkin();
    layout->addWidget(wnd, 1);
    layout->addWidget(bar);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QObject::connect(bar, &EagleEyeCtrlBar::SigPTZBtn, wnd, &CPlayWnd::PTZControl);
    QVERIFY(PlayFixture(*wnd, "recording_h264_ext.rec"));
    // The main window's "PTZ Mode", then the panel's buttons turn the dewarped view.
    wnd->ChangeViewMode(1);
    QVERIFY(wnd->IsFisheyePTZ());
    for (const char* name : {"PTZm_pBtnRight", "PTZm_pBtnDown"}) {
        auto* button = bar->findChild<QPushButton*>(name);
        emit button->pressed();
        emit button->released();
    }
    QTest::qWait(500);
    QVERIFY(wnd->Pause());
    QTest::qWait(300);
    const QImage grab = GrabAndKeep(&frame, "playwnd_fisheye.png");
    QVERIFY(DistinctColours(grab, QRect(QPoint(0, 0), wnd->size()).adjusted(0, 60, 0, -60)) > 30);
    QVERIFY(bar->isVisible());
    QVERIFY(wnd->Close());
}

int main(int argc, char** argv)
{
    return testenv::RunOnXvfb<XvfbPlayWndTest>(argc, argv, "800x600");
}

#include "XvfbPlayWndTest.moc"
