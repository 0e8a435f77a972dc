// On a real X server: a 4-window play area plays four fixtures through the real playback layer. The
// screen grab of the area is kept in the test's output folder; each window shows a picture, and
// the selected window's frame has the skin's selection colour while the others have the plain one.
#include <QApplication>
#include <QtTest>

#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "CPlayWnd.h"
#include "OpenInfo.h"
#include "SkinManager.h"
#include "StartPageWnd.h"
#include "TestEnv.h"
#include "VideoSurfaceLabel.h"
#include "XvfbGrab.h"
#include "XvfbTestMain.h"

namespace {

constexpr int kWaitMs = 20000;

const char* const kFixtures[] = {"h264_aac.mp4", "h264.ts", "mjpeg.avi", "h265.ps"};

// A play area filling `main`, shown at `geometry`.
CDlgShow* ShowArea(CMirovoDlg& main, const QRect& geometry)
{
    auto* area = new CDlgShow(&main);
    area->SetMainWnd(&main);
    main.setGeometry(geometry);
    area->setGeometry(main.rect());
    main.show();
    return area;
}

// The bounds of the bright pixels inside `area` of a grab.
QRect BrightPart(const QImage& grab, const QRect& area)
{
    QRect bright;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(grab.pixel(x, y)) > 128)
                bright |= QRect(x, y, 1, 1);
    return bright;
}

}  // namespace

class XvfbPlayAreaTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fourWindowsPlayOnScreen();
    void fisheyeDiscShowsRoundInBothViews();
};

void XvfbPlayAreaTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
    QVERIFY(SkinManager::GetInstance()->ChangeSkin(0));
}

void XvfbPlayAreaTest::fourWindowsPlayOnScreen()
{
    CMirovoDlg main;
    CDlgShow* area = ShowArea(main, QRect(20, 20, 800, 600));
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(area->SetPlayWndNum(4));
    for (int i = 0; i < 4; ++i) {
        OpenInfo info;
        info.strPath = QString::fromStdString(testenv::Fixture(kFixtures[i]));
        QVERIFY2(area->OpenInWnd(i, &info), kFixtures[i]);
    }
    QVERIFY(area->UpdateStartPageWnd());
    QVERIFY(area->On_ChangeSelWnd(1));
    for (int i = 0; i < 4; ++i) {
        auto* surface = area->GetPlayWnd(i)->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
        QVERIFY(surface != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(surface->GetFrameCounts().shown > 10, kWaitMs);
    }
    for (int i = 0; i < 4; ++i)
        area->GetPlayWnd(i)->Pause();
    // The paused pictures and the frames reach the screen.
    QTRY_VERIFY_WITH_TIMEOUT(
        QColor(testenv::GrabAndKeep(area, "playarea_4.png")
                   .pixel(area->GetPlayWnd(1)->geometry().left() - 1,
                          area->GetPlayWnd(1)->geometry().center().y())) == QColor("#30b4f0"),
        kWaitMs);
    const QImage grab = testenv::GrabAndKeep(area, "playarea_4.png");
    QVERIFY(!grab.isNull());
    for (int i = 0; i < 4; ++i) {
        const QRect g = area->GetPlayWnd(i)->geometry();
        QVERIFY2(testenv::DistinctColours(grab, g.adjusted(8, 8, -8, -8)) > 30, kFixtures[i]);
    }
    const QRect plain = area->GetPlayWnd(2)->geometry();
    QCOMPARE(QColor(grab.pixel(plain.left() - 1, plain.center().y())), QColor("#21404c"));
    QVERIFY(!area->GetStartPageWnd()->isVisible());
}

// A fisheye recording of a disc in the middle of the lens circle: on screen the disc is round in
// the raw view and in the dewarped view, which shows it larger (seen through a narrower field).
void XvfbPlayAreaTest::fisheyeDiscShowsRoundInBothViews()
{
    CMirovoDlg main;
    CDlgShow* area = ShowArea(main, QRect(20, 20, 700, 420));
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(area->GetPlayWndNum(), 1);
    OpenInfo info;
    info.strPath = QString::fromStdString(testenv::Fixture("recording_disc_ext.rec"));
    QVERIFY(area->OpenInWnd(0, &info));
    CPlayWnd* wnd = area->GetPlayWnd(0);
    QTRY_VERIFY_WITH_TIMEOUT(!wnd->IsOpening(), kWaitMs);
    QVERIFY(area->UpdateStartPageWnd());
    QVERIFY(wnd->IsFisheyeFile());
    auto* surface = wnd->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QTRY_VERIFY_WITH_TIMEOUT(surface->GetFrameCounts().shown > 5, kWaitMs);
    const struct {
        int mode;
        double share;  // the disc's height against the surface's
    } views[] = {{0, 0.25}, {1, 0.54}, {0, 0.25}};
    for (const auto& view : views) {
        area->ChangeViewMode(view.mode);
        const QString name = QString("fisheye_disc_view%1.png").arg(view.mode);
        QRect disc;
        int height = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QRect shown(surface->mapTo(area, QPoint(0, 0)), surface->size());
                height = shown.height();
                disc = BrightPart(testenv::GrabAndKeep(area, name), shown);
                return std::abs(disc.height() - view.share * height) < 0.06 * height;
            }(),
            kWaitMs);
        QVERIFY2(std::abs(disc.width() - disc.height()) <= 4,
                 qPrintable(QString("view %1: disc %2 x %3")
                                .arg(view.mode)
                                .arg(disc.width())
                                .arg(disc.height())));
    }
}

int main(int argc, char** argv)
{
    return testenv::RunOnXvfb<XvfbPlayAreaTest>(argc, argv, "1024x768");
}

#include "XvfbPlayAreaTest.moc"
