// The play-window context menu prepared from the selected window over the fake playback layers:
// which entries are enabled, checked and shown when nothing plays, for a stream (with and without
// hardware decoding), in synchronized playback, in full screen and for a fisheye recording.
#include <QAction>
#include <QMenu>
#include <functional>

#include "CPlayHelper.h"
#include "MainWndBench.h"
#include "StampedClip.h"
#include "TestEnv.h"

namespace {

// The enabled (or, with `visible`, shown) state of an entry or a sub-menu of the main window.
bool StateOf(const CMirovoDlg& main, const QString& name, bool visible)
{
    // Actions are searched before sub-menus, so one list of names can mix both. A name that is
    // neither ends the run through qFatal; otherwise a misspelt entry would pass as disabled or
    // hidden.
    if (auto* action = main.findChild<QAction*>(name))
        return visible ? action->isVisible() : action->isEnabled();
    auto* menu = main.findChild<QMenu*>(name);
    if (menu == nullptr)
        qFatal("no entry %s", qPrintable(name));
    // A QMenu's own isVisible tells whether it is popped up at this moment. Whether its entry is
    // shown in the parent menu is a property of its menuAction.
    return visible ? menu->menuAction()->isVisible() : menu->isEnabled();
}

// Takes names of actions only: there is no fallback to sub-menus as in StateOf, and the entry must
// exist.
bool Checked(const CMirovoDlg& main, const QString& name)
{
    return main.findChild<QAction*>(name)->isChecked();
}

}  // namespace

// The tests share just the two clips in m_stamped. Each test, and each row of the table, builds a
// bench of its own, so no check state, layout or open file carries over to the next.
class PlayWndMenuTest : public QObject {
    Q_OBJECT

private:
    // Filled once by initTestCase and removed with the test object, so the copies outlast every
    // bench that plays them.
    QTemporaryDir m_stamped;

    // Brings the bench to the window state named `state`.
    bool Reach(MainWndBench& bench, const QString& state)
    {
        if (state == "idle")
            return true;
        // The second argument asks for hardware decoding: false for the tag "stream", true for the
        // longer one.
        if (state == "stream" || state == "stream, hardware decoding")
            return bench.PlayStream(0, state != "stream");
        // The chain stops at the first step that fails. Four windows are laid out first, then
        // windows 0 and 1 each get a clip, and only then does synchronized playback start. The
        // stamps of the clips lie two seconds apart, 05:06:07 and 05:06:09.
        if (state == "synchronized")
            return bench.area->SetPlayWndNum(4) && bench.PlayFile(0, m_stamped.filePath("a.mp4")) &&
                   bench.PlayFile(1, m_stamped.filePath("b.mp4")) && bench.area->StartSyncPlay();
        if (state == "full screen")
            return bench.PlayFile(0) && bench.main->On_FullScreen();
        if (state == "fisheye") {
            const QString path = QString::fromStdString(testenv::Fixture("recording_h264_ext.rec"));
            bool fisheye = false;
            // The recording must be recognised and also marked as fisheye. If either fails, the
            // state counts as not reached, and the row fails there instead of comparing the menu
            // of an ordinary file.
            if (!CPlayHelper::IsSRFile(path, &fisheye) || !fisheye || !bench.PlayFile(0, path))
                return false;
            // The view mode is read back, as the fisheye row holds only once the change has taken
            // effect.
            bench.area->ChangeViewMode(1);
            return bench.area->GetViewMode() == 1;
        }
        // A row whose tag matches no state fails in the caller's check rather than being tested as
        // idle.
        return false;
    }

private slots:
    void initTestCase()
    {
        // Switches the standard paths to their test locations, which keeps the user's own settings
        // and data out of the run. It has to come before the first bench is built.
        QStandardPaths::setTestModeEnabled(true);
        // A failure in initTestCase keeps Qt Test from running the test functions, so none of them
        // meets a missing clip.
        QVERIFY(testenv::StampedCopy(m_stamped.filePath("a.mp4"), "2024-03-04T05:06:07Z"));
        QVERIFY(testenv::StampedCopy(m_stamped.filePath("b.mp4"), "2024-03-04T05:06:09Z"));
    }

    // A row's tag is also the state name handed to Reach, so the two must be changed together. The
    // lists hold object names and are samples: an entry that a row leaves out is simply not
    // checked there.
    void StatesFollowTheSelectedWindow_data()
    {
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("hidden");
        // Expected to be hidden in all six rows; the synchronized row names it in its own longer
        // list.
        const QStringList always{"m_pActMotionFlowGPU"};
        QTest::newRow("idle") << QStringList{"m_pActPlayOrPause", "m_pOnTopModeMenu", "m_pOpenMenu"}
                              << QStringList{"m_pActFullScreen",   "m_pActStop",
                                             "m_pActBackPlay",     "m_pActTimeStampLocate",
                                             "m_pActNextFrame",    "m_pActSpeedUp",
                                             "m_pActRestoreSpeed", "m_pActGotoEnd",
                                             "m_pActABRepeat",     "m_pImageCtrlMenu",
                                             "m_pImgScaleMenu",    "m_pActCapPic",
                                             "m_pActFileInfo"}
                              << QStringList{"m_pActNeverTop", "m_pAct1PlayWnd", "m_pActDonotThrow",
                                             "m_pActMotionFlowNo", "m_pActTurn0"}
                              << always;
        // A live stream cannot be paused, stepped, sped up or positioned, so those entries are
        // disabled, while stopping, capturing, zooming and turning stay available.
        QTest::newRow("stream")
            << QStringList{"m_pActStop",      "m_pActCapPic",   "m_pActPartZoom",
                           "m_pActConCapPic", "m_pImgTurnMenu", "m_pActFullScreen"}
            << QStringList{"m_pActPlayOrPause",  "m_pActBackPlay",         "m_pActTimeStampLocate",
                           "m_pActFrameLocate",  "m_pActGlobalTimeLocate", "m_pActNextFrame",
                           "m_pActLastFrame",    "m_pActSpeedUp",          "m_pActSpeedDown",
                           "m_pActRestoreSpeed", "m_pActGotoStart",        "m_pActGotoEnd",
                           "m_pActABRepeat",     "m_pActFisheyeExpansion", "m_pActFileInfo"}
            << QStringList{} << always;
        // Compared with the row above, continuous capture and turning the picture move from
        // enabled to disabled; a single capture and the zoom remain.
        QTest::newRow("stream, hardware decoding")
            << QStringList{"m_pActStop", "m_pActCapPic", "m_pActPartZoom"}
            << QStringList{"m_pActConCapPic", "m_pImgTurnMenu", "m_pActPlayOrPause"}
            << QStringList{} << always;
        // The speed entries stay enabled, while entries that would move a window by itself, or
        // open something new, are disabled. The four-window entry is checked because Reach lays
        // out four windows.
        QTest::newRow("synchronized")
            << QStringList{"m_pActStop", "m_pActSpeedUp", "m_pActSpeedDown", "m_pActRestoreSpeed"}
            << QStringList{"m_pActBackPlay",    "m_pActTimeStampLocate",
                           "m_pActFrameLocate", "m_pActNextFrame",
                           "m_pActLastFrame",   "m_pActABRepeat",
                           "m_pPlayModeMenu",   "m_pOpenMenu"}
            << QStringList{"m_pAct4PlayWnd"}
            << QStringList{"m_pActMotionFlowGPU", "m_pPlayWndLayoutMenu", "m_pPlayWndPrecentMenu"};
        // The full-screen entry is both enabled and checked, since the same entry leads back out
        // of the mode.
        QTest::newRow("full screen")
            << QStringList{"m_pActFullScreen", "m_pActBackPlay", "m_pActCapPic"}
            << QStringList{"m_pOnTopModeMenu"} << QStringList{"m_pActFullScreen"} << always;
        // The frame steps differ here: the next frame is enabled, the last one is not.
        QTest::newRow("fisheye") << QStringList{"m_pActNextFrame", "m_pActFileInfo",
                                                "m_pActGotoEnd"}
                                 << QStringList{"m_pActBackPlay",  "m_pActGlobalTimeLocate",
                                                "m_pActLastFrame", "m_pMotionFlowMenu",
                                                "m_pImgTurnMenu",  "m_pActConCapPic",
                                                "m_pActPartZoom",  "m_pActFisheyeExpansion",
                                                "m_pActCapPic"}
                                 << QStringList{} << always;
    }

    void StatesFollowTheSelectedWindow()
    {
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, hidden);
        MainWndBench bench;
        QVERIFY(bench.initialised);
        QVERIFY(Reach(bench, QTest::currentDataTag()));
        // Entry states are brought up to date by this call, so it has to follow Reach and precede
        // every look at the menu.
        QVERIFY(bench.main->PreparePlayWndRightMenu());
        for (const QString& name : enabled)
            QVERIFY2(StateOf(*bench.main, name, false), qPrintable(name));
        for (const QString& name : disabled)
            QVERIFY2(!StateOf(*bench.main, name, false), qPrintable(name));
        for (const QString& name : checked)
            QVERIFY2(Checked(*bench.main, name), qPrintable(name));
        // The one loop that asks for visibility; the loops for enabled and disabled entries pass
        // false.
        for (const QString& name : hidden)
            QVERIFY2(!StateOf(*bench.main, name, true), qPrintable(name));
    }

    void RepeatIsCheckedOnlyWithBothPoints()
    {
        MainWndBench bench;
        QVERIFY(bench.PlayFile(0));
        // Point A alone leaves the entry enabled but unchecked. The menu is prepared again once B
        // is set, because a check mark reflects the latest preparation.
        QVERIFY(bench.area->SetRepeatPointA(10));
        QVERIFY(bench.main->PreparePlayWndRightMenu());
        QVERIFY(StateOf(*bench.main, "m_pActABRepeat", false));
        QVERIFY(!Checked(*bench.main, "m_pActABRepeat"));
        QVERIFY(bench.area->SetRepeatPointB(50));
        QVERIFY(bench.main->PreparePlayWndRightMenu());
        QVERIFY(Checked(*bench.main, "m_pActABRepeat"));
    }

    // Each entry runs its command once a click: connected twice, a toggle would undo itself.
    void TogglesActOnceAClick()
    {
        MainWndBench bench;
        QVERIFY(bench.PlayFile(0));
        CMirovoDlg& main = *bench.main;
        // Both points must be set for the repeat to count as on. The position is a required output
        // that is not used here.
        const auto repeatSet = [&] {
            bool a = false, b = false;
            int pos = 0;
            bench.area->GetRepeatPointA(&a, &pos);
            bench.area->GetRepeatPointB(&b, &pos);
            return a && b;
        };
        struct Toggle {
            const char* entry;
            std::function<bool()> on;
        };
        // Each condition has to be false at the start, which holds for a file playing in an
        // ordinary window without a repeat. Play state 2 is paused.
        const Toggle toggles[] = {
            {"m_pActABRepeat", repeatSet},
            {"m_pActFullScreen", [&] { return main.IsFullScreen(); }},
            {"m_pActPlayOrPause", [&] { return bench.area->GetWndPlayState(0) == 2; }},
        };
        for (const Toggle& toggle : toggles) {
            auto* action = main.findChild<QAction*>(toggle.entry);
            QVERIFY2(action != nullptr, toggle.entry);
            QVERIFY2(!toggle.on(), toggle.entry);
            // With two connections, this one trigger would switch on and off again, and the check
            // after it would fail. The second trigger restores the starting state for the next
            // entry.
            action->trigger();
            QVERIFY2(toggle.on(), toggle.entry);
            action->trigger();
            QVERIFY2(!toggle.on(), toggle.entry);
        }
    }

    void SizeEntriesOnlyForAWindowShownAlone()
    {
        MainWndBench bench;
        QVERIFY(bench.main->PreparePlayWndRightMenu());
        QVERIFY(StateOf(*bench.main, "m_pPlayWndPrecentMenu", true));
        QVERIFY(bench.area->SetPlayWndNum(4));
        QVERIFY(bench.main->PreparePlayWndRightMenu());
        QVERIFY(!StateOf(*bench.main, "m_pPlayWndPrecentMenu", true));
        QVERIFY(Checked(*bench.main, "m_pAct4PlayWnd"));
        // The layout still has four windows, but the selected one now fills the area, so the size
        // entries return.
        QVERIFY(bench.area->SwitchSelWndMaximized());
        QVERIFY(bench.main->PreparePlayWndRightMenu());
        QVERIFY(StateOf(*bench.main, "m_pPlayWndPrecentMenu", true));
    }

    void RightPressInThePlayAreaPopsTheMenuUp()
    {
        MainWndBench bench;
        auto* menu = bench.main->findChild<QMenu*>("m_pMainRightMenu");
        QVERIFY(menu != nullptr);
        QWidget* wnd = bench.area->GetPlayWnd(0);
        QTest::mousePress(wnd, Qt::RightButton, Qt::NoModifier, wnd->rect().center());
        // The wait keeps the event loop running, so the menu may also appear some time after the
        // press has been delivered.
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), MainWndBench::kWaitMs);
        // Closed first, so that a menu visible at the end could come only from the second press.
        menu->close();
        // A right press outside the play area does not.
        auto* title = bench.main->findChild<QWidget*>("m_pTitleBarContainer");
        QTest::mousePress(bench.main.get(), Qt::RightButton, Qt::NoModifier,
                          title->geometry().center());
        QVERIFY(!menu->isVisible());
    }
};

QTEST_MAIN(PlayWndMenuTest)
#include "PlayWndMenuTest.moc"
