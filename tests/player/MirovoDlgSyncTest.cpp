// Synchronized playback and A-B repeat from the main window, over the real playback layer: the
// docked ruler panel under the window, locating from it, leaving by Stop (never refused), the
// stream refusal on starting, the A-B marks in forward and reverse play, and the recorder
// time tip over the progress slider.
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlayWnd.h"
#include "CPlaylist.h"
#include "CustomPlayerSlider.h"
#include "GstRtspPeerProcess.h"
#include "MainWndTestSupport.h"
#include "OpenInfo.h"
#include "PlayProgressMath.h"
#include "SliderTips.h"
#include "StampedClip.h"
#include "SyncPlayProgressDlg.h"
#include "SyncPlayProgressFullScreenDlg.h"

using mainwndtest::kWaitMs;
using mainwndtest::Media;
using mainwndtest::MediaDir;
using mainwndtest::PlayInWindows;

namespace {

constexpr uint32_t kSliderSpan = 65535;

QString TipTextOf(const KNTR4_SYSTEM_TIME& t)
{
    return QString("%1/%2/%3 %4:%5:%6")
        .arg(t.dwYear, 4, 10, QChar('0'))
        .arg(t.dwMon, 2, 10, QChar('0'))
        .arg(t.dwDay, 2, 10, QChar('0'))
        .arg(t.dwHour, 2, 10, QChar('0'))
        .arg(t.dwMin, 2, 10, QChar('0'))
        .arg(t.dwSec, 2, 10, QChar('0'));
}

struct RepeatPoints {
    bool setA = false;
    int a = 0;
    bool setB = false;
    int b = 0;
};

RepeatPoints PointsOf(CDlgShow* area)
{
    RepeatPoints p;
    area->GetRepeatPointA(&p.setA, &p.a);
    area->GetRepeatPointB(&p.setB, &p.b);
    return p;
}

}  // namespace

class MirovoDlgSyncTest : public QObject {
    Q_OBJECT

private:
    mainwndtest::CaseFolder m_folder;

    // The selected window paused at `frame`.
    static void PauseAtFrame(CDlgShow* area, int frame)
    {
        QVERIFY(area->PausePlay());
        QTRY_COMPARE_WITH_TIMEOUT(area->GetPlayState(), 2, kWaitMs);
        QVERIFY(area->SetFramePos(frame));
        QTRY_COMPARE_WITH_TIMEOUT(area->GetCurrentFrameNum(), static_cast<unsigned>(frame),
                                  kWaitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(MediaDir().isValid());
        QVERIFY(testenv::StampedCopy(Media("early.mp4"), "2024-03-04T05:06:07.000000Z"));
        QVERIFY(testenv::StampedCopy(Media("late.mp4"), "2024-03-04T05:06:09.000000Z"));
        // Exactly 1000 frames (40 seconds at 25 frames per second), small and quick to decode.
        QVERIFY(testenv::PatternClip(Media("thousand.mp4"), "160x120", 40));
    }
    void init() { QVERIFY(m_folder.Begin()); }
    void cleanup() { m_folder.End(); }

    // Selecting another window in synchronized playback marks its file on the ruler at once.
    void SelectingAWindowRedrawsTheRuler()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Media("early.mp4"), Media("late.mp4")});
        QTest::mouseClick(main.findChild<QPushButton*>("m_pBtnSyncPlay"), Qt::LeftButton);
        QVERIFY(main.PlayArea()->IsSyncPlay());
        QWidget* bars = main.SyncPanel()->findChild<QWidget*>("m_pWndPlayTimes");
        QVERIFY(bars != nullptr);
        const int selected = main.PlayArea()->GetSelWndIndex();
        const QImage before = bars->grab().toImage();
        QTest::mouseClick(main.PlayArea()->GetPlayWnd(1 - selected), Qt::LeftButton);
        QTRY_COMPARE(main.PlayArea()->GetSelWndIndex(), 1 - selected);
        QVERIFY(bars->grab().toImage() != before);
    }

    void SyncDocksThePanelLocatesAndIsLeftByStop()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Media("early.mp4")});
        CDlgShow* area = main.PlayArea();
        // One window playing: nothing happens, nothing is said.
        QVERIFY(!main.On_SyncPlay());
        QVERIFY(!area->IsSyncPlay());
        QVERIFY(dialogtest::TakeRefusals().isEmpty());

        QVERIFY(main.AddFilesToPlaylist({Media("early.mp4"), Media("late.mp4")}));
        // Both windows open anew. Window 0 plays on until its reopening closes it, which comes
        // before window 1 starts opening: once window 1 plays, window 0 playing is the new open.
        QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(1), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(0), 1, kWaitMs);
        QTest::mouseClick(main.findChild<QPushButton*>("m_pBtnSyncPlay"), Qt::LeftButton);
        QVERIFY(area->IsSyncPlay());
        SyncPlayProgressDlg* panel = main.SyncPanel();
        QVERIFY(panel != nullptr && panel->isVisible());
        QCOMPARE(panel->width(), main.width());
        QCOMPARE(panel->pos(), main.mapToGlobal(QPoint(0, main.height())));
        // Placed again after the window moved.
        main.move(main.pos() + QPoint(40, 30));
        QVERIFY(main.ShowSyncProgressPanel(true));
        QCOMPARE(panel->pos(), main.mapToGlobal(QPoint(0, main.height())));

        // Nothing opens meanwhile, and A-B repeat waits.
        QVERIFY(main.On_PopOpenMenu(QPoint(0, 0)));
        auto* openMenu = main.findChild<QMenu*>("m_pOpenMenu");
        QVERIFY(!openMenu->isEnabled());
        openMenu->hide();
        QVERIFY(!main.On_ABRepeat());

        KNTR4_SYSTEM_TIME at{};
        QVERIFY(!main.On_SyncPlayLocate(1.5, &at));
        QVERIFY(!main.On_SyncPlayLocate(0.5, nullptr));
        QVERIFY(main.On_SyncPlayLocate(0.5, &at));

        // Deleting a synchronized file's row leaves synchronized playback first.
        main.Playlist()->clearSelection();
        main.Playlist()->FindItemByPath(Media("late.mp4"))->setSelected(true);
        QVERIFY(main.On_DelSelFiles());
        QVERIFY(!area->IsSyncPlay());
        QVERIFY(!panel->isVisible());
        QCOMPARE(area->GetWndPlayState(1), 0);
        QCOMPARE(area->GetWndPlayState(0), 1);
        QTest::mouseClick(main.findChild<QPushButton*>("m_pBtnSyncPlay"), Qt::LeftButton);
        QVERIFY(!area->IsSyncPlay());  // one file left: nothing to play in step
        QVERIFY(main.AddFilesToPlaylist({Media("early.mp4"), Media("late.mp4")}));
        // Both windows open anew. Window 0 plays on until its reopening closes it, which comes
        // before window 1 starts opening: once window 1 plays, window 0 playing is the new open.
        QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(1), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(0), 1, kWaitMs);
        QVERIFY(main.On_SyncPlay());
        QVERIFY(panel->isVisible());

        QVERIFY(main.On_Stop());
        QVERIFY(!area->IsSyncPlay());
        QVERIFY(!panel->isVisible());
        QVERIFY(main.On_PopOpenMenu(QPoint(0, 0)));
        QVERIFY(openMenu->isEnabled());
        openMenu->hide();
    }

    // The docked ruler zoomed in one synchronized set; the next set, after the window grew, starts
    // unzoomed, each panel's ruler (the full-screen one has no zoom of its own) as wide as its
    // view now.
    void NewSetStartsItsRulersUnzoomed()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Media("early.mp4"), Media("late.mp4")});
        auto* syncButton = main.findChild<QPushButton*>("m_pBtnSyncPlay");
        QTest::mouseClick(syncButton, Qt::LeftButton);
        QVERIFY(main.PlayArea()->IsSyncPlay());
        auto* full = main.findChild<SyncPlayProgressFullScreenDlg*>();
        QVERIFY(full != nullptr);
        SyncPlayProgressDlg* docked = main.SyncPanel();
        auto* plus = docked->findChild<QPushButton*>("m_pBtnRulerPlus");
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(plus, Qt::LeftButton);
        QVERIFY(docked->Ruler().RulerWidth() > docked->GetViewportWidth());
        QTest::mouseClick(main.findChild<QPushButton*>("m_pBtnStop"), Qt::LeftButton);
        QVERIFY(!main.PlayArea()->IsSyncPlay());
        // The window grows before the next set: the docked panel, as wide as the window, too.
        main.resize(main.width() + 160, main.height());
        QVERIFY(main.AddFilesToPlaylist({Media("early.mp4"), Media("late.mp4")}));
        for (int i = 0; i < 2; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(i), 1, kWaitMs);
        QTest::mouseClick(syncButton, Qt::LeftButton);
        QVERIFY(main.PlayArea()->IsSyncPlay());
        QCOMPARE(docked->findChild<QSlider*>("m_pSliderRulerScale")->value(), 1);
        for (SyncRulerPanel* panel : QList<SyncRulerPanel*>{docked, full}) {
            QCOMPARE(panel->Ruler().ZoomValue(), 1);
            QVERIFY(panel->GetViewportWidth() > 0);
            QCOMPARE(panel->Ruler().RulerWidth(), panel->GetViewportWidth());
        }
    }

    void FullScreenPanelSlidesInAndOut()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Media("early.mp4"), Media("late.mp4")});
        CDlgShow* area = main.PlayArea();
        auto* ctrlBar = main.findChild<QWidget*>("m_pCtrlBarContainer");
        QVERIFY(ctrlBar != nullptr);
        QVERIFY(main.On_FullScreen());
        QVERIFY(main.On_SyncPlay());
        auto* panel = main.findChild<SyncPlayProgressFullScreenDlg*>();
        QVERIFY(panel != nullptr && panel->isVisible());
        QVERIFY(!main.SyncPanel()->isVisible());
        const QRect screen = area->screen()->geometry();
        const int h = panel->height();
        // The panel takes the control bar's place at the bottom of the screen.
        QTRY_COMPARE_WITH_TIMEOUT(panel->geometry(),
                                  QRect(screen.left(), screen.bottom() + 1 - h, screen.width(), h),
                                  kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(ctrlBar->y(), screen.bottom() + 1, kWaitMs);

        // Out of full screen the docked panel hangs under the window again, and back in it hides.
        QVERIFY(main.On_FullScreen());
        QVERIFY(main.SyncPanel()->isVisible());
        QVERIFY(!panel->isVisible());
        QCOMPARE(main.SyncPanel()->geometry().top(),
                 main.mapToGlobal(QPoint(0, main.height())).y());
        QVERIFY(main.On_FullScreen());
        QVERIFY(!main.SyncPanel()->isVisible());

        // Leaving synchronized playback slides the panel out and the control bar back in.
        panel->show();
        QVERIFY(main.On_SyncPlay());
        QVERIFY(!area->IsSyncPlay());
        QTRY_COMPARE_WITH_TIMEOUT(panel->y(), screen.bottom() + 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(ctrlBar->y(), screen.bottom() + 1 - ctrlBar->height(), kWaitMs);
        QVERIFY(main.On_FullScreen());
    }

    void MaximisedWindowLeavesRoomForTheDockedPanel()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Media("early.mp4"), Media("late.mp4")});
        QVERIFY(main.On_ShowMaximized());
        const QRect available = main.screen()->availableGeometry();
        QCOMPARE(main.geometry().height(), available.height());
        QVERIFY(main.On_SyncPlay());
        QCOMPARE(main.geometry().height(), available.height() - main.SyncPanel()->height());
        QVERIFY(main.IsMaximizedByButton());
        QVERIFY(main.On_SyncPlay());
        QCOMPARE(main.geometry().height(), available.height());
        QVERIFY(main.IsMaximizedByButton());
    }

    void AStreamRefusesTheStart()
    {
        testpeer::GstRtspPeerProcess peer({"--seconds", "120"});
        QVERIFY(peer.Port() > 0);
        CMirovoDlg main;
        PlayInWindows(main, {Media("early.mp4"), Media("late.mp4")});
        CDlgShow* area = main.PlayArea();
        OpenInfo stream;
        stream.nMediaType = 2;
        stream.strPath = QString::fromStdString(peer.Url());
        QVERIFY(area->OpenInWnd(2, &stream));
        QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(2), 1, kWaitMs);
        QVERIFY(!main.On_SyncPlay());
        QCOMPARE(dialogtest::TakeRefusals(),
                 QStringList{"Information|The operation is not supported in open net stream."});
        QVERIFY(!area->IsSyncPlay());
    }

    void ABRepeatMarksTheRange_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::newRow("forward: from here to the end") << false << 100 << 100 << 1000;
        QTest::newRow("reverse: from the start to here") << true << 100 << 0 << 100;
    }

    void ABRepeatMarksTheRange()
    {
        QFETCH(bool, reverse);
        QFETCH(int, frame);
        QFETCH(int, a);
        QFETCH(int, b);
        CMirovoDlg main;
        PlayInWindows(main, {Media("thousand.mp4")});
        CDlgShow* area = main.PlayArea();
        QTRY_COMPARE_WITH_TIMEOUT(area->GetFileTotalFrames(), 1000u, kWaitMs);
        PauseAtFrame(area, frame);
        if (reverse) {
            QTRY_VERIFY_WITH_TIMEOUT(area->IsFileRefCreated(), kWaitMs);
            QVERIFY(area->BackPlay(true));
            QVERIFY(area->IsBackPlay());
            QCOMPARE(area->GetPlayState(), 2);
        }

        QVERIFY(main.On_ABRepeat());
        RepeatPoints points = PointsOf(area);
        QVERIFY(points.setA && points.setB);
        QCOMPARE(points.a, a);
        QCOMPARE(points.b, b);
        CustomPlayerSlider* slider = main.ProgressSlider();
        bool set = false;
        unsigned mark = 0;
        slider->GetRepeatPointA(&set, &mark);
        QVERIFY(set);
        QCOMPARE(mark, playprogress::MarkOfFrame(a, 1000, kSliderSpan));
        slider->GetRepeatPointB(&set, &mark);
        QVERIFY(set);
        QCOMPARE(mark, playprogress::MarkOfFrame(b, 1000, kSliderSpan));

        // Marks dragged past each other change nothing.
        const uint32_t pastB =
            std::min(playprogress::MarkOfFrame(b + 10, 1000, kSliderSpan), kSliderSpan);
        QVERIFY(main.On_ChangeRepeatPointValue(true, pastB));
        QVERIFY(main.On_ChangeRepeatPointValue(false, 0));
        points = PointsOf(area);
        QCOMPARE(points.a, a);
        QCOMPARE(points.b, b);
        // Dragged inside the range, a mark moves the point.
        const int middle = (a + b) / 2;
        QVERIFY(main.On_ChangeRepeatPointValue(
            true, playprogress::MarkOfFrame(middle, 1000, kSliderSpan) + 1));
        QCOMPARE(PointsOf(area).a, middle);

        // Pressed again, it clears both points and both marks.
        QVERIFY(main.On_ABRepeat());
        points = PointsOf(area);
        QVERIFY(!points.setA && !points.setB);
        slider->GetRepeatPointA(&set, &mark);
        QVERIFY(!set);
        slider->GetRepeatPointB(&set, &mark);
        QVERIFY(!set);
    }

    void SliderTipShowsTheRecorderTimeUnderThePointer()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Media("early.mp4")});
        FILE_INFO_SYNC range{};
        QVERIFY(CPlayHelper::GetFileGlobalTimeRange(Media("early.mp4"), &range));
        SliderTips* tip = main.ProgressTip();
        const QPoint pos = main.ProgressSlider()->mapToGlobal(QPoint(20, 0));
        // The play list learns the range when its worker has examined the file.
        QTRY_VERIFY_WITH_TIMEOUT(main.On_PlayProgressSliderMouseMoveValue(true, pos, 0), kWaitMs);
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->findChild<QLabel*>()->text(), TipTextOf(range.stBeginTime));
        QCOMPARE(tip->x(), pos.x() - tip->width() / 2);
        // It goes a second after the pointer stopped.
        QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), kWaitMs);
        QVERIFY(main.On_PlayProgressSliderMouseMoveValue(true, pos, kSliderSpan));
        QCOMPARE(tip->findChild<QLabel*>()->text(), TipTextOf(range.stEndTime));
        QVERIFY(main.On_PlayProgressSliderMouseMoveValue(false, pos, 0));
        QVERIFY(!tip->isVisible());

        // A file without recorder time gives no tip.
        QVERIFY(main.AddFilesToPlaylist({mainwndtest::Fixture("h264.ts")}));
        QTRY_VERIFY_WITH_TIMEOUT(main.PlayArea()->GetSelWndFilePath().endsWith("h264.ts") &&
                                     main.PlayArea()->GetPlayState() == 1,
                                 kWaitMs);
        QVERIFY(!main.On_PlayProgressSliderMouseMoveValue(true, pos, 100));
        QVERIFY(!tip->isVisible());
    }
};

QTEST_MAIN(MirovoDlgSyncTest)
#include "MirovoDlgSyncTest.moc"
