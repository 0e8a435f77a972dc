// The main window's hot keys and drops over the fake playback layers: which command a key shared
// by two commands runs, the volume steps that stop at 100, Escape, and dropped files, folders and
// links with the hint that expands the layout.
#include <QAction>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "AutoExpandWnd.h"
#include "CCustomSlider.h"
#include "CPlaylist.h"
#include "EagleEyeCtrlBar.h"
#include "MainWndBench.h"
#include "PlayerHotKey.h"
#include "TestEnv.h"

namespace {

// Held as a plain int so that `kCtrl | Qt::Key_Right` is an int too, the type of both the "key"
// test column and the HotKeys slots.
constexpr int kCtrl = Qt::ControlModifier;

// The default keys with slot `slot` given the key `key` as well.
PlayerConfig SharedKey(int slot, int key)
{
    PlayerConfig cfg;
    SetDefaultPlayerSetting(&cfg);
    cfg.setting.Language = 1;
    // A slot of -1 leaves the default keys untouched, for the rows that press a key without giving
    // it to a second command.
    if (slot >= 0)
        cfg.setting.HotKeys[slot] = key;
    return cfg;
}

// Splits a combined code into the modifiers and the key that QTest wants apart. Ctrl+Right is
// 0x04000000 | 0x01000014: the mask 0xfe000000 takes out the Ctrl bit and leaves Key_Right whole,
// as the high bit of the special keys lies outside the mask.
void Press(QWidget* w, int code)
{
    const auto modifiers = Qt::KeyboardModifiers(code & Qt::KeyboardModifierMask);
    QTest::keyClick(w, static_cast<Qt::Key>(code & ~Qt::KeyboardModifierMask), modifiers);
}

}  // namespace

// Each test that needs a window builds its own MainWndBench, so layout, volume, selection and
// playlist start afresh every time; only the media folder is shared between tests. A slot ending
// in _data supplies the rows for the test of the same name, which then runs once per row.
class MirovoDlgInputTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so a file made by one test is still there for the next. A
    // name used here for a folder or link must not be reused for a media file.
    QTemporaryDir m_media;

    // Gives the path of a small file in the shared folder and creates it on first use. Asking
    // again for the same name returns the same path, so a test can call it both to drop a file and
    // to state the path it expects.
    QString MediaFile(const QString& name)
    {
        QString path = m_media.filePath(name);
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("media");
        return path;
    }

    // Drags `urls` over the point `at` of the main window and drops them there.
    static void DragAndDrop(MainWndBench& bench, const QList<QUrl>& urls, QPoint at,
                            bool moveOntoHint)
    {
        // The three events below keep only a pointer to this object. It can live on the stack
        // because sendEvent returns after the event has been handled.
        QMimeData data;
        data.setUrls(urls);
        QWidget* w = bench.main.get();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &enter);
        // Looked up only after the enter event has been handled. The hint's centre is in screen
        // coordinates and is mapped back, since the move and drop events go to the main window and
        // not to the hint. With no visible hint, `at` stays where the caller put it.
        auto* hint = w->findChild<AutoExpandWnd*>();
        if (moveOntoHint && hint != nullptr && hint->isVisible())
            at = w->mapFromGlobal(hint->frameGeometry().center());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &drop);
    }

    // Keeps the order of `paths`, which matters: the first file is the one that opens when the
    // drop misses the hint.
    static QList<QUrl> LocalUrls(const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        return urls;
    }

    // Turns a point of the play area into one of the main window, which DragAndDrop expects. Going
    // through screen coordinates works however deep the area is nested.
    static QPoint InPlayArea(MainWndBench& bench, QPoint local)
    {
        return bench.main->mapFromGlobal(bench.area->mapToGlobal(local));
    }

private slots:
    // Runs once before the tests and points QStandardPaths at its test locations, so that settings
    // stored through it stay apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void SharedKeyRunsTheEarlierCommand_data()
    {
        QTest::addColumn<int>("slot");      // the slot that also gets the key
        QTest::addColumn<int>("key");       // the key pressed
        QTest::addColumn<int>("speed");     // the play speed afterwards
        QTest::addColumn<int>("volume");    // the volume afterwards (50 before)
        QTest::addColumn<bool>("full");     // full screen afterwards
        QTest::addColumn<bool>("visible");  // the window still open
        // VolumeUp is given Ctrl+Right, the key of Fast. Speed 1 with the volume still 50 shows
        // that Fast ran and that VolumeUp did not run after it.
        QTest::newRow("Fast before VolumeUp")
            << int(HOTKEY_VOLUME_UP) << (kCtrl | Qt::Key_Right) << 1 << 50 << false << true;
        QTest::newRow("Slow before VolumeDown")
            << int(HOTKEY_VOLUME_DOWN) << (kCtrl | Qt::Key_Left) << -1 << 50 << false << true;
        QTest::newRow("FullScreen before Exit")
            << int(HOTKEY_EXIT) << (kCtrl | Qt::Key_F) << 0 << 50 << true << true;
        // None of the checked values changes here, so the window staying open is the sign that
        // Exit did not get the key.
        QTest::newRow("RepeatAB before Exit, against the slot order")
            << int(HOTKEY_EXIT) << (kCtrl | Qt::Key_Q) << 0 << 50 << false << true;
        // The counterpart of the two rows above: it shows that Exit does close the window when its
        // key is not shared, without which "still open" would prove little.
        QTest::newRow("Exit alone closes")
            << -1 << (kCtrl | Qt::Key_W) << 0 << 50 << false << false;
        QTest::newRow("VolumeUp alone") << -1 << int(Qt::Key_Up) << 0 << 60 << false << true;
        // In Qt 6 a modifier joined to a key gives a QKeyCombination, so toCombined() is needed to
        // get the int for the column.
        QTest::newRow("keypad arrow is the arrow")
            << -1 << (Qt::KeypadModifier | Qt::Key_Up).toCombined() << 0 << 60 << false << true;
        QTest::newRow("unassigned key") << -1 << (kCtrl | Qt::Key_Z) << 0 << 50 << false << true;
    }

    void SharedKeyRunsTheEarlierCommand()
    {
        QFETCH(int, slot);
        QFETCH(int, key);
        QFETCH(int, speed);
        QFETCH(int, volume);
        QFETCH(bool, full);
        QFETCH(bool, visible);
        // The keypad bit is taken off for the configuration only; the press below still carries
        // it. With slot -1 nothing is stored at all.
        const PlayerConfig cfg = SharedKey(slot, key & ~static_cast<int>(Qt::KeypadModifier));
        MainWndBench bench(&cfg);
        QVERIFY(bench.initialised);
        // Something has to play first: full screen is refused without a picture, and the speed
        // rows need a file that plays.
        QVERIFY(bench.PlayFile(0));
        // Pins the starting volume, so that a row expecting 50 means "unchanged" and one expecting
        // 60 means a single step up.
        QCOMPARE(bench.main->GetVolume(), 50);
        Press(bench.main.get(), key);
        QCOMPARE(bench.area->GetPlaySpeed(), speed);
        QCOMPARE(bench.main->GetVolume(), volume);
        QCOMPARE(bench.main->IsFullScreen(), full);
        // Closing hides the window while the bench keeps the object, so it can still be asked
        // after Exit.
        QCOMPARE(bench.main->isVisible(), visible);
    }

    void VolumeSteps_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        // A step is 10 within 0 to 200, but one that would cross 100 stops there: 95 goes up to
        // 100 and not 105, and 105 below goes down to 100 and not 95. From 100 itself a full step
        // is taken either way.
        QTest::newRow("95") << 95 << 100 << 85;
        QTest::newRow("100") << 100 << 110 << 90;
        QTest::newRow("105") << 105 << 115 << 100;
        QTest::newRow("195") << 195 << 200 << 185;
        QTest::newRow("200") << 200 << 200 << 190;
        QTest::newRow("5") << 5 << 15 << 0;
        QTest::newRow("0") << 0 << 10 << 0;
    }

    void VolumeSteps()
    {
        QFETCH(int, from);
        QFETCH(int, up);
        QFETCH(int, down);
        QCOMPARE(CMirovoDlg::VolumeStepUp(from), up);
        QCOMPARE(CMirovoDlg::VolumeStepDown(from), down);
    }

    void VolumeKeysGoAboveTheSlider()
    {
        MainWndBench bench;
        QVERIFY(bench.PlayFile(0));
        auto* slider = bench.main->findChild<CCustomSlider*>("m_pSliderSound");
        // Starting at 95 makes the first press stop at 100, so the presses after it are full
        // steps: 95, 100, 110, 120.
        QVERIFY(bench.main->SetVolume(95));
        // Pairs of volume and slider value after each press. The slider stays at 100 while the
        // volume goes on rising.
        const int expected[][2] = {{100, 100}, {110, 100}, {120, 100}};
        for (const auto& [volume, shown] : expected) {
            QTest::keyClick(bench.main.get(), Qt::Key_Up);
            QCOMPARE(bench.main->GetVolume(), volume);
            QCOMPARE(slider->value(), shown);
        }
        // Two presses bring 120 down to 100; the third goes below it, and from there the slider
        // follows the volume again.
        QTest::keyClick(bench.main.get(), Qt::Key_Down);
        QTest::keyClick(bench.main.get(), Qt::Key_Down);
        QCOMPARE(bench.main->GetVolume(), 100);
        QTest::keyClick(bench.main.get(), Qt::Key_Down);
        QCOMPARE(bench.main->GetVolume(), 90);
        QCOMPARE(slider->value(), 90);
    }

    void EscapeLeavesFullScreenAndNeverCloses()
    {
        MainWndBench bench;
        QTest::keyClick(bench.main.get(), Qt::Key_Escape);
        QVERIFY(bench.main->isVisible());
        // Full screen needs a picture on screen.
        QVERIFY(!bench.main->On_FullScreen());
        QVERIFY(bench.PlayFile(0));
        QVERIFY(bench.main->On_FullScreen());
        // In full screen the play area is a top-level window of its own, and it has to become a
        // child of the main window again on leaving.
        QVERIFY(bench.area->isWindow());
        QTest::keyClick(bench.main.get(), Qt::Key_Escape);
        QVERIFY(!bench.main->IsFullScreen());
        QVERIFY(!bench.area->isWindow());
        QVERIFY(bench.main->isVisible());
        // The play area's own key events reach the same handling.
        QVERIFY(bench.main->On_FullScreen());
        // Sent to the play area and not the main window, because as a separate window it is what
        // receives the keys in full screen.
        QTest::keyClick(bench.area, Qt::Key_Escape);
        QVERIFY(!bench.main->IsFullScreen());
        // Stopping the last window that shows something ends full screen.
        QVERIFY(bench.main->On_FullScreen());
        QVERIFY(bench.main->On_Stop());
        QVERIFY(!bench.main->IsFullScreen());
        QVERIFY(!bench.area->isWindow());
    }

    void FisheyeModeMenuSwitchesTheView()
    {
        MainWndBench bench;
        auto* button = bench.main->findChild<QPushButton*>("m_pBtnEagleEyeCtrl");
        auto* bar = bench.main->findChild<EagleEyeCtrlBar*>();
        auto* ptz = bench.main->findChild<QAction*>("m_pActPTZMode");
        auto* original = bench.main->findChild<QAction*>("m_pActOriginalMode");
        QVERIFY(bench.PlayFile(0));
        bench.main->On_UpdateCtrlsState();
        QVERIFY(!button->isEnabled());
        // The first file is stopped so that the fisheye recording can take over the same window.
        QVERIFY(bench.area->StopWnd(0));
        const QString fisheye = QString::fromStdString(testenv::Fixture("recording_h264_ext.rec"));
        QVERIFY(bench.PlayFile(0, fisheye));
        bench.main->On_UpdateCtrlsState();
        QVERIFY(button->isEnabled());
        QVERIFY(!bench.main->findChild<QPushButton*>("m_pBtnReversePlay")->isEnabled());
        // Mode 0 hides the fisheye bar and allows picture capture; mode 1, triggered next, shows
        // the bar and disables capture. Going through both proves that the controls switch and do
        // not merely start out right.
        original->trigger();
        QCOMPARE(bench.area->GetViewMode(), 0);
        QVERIFY(bar->isHidden());
        QVERIFY(bench.main->findChild<QPushButton*>("m_pBtnCapPic")->isEnabled());
        ptz->trigger();
        QCOMPARE(bench.area->GetViewMode(), 1);
        QVERIFY(!bar->isHidden());
        QVERIFY(!bench.main->findChild<QPushButton*>("m_pBtnCapPic")->isEnabled());
    }

    // The fisheye controls follow what the selected window holds now, never a file it held before.
    void FisheyeControlsFollowTheSelectedWindow()
    {
        MainWndBench bench;
        auto* button = bench.main->findChild<QPushButton*>("m_pBtnEagleEyeCtrl");
        QVERIFY(bench.area->SetPlayWndNum(4));
        QVERIFY(
            bench.PlayFile(0, QString::fromStdString(testenv::Fixture("recording_h265_ext.rec"))));
        QVERIFY(bench.PlayFile(1, QString::fromStdString(testenv::Fixture("recording_h264.rec"))));
        // Playing into window 1 does not move the selection, so the controls are still judged by
        // the fisheye file in window 0.
        QCOMPARE(bench.area->GetSelWndIndex(), 0);
        bench.main->On_UpdateCtrlsState();
        QVERIFY(button->isEnabled());
        QVERIFY(bench.area->On_ChangeSelWnd(1));
        bench.main->On_UpdateCtrlsState();
        QVERIFY(!button->isEnabled());
        QVERIFY(bench.area->On_ChangeSelWnd(0));
        bench.main->On_UpdateCtrlsState();
        QVERIFY(button->isEnabled());
        // A stream replacing the fisheye file in the selected window is plain video.
        QVERIFY(bench.PlayStream(0, false));
        bench.main->On_UpdateCtrlsState();
        QVERIFY(!button->isEnabled());
    }

    void ThreeFilesOnTheHintExpandToFourWindows()
    {
        MainWndBench bench;
        const QStringList paths{MediaFile("a.mp4"), MediaFile("b.mp4"), MediaFile("c.mp4")};
        const QList<QUrl> urls = LocalUrls(paths);
        DragAndDrop(bench, urls, InPlayArea(bench, QPoint(100, 100)), true);
        // Three files are offered a layout of four, the one ExpandCount() reports in the next
        // test. They fill windows 0 to 2 in the order dropped, and window 3 stays empty.
        QCOMPARE(bench.area->GetPlayWndNum(), 4);
        QCOMPARE(bench.main->Playlist()->count(), 3);
        for (int i = 0; i < 3; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(bench.area->GetWndFilePath(i), paths[i],
                                      MainWndBench::kWaitMs);
        QVERIFY(bench.area->GetWndFilePath(3).isEmpty());
        QVERIFY(!bench.main->findChild<AutoExpandWnd*>()->isVisible());
    }

    void FilesDroppedBesideTheHintOpenOnlyTheFirst()
    {
        MainWndBench bench;
        const QStringList paths{MediaFile("a.mp4"), MediaFile("b.mp4"), MediaFile("c.mp4")};
        const QList<QUrl> urls = LocalUrls(paths);
        DragAndDrop(bench, urls, InPlayArea(bench, QPoint(100, 100)), false);
        // findChild also returns hidden widgets, so the hint can be examined after the drop has
        // put it away.
        auto* hint = bench.main->findChild<AutoExpandWnd*>();
        QVERIFY(hint != nullptr);
        QCOMPARE(hint->ExpandCount(), 4);
        QVERIFY(!hint->isVisible());
        QCOMPARE(bench.area->GetPlayWndNum(), 1);
        // Missing the hint limits what is opened, not what is listed: all three files are in the
        // playlist though the layout keeps its single window.
        QCOMPARE(bench.main->Playlist()->count(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(bench.area->GetWndFilePath(0), paths[0], MainWndBench::kWaitMs);
        QVERIFY(bench.area->GetWndFilePath(1).isEmpty());
    }

    void OneFileOpensInTheWindowUnderTheDrop()
    {
        MainWndBench bench;
        QVERIFY(bench.area->SetPlayWndNum(4));
        // Indexes start at 0, so 3 is the last window of the four. It is not the one selected at
        // the start, so the check below shows that the drop moved the selection.
        QWidget* third = bench.area->GetPlayWnd(3);
        const QPoint at = bench.main->mapFromGlobal(third->mapToGlobal(third->rect().center()));
        DragAndDrop(bench, {QUrl::fromLocalFile(MediaFile("a.mp4"))}, at, false);
        QCOMPARE(bench.area->GetSelWndIndex(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(bench.area->GetWndFilePath(3), MediaFile("a.mp4"),
                                  MainWndBench::kWaitMs);
        // Dropped on the status bar, a file opens in the window that is selected.
        auto* status = bench.main->findChild<QWidget*>("m_pStatusBarContainer");
        // The status bar has no play window under it, so the selection left by the first drop
        // decides: window 3 again, where b.mp4 replaces a.mp4.
        const QPoint onStatus =
            bench.main->mapFromGlobal(status->mapToGlobal(status->rect().center()));
        DragAndDrop(bench, {QUrl::fromLocalFile(MediaFile("b.mp4"))}, onStatus, false);
        QTRY_COMPARE_WITH_TIMEOUT(bench.area->GetWndFilePath(3), MediaFile("b.mp4"),
                                  MainWndBench::kWaitMs);
    }

    void FullPlaylistRefusesNewFilesButOpensListedOnes()
    {
        MainWndBench bench;
        CPlaylist* list = bench.main->Playlist();
        const QString listed = MediaFile("listed.mp4");
        // The loop is bounded by the playlist's own count, so it ends with the list exactly full.
        // Row 0 is a real file; the other paths only take up rows.
        for (int i = 0; list->count() < CMirovoDlg::kMaxPlaylistRows; ++i) {
            OpenInfo row;
            row.nMediaType = 1;
            row.strPath = i == 0 ? listed : QString("/media/row%1.mp4").arg(i);
            QVERIFY(list->AddFile(&row));
        }
        const QPoint at = InPlayArea(bench, QPoint(50, 50));
        DragAndDrop(bench, {QUrl::fromLocalFile(listed)}, at, false);
        QTRY_COMPARE_WITH_TIMEOUT(bench.area->GetWndPlayState(0), 1, MainWndBench::kWaitMs);
        QCOMPARE(bench.area->GetWndFilePath(0), listed);
        QVERIFY(MainWndBench::OpenBoxTexts().isEmpty());
        // Back to the stopped state, 3, so that the last check can tell whether the next drop
        // opened anything.
        QVERIFY(bench.area->StopWnd(0));
        // One new file makes the whole drop fail: the listed file, which opened when dropped
        // alone, is not opened this time either.
        DragAndDrop(bench, LocalUrls({listed, MediaFile("new.mp4")}), at, false);
        QTRY_VERIFY_WITH_TIMEOUT(
            MainWndBench::OpenBoxTexts().contains("Playlist is Maximum, can not add!"),
            MainWndBench::kWaitMs);
        QCOMPARE(list->count(), CMirovoDlg::kMaxPlaylistRows);
        QCOMPARE(list->FindRowByPath(MediaFile("new.mp4")), -1);
        QCOMPARE(bench.area->GetWndPlayState(0), 3);
    }

    void TitleBarDragKeepsTheTopOnTheScreen()
    {
        MainWndBench bench;
        auto* title = bench.main->findChild<QWidget*>("m_pTitleBarContainer");
        const QPoint grip = title->geometry().center();
        const QRect area = bench.main->screen()->availableGeometry();
        QTest::mousePress(bench.main.get(), Qt::LeftButton, Qt::NoModifier, grip);
        // Built by hand so that the screen position can be put 200 pixels above the usable area
        // while the left button counts as held.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip), QPointF(grip.x(), area.top() - 200),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bench.main.get(), &move);
        // During the drag the window may leave the top of the screen; only the release brings it
        // back, to one pixel below the edge.
        QVERIFY(bench.main->geometry().top() < area.top());
        QTest::mouseRelease(bench.main.get(), Qt::LeftButton, Qt::NoModifier,
                            bench.main->mapFromGlobal(QPoint(grip.x(), area.top() - 200)));
        QCOMPARE(bench.main->geometry().top(), area.top() + 1);
    }

    void FoldersLinksAndUnlistedAddressesArePassedOver()
    {
        MainWndBench bench;
        // A folder with a media file's ending: it has to be recognised as a folder, not judged by
        // its name.
        QVERIFY(QDir(m_media.path()).mkpath("folder.mp4"));
        // The link points to a file that would be accepted by itself. QFile::link fails when the
        // name is taken, so no other test may use "link" in this folder.
        QVERIFY(QFile::link(MediaFile("a.mp4"), m_media.filePath("link")));
        const QList<QUrl> urls{QUrl::fromLocalFile(m_media.filePath("folder.mp4")),
                               QUrl::fromLocalFile(m_media.filePath("link")),
                               QUrl("http://127.0.0.1:1/live.m3u8"),
                               QUrl::fromLocalFile(MediaFile("b.mp4"))};
        DragAndDrop(bench, urls, InPlayArea(bench, QPoint(50, 50)), false);
        // Only b.mp4 is left of the four. Being passed over also costs an entry its place: b.mp4
        // was dropped last, yet it gets row 0 and is the file that opens.
        QCOMPARE(bench.main->Playlist()->count(), 1);
        QCOMPARE(bench.main->Playlist()->FindRowByPath(MediaFile("b.mp4")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(bench.area->GetWndFilePath(0), MediaFile("b.mp4"),
                                  MainWndBench::kWaitMs);
    }
};

// Supplies main() with a QApplication. The .moc include after it is needed because a class with
// Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(MirovoDlgInputTest)
#include "MirovoDlgInputTest.moc"
