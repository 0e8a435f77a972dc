// On a real X server (an Xvfb this test starts itself): the search bar above a play list of
// several generated media, examined by the list's worker; the screen grab shows each file's
// thumbnail picture and is kept in the test's output folder.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSet>
#include <QVBoxLayout>
#include <QtTest>

#include "CLanguageParser.h"
#include "CPlaylist.h"
#include "CPlaylistItem.h"
#include "PlayListSearchBar.h"
#include "SkinManager.h"
#include "TestEnv.h"
#include "XvfbTestMain.h"

namespace {

constexpr int kWaitMs = 180000;

int DistinctColours(const QImage& image, const QRect& area)
{
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

}  // namespace

class XvfbPlaylistTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listWithThumbnails();
};

void XvfbPlaylistTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
    QVERIFY(SkinManager::GetInstance()->ChangeSkin(0));
}

void XvfbPlaylistTest::listWithThumbnails()
{
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new PlayListSearchBar(&panel);
    QVERIFY(bar->Init());
    auto* list = new CPlaylist(&panel);
    list->ThumbThread().SetFrameWaitLimit(30000);
    layout->addWidget(bar);
    layout->addWidget(list);
    panel.setGeometry(20, 20, 250, 640);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    const char* pictures[] = {"h264_aac.mp4", "h265.ps", "mjpeg.avi", "recording_h264_ext.rec"};
    for (const char* name : pictures) {
        OpenInfo info;
        info.strPath = QString::fromStdString(testenv::Fixture(name));
        QVERIFY(list->AddFile(&info));
    }
    OpenInfo encrypted;
    encrypted.strPath = QString::fromStdString(testenv::Fixture("recording_h264_enc.rec"));
    QVERIFY(list->AddFile(&encrypted));
    OpenInfo missing;
    missing.strPath = "/no/such/folder/lost.mp4";
    QVERIFY(list->AddFile(&missing));
    OpenInfo stream;
    stream.nMediaType = 2;
    stream.strPath = "rtsp://admin:secret@127.0.0.1:8554/camera1";
    QVERIFY(list->AddNetStream(&stream));

    auto examined = [list] {
        for (int row = 0; row < list->count(); ++row) {
            Item_FileInfo info;
            list->RowWidget(list->item(row))->GetFileInfo(&info);
            if (info.nMediaType != 2 && !info.bEncryptChecked)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(examined(), kWaitMs);
    QMap<QString, PlayProgressInfo> progress;
    progress[list->RowWidget(list->item(0))->GetFilePath()] = PlayProgressInfo{1, 4, false};
    list->UpdatePlayProgress(progress);
    list->item(1)->setSelected(true);
    QCoreApplication::processEvents();

    const QRect area(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    const QImage grab = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    const QString folder = qEnvironmentVariable("PLAYLIST_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    QVERIFY(grab.save(folder + "/playlist_thumbnails.png"));

    // Each examined picture file shows its thumbnail: a picture of many colours in its clip.
    for (int row = 0; row < 4; ++row) {
        auto* clip = list->RowWidget(list->item(row))->findChild<QWidget*>("m_pLabFirstFrameClip");
        const QRect clipArea(clip->mapTo(&panel, QPoint(4, 4)), clip->size() - QSize(8, 8));
        const int colours = DistinctColours(grab, clipArea);
        QVERIFY2(colours > 100, qPrintable(QString("row %1: %2").arg(row).arg(colours)));
    }
}

int main(int argc, char** argv)
{
    return testenv::RunOnXvfb<XvfbPlaylistTest>(argc, argv, "800x700");
}

#include "XvfbPlaylistTest.moc"
