// On a real X server (an Xvfb this test starts itself): every dialog and popup of the player shown
// over a skinned backdrop window, each screen grab kept in the test's output folder for a look and
// checked to hold a drawn dialog (its frame, texts and controls: many colours, not one flat fill).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QSet>
#include <QtTest>

#include "AboutDlg.h"
#include "AutoExpandWnd.h"
#include "CFileInfoDlg.h"
#include "CGetDecryptKeyDlg.h"
#include "CLanguageParser.h"
#include "CLocateDlg.h"
#include "CPlayWndLayoutMenu.h"
#include "CPlayerSetDlg.h"
#include "CToolsMenu.h"
#include "CWatermarkDlg.h"
#include "ColorAdjustDlg.h"
#include "InputURLDlg.h"
#include "LocateGlobalTimeDlg.h"
#include "SkinManager.h"
#include "TestEnv.h"
#include "WatermarkInfo.h"
#include "XvfbTestMain.h"

namespace {

constexpr int kWaitMs = 10000;

int DistinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

}  // namespace

class XvfbDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void decryptKeys();
    void openUrl();
    void locateByNumber();
    void locateByTime();
    void colour();
    void about();
    void fileInformation();
    void watermark();
    void settingsPages_data();
    void settingsPages();
    void dropHint();
    void popups();

private:
    // Shows `window` centred over the backdrop, grabs the backdrop's screen area and keeps it as
    // `name`; fails the test when the dialog's area is a flat fill.
    void Shoot(QWidget* window, const QString& name);

    QWidget* m_pBackdrop = nullptr;
};

void XvfbDialogsTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
    QVERIFY(SkinManager::GetInstance()->ChangeSkin(0));
    // A plain window in the main window's skin, standing in for it behind the dialogs.
    m_pBackdrop = new QWidget();
    m_pBackdrop->setObjectName("CMirovoDlg");
    m_pBackdrop->setStyleSheet(
        SkinManager::ReadQssFile(SkinManager::GetInstance()->GetQssResPath(0)) +
        "#CMirovoDlg{background-color: rgb(0, 28, 39);}");
    m_pBackdrop->setAttribute(Qt::WA_StyledBackground);
    m_pBackdrop->setGeometry(20, 20, 900, 640);
    m_pBackdrop->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pBackdrop));
}

void XvfbDialogsTest::cleanupTestCase()
{
    delete m_pBackdrop;
}

void XvfbDialogsTest::Shoot(QWidget* window, const QString& name)
{
    window->move(m_pBackdrop->geometry().center() - window->rect().center());
    window->show();
    window->raise();
    QVERIFY(QTest::qWaitForWindowExposed(window, kWaitMs));
    // Let the window manager-less server settle the stacking and the first paint.
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && !window->visibleRegion().isEmpty(), kWaitMs);
    QApplication::processEvents();
    const QRect area = m_pBackdrop->geometry();
    const QImage grab = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    const QString folder = qEnvironmentVariable("DIALOGS_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    QVERIFY(grab.save(folder + "/" + name + ".png"));
    const QRect dialogArea(window->mapToGlobal(QPoint(0, 0)) - area.topLeft(), window->size());
    const int colours = DistinctColours(grab.copy(dialogArea));
    QVERIFY2(colours > 8, qPrintable(name + ": " + QString::number(colours) + " colours"));
    window->hide();
}

void XvfbDialogsTest::decryptKeys()
{
    CGetDecryptKeyDlg dlg(m_pBackdrop);
    dlg.Init();
    dlg.SetFileKeyMap(
        {{"/rec/lobby_0800.rec", ""}, {"/rec/garage_0815.rec", ""}, {"/rec/gate_0830.rec", ""}});
    dlg.resize(CGetDecryptKeyDlg::kDialogWidth, CGetDecryptKeyDlg::DialogHeight(3));
    Shoot(&dlg, "decrypt_keys");
}

void XvfbDialogsTest::openUrl()
{
    std::vector<QString> history{"rtsp://viewer:secret@10.0.0.7:554/Stream/Channels/101",
                                 "http://10.0.0.9/live/index.m3u8"};
    InputURLDlg dlg(m_pBackdrop);
    dlg.Init();
    dlg.SetURLHistory(&history);
    Shoot(&dlg, "open_url");
}

void XvfbDialogsTest::locateByNumber()
{
    CLocateDlg dlg(m_pBackdrop);
    dlg.Init();
    dlg.resize(400, 130);
    dlg.SetLocateMode(0, 3600);
    Shoot(&dlg, "locate_time_stamp");
}

void XvfbDialogsTest::locateByTime()
{
    LocateGlobalTimeDlg dlg(m_pBackdrop);
    dlg.Init();
    dlg.resize(440, 160);
    const KNTR4_SYSTEM_TIME begin{2018, 7, 2, 8, 5, 0, 0};
    const KNTR4_SYSTEM_TIME end{2018, 7, 2, 9, 30, 0, 0};
    dlg.SetTimeRange(&begin, &end);
    Shoot(&dlg, "locate_global_time");
}

void XvfbDialogsTest::colour()
{
    ColorAdjustDlg dlg(m_pBackdrop);
    dlg.Init();
    dlg.resize(410, 260);
    dlg.SetColorValue(80, 64, 40, 100);
    Shoot(&dlg, "colour");
}

void XvfbDialogsTest::about()
{
    AboutDlg dlg(m_pBackdrop);
    dlg.Init();
    dlg.resize(350, 200);
    Shoot(&dlg, "about");
}

void XvfbDialogsTest::fileInformation()
{
    CFileInfoDlg dlg(m_pBackdrop);
    dlg.Init();
    dlg.resize(400, 320);
    PictureInfo picture{QString::fromStdString(testenv::Fixture("recording_h264_ext.rec")), 25, 320,
                        240};
    QPixmap thumb(70, 54);
    thumb.fill(QColor(40, 90, 120));
    QVERIFY(dlg.ShowFileInfo(&picture, 3725, &thumb));
    Shoot(&dlg, "file_information");
}

void XvfbDialogsTest::watermark()
{
    CWatermarkDlg dlg(m_pBackdrop);
    dlg.Init();
    dlg.resize(320, 260);
    WatermarkInfo info{};
    info.dwPackedTime = (24u << 26) | (5u << 22) | (6u << 17) | (7u << 12) | (8u << 6) | 9u;
    info.dwDeviceSN = 123456;
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::copy(mac, mac + 6, info.byMac);
    info.byChannel = 2;
    info.byDeviceType = 3;
    info.byDeviceInfo = 4;
    info.bySNPrefixMarker = 'X';
    info.bySNPrefix[0] = 'A';
    info.bySNPrefix[1] = 'B';
    dlg.ShowWatermarkInfo(&info);
    Shoot(&dlg, "watermark");
}

void XvfbDialogsTest::settingsPages_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("settings_general") << int(CPlayerSetDlg::PAGE_GENERAL);
    QTest::newRow("settings_capture") << int(CPlayerSetDlg::PAGE_CAPTURE);
    QTest::newRow("settings_hotkeys") << int(CPlayerSetDlg::PAGE_HOTKEYS);
}

void XvfbDialogsTest::settingsPages()
{
    QFETCH(int, page);
    CPlayerSetDlg dlg(m_pBackdrop);
    dlg.Init();
    dlg.resize(560, 470);
    PlayerSetInfo info;
    info.bExitSavePlaylistFiles = true;
    dlg.SetPlayerSetInfo(&info);
    dlg.ShowPage(page);
    Shoot(&dlg, QTest::currentDataTag());
}

void XvfbDialogsTest::dropHint()
{
    AutoExpandWnd hint(m_pBackdrop);
    hint.Init();
    hint.SetExpandMode(9, false);
    Shoot(&hint, "drop_hint");
}

void XvfbDialogsTest::popups()
{
    CPlayWndLayoutMenu layout(m_pBackdrop);
    layout.Init();
    layout.SetCurPlayWndNum(4);
    Shoot(&layout, "layout_popup");
    CToolsMenu tools(m_pBackdrop);
    tools.Init();
    Shoot(&tools, "tools_popup");
}

int main(int argc, char** argv)
{
    return testenv::RunOnXvfb<XvfbDialogsTest>(argc, argv, "1024x768");
}

#include "XvfbPlayerDialogsTest.moc"
