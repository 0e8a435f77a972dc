// On a real X server: the player's main window plays two recordings with recorder time in step,
// with the ruler panel docked under it, and then marks an A-B range on one of them. Both screens
// are kept in the test's output folder.
#include <QApplication>
#include <QScreen>
#include <QtTest>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CustomPlayerSlider.h"
#include "MainWndTestSupport.h"
#include "StampedClip.h"
#include "SyncPlayProgressDlg.h"
#include "XvfbTestMain.h"

using mainwndtest::kWaitMs;
using mainwndtest::Media;

namespace {

// The whole screen, saved as `name` in the test's output folder.
bool KeepScreen(const QString& name)
{
    const QString folder = qEnvironmentVariable("PLAYWND_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    return QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name);
}

}  // namespace

class XvfbMirovoSyncTest : public QObject {
    Q_OBJECT

private:
    mainwndtest::CaseFolder m_folder;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        QVERIFY(mainwndtest::MediaDir().isValid());
        // Twelve seconds each, so that both still play when synchronized play ends, after the
        // locate and two screens on a slow machine.
        QVERIFY(testenv::StampedCopy(Media("early.mp4"), "2024-03-04T05:06:07.000000Z", 3));
        QVERIFY(testenv::StampedCopy(Media("late.mp4"), "2024-03-04T05:06:09.000000Z", 3));
        QVERIFY(m_folder.Begin());
    }
    void cleanupTestCase() { m_folder.End(); }

    void SyncPanelThenRepeatRange()
    {
        CMirovoDlg main;
        mainwndtest::PlayInWindows(main, {Media("early.mp4"), Media("late.mp4")});
        main.move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(main.On_SyncPlay());
        SyncPlayProgressDlg* panel = main.SyncPanel();
        QVERIFY(panel != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QTRY_COMPARE_WITH_TIMEOUT(panel->pos(), main.mapToGlobal(QPoint(0, main.height())),
                                  kWaitMs);
        // Pictures on both windows, and a refresh of the panel's play position.
        QTRY_VERIFY_WITH_TIMEOUT(
            main.PlayArea()->GetWndPlayedTime(0) >= 1 && main.PlayArea()->GetWndPlayedTime(1) >= 1,
            kWaitMs);
        QVERIFY(KeepScreen("mirovo_sync.png"));

        // Located on the later recording's begin: both windows go there and play on in step.
        std::vector<SyncWndInfo> list;
        FILE_INFO_SYNC first{};
        FILE_INFO_SYNC last{};
        QVERIFY(main.PlayArea()->GetSyncPlayInfo(list, &first, &last));
        QCOMPARE(list.size(), size_t(2));
        KNTR4_SYSTEM_TIME dayBegin = first.stBeginTime;
        dayBegin.dwHour = dayBegin.dwMin = dayBegin.dwSec = dayBegin.dwMs = 0;
        KNTR4_SYSTEM_TIME dayEnd = last.stEndTime;
        dayEnd.dwHour = 23;
        dayEnd.dwMin = dayEnd.dwSec = 59;
        dayEnd.dwMs = 0;
        double lateBegin = 0;
        QVERIFY(CPlayHelper::GetPrecentByGlobalTime(&list[1].stFileTime.stBeginTime, lateBegin,
                                                    &dayBegin, &dayEnd));
        KNTR4_SYSTEM_TIME located{};
        QVERIFY(main.On_SyncPlayLocate(lateBegin, &located));
        QTRY_VERIFY_WITH_TIMEOUT(main.PlayArea()->IsSyncWndActive(0) &&
                                     main.PlayArea()->IsSyncWndActive(1) &&
                                     main.PlayArea()->GetWndPlayedTime(1) >= 1,
                                 kWaitMs);
        QVERIFY(KeepScreen("mirovo_sync_located.png"));

        QVERIFY(main.On_SyncPlay());
        CDlgShow* area = main.PlayArea();
        QTRY_COMPARE_WITH_TIMEOUT(area->GetPlayState(), 1, kWaitMs);
        QVERIFY(area->PausePlay());
        QVERIFY(area->SetFramePos(30));
        QTRY_COMPARE_WITH_TIMEOUT(area->GetCurrentFrameNum(), 30u, kWaitMs);
        QVERIFY(main.On_ABRepeat());
        bool set = false;
        unsigned mark = 0;
        main.ProgressSlider()->GetRepeatPointA(&set, &mark);
        QVERIFY(set && mark > 0);
        QVERIFY(area->ResumePlay());
        QTRY_VERIFY_WITH_TIMEOUT(area->GetCurrentFrameNum() >= 40, kWaitMs);
        QVERIFY(KeepScreen("mirovo_abrepeat.png"));
    }
};

int main(int argc, char** argv)
{
    return testenv::RunOnXvfb<XvfbMirovoSyncTest>(argc, argv, "1280x1024");
}

#include "XvfbMirovoSyncTest.moc"
