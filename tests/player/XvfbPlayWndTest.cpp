// On a real X server (an Xvfb this test starts on a display it picks itself): a play window shown
// on screen plays a fixture through the real playback layer; the screen grab of the window shows
// the picture (many colours, neither blank nor black) and is kept in the test's output folder.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSet>
#include <QtTest>

#include "CLanguageParser.h"
#include "CPlayWnd.h"
#include "OpenInfo.h"
#include "TestEnv.h"
#include "VideoSurfaceLabel.h"
#include "XvfbTestMain.h"

namespace {

constexpr int kWaitMs = 10000;

}  // namespace

class XvfbPlayWndTest : public QObject {
    Q_OBJECT

private slots:
    void playedPictureReachesTheScreen();
};

void XvfbPlayWndTest::playedPictureReachesTheScreen()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
    CPlayWnd wnd(0, nullptr);
    wnd.setGeometry(50, 50, 480, 360);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));

    OpenInfo info;
    info.strPath = QString::fromStdString(testenv::Fixture("h264_aac.mp4"));
    QVERIFY(wnd.Open(&info));
    QVERIFY(wnd.Play(false));
    auto* surface = wnd.findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QVERIFY(surface != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!surface->CurrentFrame().isNull(), kWaitMs);
    QTest::qWait(500);
    QVERIFY(wnd.Pause());
    QTest::qWait(300);

    const QRect area(wnd.mapToGlobal(QPoint(0, 0)), wnd.size());
    const QImage grab = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    const QString folder = qEnvironmentVariable("PLAYWND_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    QVERIFY(grab.save(folder + "/playwnd_playing.png"));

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

int main(int argc, char** argv)
{
    return testenv::RunOnXvfb<XvfbPlayWndTest>(argc, argv, "800x600");
}

#include "XvfbPlayWndTest.moc"
