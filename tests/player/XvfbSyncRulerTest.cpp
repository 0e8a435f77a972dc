// The windowed synchronized-play panel on a real X server with two overlapping recordings: the
// screen grab must show the ruler picture, both bars where their recorder times put them, the
// selected window's bar in its own colour, and the red line over the play position.
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

#include "CLanguageParser.h"
#include "FakeSyncPlayHost.h"
#include "SkinManager.h"
#include "SyncPlayProgressDlg.h"
#include "XvfbTestMain.h"

namespace {

constexpr int kWaitMs = 10000;

QImage Grab(QWidget* widget)
{
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

}  // namespace

class XvfbSyncRulerTest : public QObject {
    Q_OBJECT

private slots:
    void twoOverlappingFiles();
};

void XvfbSyncRulerTest::twoOverlappingFiles()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
    FakeSyncPlayHost host;
    host.nSelWnd = 1;
    SyncPlayProgressDlg panel;
    QVERIFY(panel.SetMainWnd(&host));
    QVERIFY(panel.Init());
    panel.setGeometry(20, 40, 900, 147);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel, kWaitMs));
    const std::vector<SyncRulerFile> files = {DayFile(0, "/rec/gate.mp4", 6, 14),
                                              DayFile(1, "/rec/yard.mp4", 10, 20)};
    const FILE_INFO_SYNC first{files[0].stBeginTime, files[0].stEndTime};
    const FILE_INFO_SYNC second{files[1].stBeginTime, files[1].stEndTime};
    QVERIFY(panel.SetSyncInfo(&files, &first, &second));
    const KNTR4_SYSTEM_TIME now = RecorderTime(2024, 3, 5, 12, 0, 0);
    QVERIFY(panel.SetCurPlayTime(&now));

    SkinManager* skin = SkinManager::GetInstance();
    const QColor bar = skin->GetResColor(18, 5);
    const QColor selected = skin->GetResColor(18, 6);
    auto* bars = panel.findChild<QScrollArea*>("m_pScrollAreaTimes");
    const QPoint origin = bars->viewport()->mapTo(&panel, QPoint(0, 0));
    const int width = panel.Ruler().RulerWidth();
    // Inside each bar, at a time only that file covers and at one both cover.
    const auto column = [width](int hour) {
        return static_cast<int>(width * hour * 3600 / 86399.0) + 2;
    };
    auto* ruler = panel.findChild<QWidget*>("m_pWndTimeRuler");
    const QPoint rulerOrigin = ruler->mapTo(&panel, QPoint(0, 0));
    QLabel* line = panel.findChild<QLabel*>("m_pLabelPlayPosRedLine");
    const auto isRed = [](const QColor& c) { return c.red() > 200 && c.green() < 80; };
    const auto tickColours = [&rulerOrigin](const QImage& image) {
        QSet<QRgb> colours;
        for (int x = 0; x < 400; ++x)
            colours.insert(image.pixel(rulerOrigin + QPoint(x, 26)));
        return colours.size();
    };
    // The server shows the panel a little after Qt has painted it: wait for the whole picture.
    const auto complete = [&](const QImage& image) {
        return image.pixelColor(origin + QPoint(column(11), 33 + 16)) == selected &&
               image.pixelColor(origin + QPoint(column(8), 16)) == bar &&
               isRed(image.pixelColor(line->pos() + QPoint(6, 100))) && tickColours(image) >= 2;
    };
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(complete(shot = Grab(&panel)), kWaitMs);
    const QString folder = qEnvironmentVariable("SYNCRULER_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + "/sync_ruler_two_files.png"));
    // Each bar where its recorder times put it, the selected window's in its own colour.
    QCOMPARE(shot.pixelColor(origin + QPoint(column(11), 16)), bar);
    QCOMPARE(shot.pixelColor(origin + QPoint(column(18), 33 + 16)), selected);
    QVERIFY(shot.pixelColor(origin + QPoint(column(18), 16)) != bar);
    QVERIFY(shot.pixelColor(origin + QPoint(column(4), 33 + 16)) != selected);
}

int main(int argc, char** argv)
{
    return testenv::RunOnXvfb<XvfbSyncRulerTest>(argc, argv, "1024x400");
}

#include "XvfbSyncRulerTest.moc"
