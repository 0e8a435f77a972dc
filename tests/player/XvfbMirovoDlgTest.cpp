// On a real X server, the whole player over the real playback layer: full screen with the bars that
// slide in at the screen's edges, and the panorama window playing the fisheye recording in its
// dewarped view. The screen grabs are kept in the test's output folder.
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayWnd.h"
#include "ProgramFolder.h"
#include "TestEnv.h"
#include "Velund.h"
#include "VideoSurfaceLabel.h"
#include "XvfbGrab.h"
#include "XvfbTestMain.h"

namespace {

// Drives CMirovoDlg as a user would, with real cursor moves, a key press and a modal window, and
// judges the result by widget geometry and by the colours on the screen. Both tests add a file to
// the playlist and wait until the first play window has shown pictures before going on. The
// program folder is a temporary one set up in initTestCase, which has to run before a main window
// is created.
constexpr int kWaitMs = 30000;

// Gives false while the surface doesn't exist yet, so it can be polled from the moment a window
// opens.
bool PictureShown(QWidget* wnd)
{
    auto* surface = wnd->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    return surface != nullptr && surface->GetFrameCounts().shown > 10;
}

// Window id 0 stands for the whole screen, so bars and windows lying over the play area are in the
// grab too.
QImage GrabScreen(const QString& name)
{
    QImage grab = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString folder = qEnvironmentVariable("PLAYWND_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    grab.save(folder + "/" + name);
    return grab;
}

}  // namespace

class XvfbMirovoDlgTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static QString Fixture(const char* name)
    {
        return QString::fromStdString(testenv::Fixture(name));
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        // Moves Qt's standard writable locations to test folders, away from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        const QString bin = QCoreApplication::applicationDirPath();
        for (const char* name : {"skins", "languages", "GlobalLanguageConfig.xml"})
            QVERIFY(QFile::link(bin + "/" + name, m_dir.filePath(name)));
        // Set once the links exist, so the skins and languages are found through the temporary
        // folder.
        pendula::SetProgramFolder(m_dir.path());
    }

    void cleanupTestCase() { pendula::SetProgramFolder(QString()); }

    void FullScreenWithSlidingBars()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.setGeometry(40, 40, 960, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // No play call follows: adding the file has to start it.
        QVERIFY(main.AddFilesToPlaylist({Fixture("h264.ts")}));
        CDlgShow* area = main.PlayArea();
        QTRY_VERIFY_WITH_TIMEOUT(PictureShown(area->GetPlayWnd(0)), kWaitMs);
        QVERIFY(main.On_FullScreen());
        QVERIFY(QTest::qWaitForWindowExposed(area));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTRY_COMPARE_WITH_TIMEOUT(area->geometry(), screen, kWaitMs);
        area->GetPlayWnd(0)->Pause();

        // The cursor at the top edge brings the status bar in, at the bottom the control bar.
        auto* status = main.findChild<QWidget*>("m_pStatusBarContainer");
        auto* controls = main.findChild<QWidget*>("m_pCtrlBarContainer");
        // This one cursor position has to bring in both bars; the cursor isn't moved again before
        // the control bar is awaited.
        QCursor::setPos(screen.center().x(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(status->isVisible() && status->geometry().top() == 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            controls->isVisible() && controls->geometry().bottom() == screen.bottom(), kWaitMs);
        const QImage grab = GrabScreen("mirovo_fullscreen.png");
        QVERIFY(!grab.isNull());
        // The picture fills the middle of the screen; the bars lie over its edges.
        const QRect middle = screen.adjusted(screen.width() / 4, screen.height() / 4,
                                             -screen.width() / 4, -screen.height() / 4);
        // The middle half each way, 640 x 400 on a 1280 x 800 screen; a flat background would give
        // far fewer than 30 colours.
        QVERIFY(testenv::DistinctColours(grab, middle) > 30);

        // Leaving the bars, after the cursor was on one, slides them out again after a while.
        QVERIFY(main.On_FullScreenMouseDetectTimer());
        QCursor::setPos(screen.center());
        // A negative bottom means the whole bar has left the screen, not just begun to slide.
        QTRY_VERIFY_WITH_TIMEOUT(status->geometry().bottom() < 0, kWaitMs);
        QTest::keyClick(area, Qt::Key_Escape);
        QVERIFY(!main.IsFullScreen());
        QVERIFY(!area->isWindow());
        QTRY_VERIFY_WITH_TIMEOUT(status->isVisible() && !status->isWindow(), kWaitMs);
    }

    void PanoramaWindowShowsTheDewarpedView()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.setGeometry(40, 40, 960, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(main.AddFilesToPlaylist({Fixture("recording_h264_ext.rec")}));
        CDlgShow* area = main.PlayArea();
        QTRY_VERIFY_WITH_TIMEOUT(PictureShown(area->GetPlayWnd(0)), kWaitMs);

        QImage grab;
        // Stays -1 if the timer's handler never gets as far as the panorama window's picture.
        int gridState = -1;
        QTimer watch;
        // Once this expires the handler goes on without a picture and closes the window, so the
        // test fails in its checks instead of hanging in the modal loop.
        QDeadlineTimer deadline(kWaitMs);
        connect(&watch, &QTimer::timeout, [&] {
            auto* velund = qobject_cast<Velund*>(QApplication::activeModalWidget());
            if (velund == nullptr)
                return;
            if (!deadline.hasExpired() && !PictureShown(velund->PlayWnd()))
                return;
            // Stopped first, because qWait below runs the event loop and a further timeout would
            // enter this handler again.
            watch.stop();
            velund->PlayWnd()->Pause();
            // Read while the panorama window is still open; closing it changes the grid's state
            // from 2 back to 1.
            gridState = area->GetWndPlayState(0);
            QTest::qWait(200);
            grab = testenv::GrabAndKeep(velund, "mirovo_panorama.png");
            velund->close();
        });
        // Started beforehand, as the next call returns only after the handler has closed the modal
        // window.
        watch.start(50);
        QVERIFY(main.On_ShowPanoDlg(false));
        QCOMPARE(gridState, 2);
        QVERIFY(!grab.isNull());
        QVERIFY(testenv::DistinctColours(grab, grab.rect().adjusted(40, 40, -40, -80)) > 30);
        QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(0), 1, kWaitMs);
    }
};

int main(int argc, char** argv)
{
    // The screen must hold the main window, which reaches to 1000 x 640 when placed at 40, 40.
    return testenv::RunOnXvfb<XvfbMirovoDlgTest>(argc, argv, "1280x800");
}

#include "XvfbMirovoDlgTest.moc"
