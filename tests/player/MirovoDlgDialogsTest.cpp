// The main window's dialogs and image commands over the real layers: every dialog opens from its
// menu entry, settings applied in the dialog reach the configuration and the next capture, the
// display-on-top button's cycle, colour values offered again, locating through the dialogs, the
// watermark window's place, and the missing user manual.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include "CDlgShow.h"
#include "CFileInfoDlg.h"
#include "CLocateDlg.h"
#include "CMirovoDlg.h"
#include "CPlayerSetDlg.h"
#include "CPlaylist.h"
#include "CWatermarkDlg.h"
#include "InputURLDlg.h"
#include "MainWndTestSupport.h"
#include "ModalDriver.h"
#include "NonModalMessageBox.h"
#include "PlayerSetInfo.h"
#include "StampedClip.h"

using mainwndtest::Fixture;
using mainwndtest::kWaitMs;
using mainwndtest::Media;
using mainwndtest::MediaDir;
using mainwndtest::PlayInWindows;

namespace {

// The main window's menu entry with the text `text`.
QAction* Entry(CMirovoDlg& main, const QString& text)
{
    for (QAction* action : main.findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The entries reachable from `menu` through its sub-menus, by their texts.
void CollectEntries(const QMenu* menu, QMap<QString, QAction*>* entries)
{
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr)
            CollectEntries(action->menu(), entries);
        else if (!action->isSeparator())
            entries->insert(action->text(), action);
    }
}

// Waits until the play list's worker has found the recording's recorder-time range, which the
// recorder-time locate needs.
bool RecorderRangeKnown(CMirovoDlg& main, const QString& path)
{
    return QTest::qWaitFor(
        [&] {
            KNTR4_SYSTEM_TIME range[2]{};
            return main.Playlist()->GetGlobalTimeRange(path, range);
        },
        kWaitMs);
}

}  // namespace

class MirovoDlgDialogsTest : public QObject {
    Q_OBJECT

private:
    mainwndtest::CaseFolder m_folder;

private slots:
    void initTestCase()
    {
        QVERIFY(MediaDir().isValid());
        // Long enough to keep playing while a slow machine walks every dialog: the
        // picture dialogs open only for a window that shows a picture.
        QVERIFY(testenv::StampedCopy(Media("stamped.mp4"), "2024-03-04T05:06:07.000000Z", 60));
    }
    void init() { QVERIFY(m_folder.Begin()); }
    void cleanup() { m_folder.End(); }

    void EachDialogOpensFromItsMenuEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("settings") << "Setting"
                                  << "CPlayerSetDlg";
        QTest::newRow("about") << "About"
                               << "AboutDlg";
        QTest::newRow("colour") << "Color Adjust"
                                << "ColorAdjustDlg";
        QTest::newRow("locate time stamp") << "Locate Time Stamp"
                                           << "CLocateDlg";
        QTest::newRow("locate frame") << "Locate Frame"
                                      << "CLocateDlg";
        QTest::newRow("locate recorder time") << "Locate Global Time"
                                              << "LocateGlobalTimeDlg";
        QTest::newRow("file information") << "File Info"
                                          << "CFileInfoDlg";
        QTest::newRow("open URL") << "Open URL"
                                  << "InputURLDlg";
    }

    void EachDialogOpensFromItsMenuEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, dialog);
        CMirovoDlg main;
        PlayInWindows(main, {Media("stamped.mp4")});
        QVERIFY(RecorderRangeKnown(main, Media("stamped.mp4")));
        QAction* action = Entry(main, entry);
        QVERIFY(action != nullptr);
        ModalDriver driver;
        action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(driver.Seen(), QStringList{dialog}, kWaitMs);
        QVERIFY(dialogtest::TakeRefusals().isEmpty());
    }

    // Walks the main menu and the play-window menu as a user would find them: every entry that
    // opens a dialog is there, enabled, and opens its dialog exactly once per click.
    void MenusOpenEachDialogOnce()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Media("stamped.mp4")});
        QVERIFY(RecorderRangeKnown(main, Media("stamped.mp4")));
        QVERIFY(main.PreparePlayWndRightMenu());
        QMap<QString, QAction*> mainMenu;
        QMap<QString, QAction*> playWndMenu;
        CollectEntries(main.findChild<QMenu*>("m_pMainMenu"), &mainMenu);
        CollectEntries(main.findChild<QMenu*>("m_pMainRightMenu"), &playWndMenu);
        struct Row {
            const QMap<QString, QAction*>* menu;
            const char* entry;
            const char* dialog;
        };
        const Row rows[] = {
            {&mainMenu, "Open File", "QFileDialog"},
            {&mainMenu, "Open Folder", "QFileDialog"},
            {&mainMenu, "Open URL", "InputURLDlg"},
            {&mainMenu, "Setting", "CPlayerSetDlg"},
            {&mainMenu, "About", "AboutDlg"},
            {&playWndMenu, "Color Adjust", "ColorAdjustDlg"},
            {&playWndMenu, "Locate Time Stamp", "CLocateDlg"},
            {&playWndMenu, "Locate Frame", "CLocateDlg"},
            {&playWndMenu, "Locate Global Time", "LocateGlobalTimeDlg"},
            {&playWndMenu, "Setting", "CPlayerSetDlg"},
            {&playWndMenu, "File Info", "CFileInfoDlg"},
        };
        ModalDriver driver;
        for (const Row& row : rows) {
            QAction* action = row.menu->value(row.entry);
            QVERIFY2(action != nullptr && action->isEnabled(), row.entry);
            driver.Clear();
            action->trigger();
            // Queued openings run once the menu has closed.
            QTRY_VERIFY_WITH_TIMEOUT(!driver.Seen().isEmpty(), kWaitMs);
            QCoreApplication::processEvents();
            QCOMPARE(driver.Seen(), QStringList{row.dialog});
        }
        // The watermark window is no modal dialog: it shows once and stays.
        QAction* watermark = playWndMenu.value("Watermark");
        QVERIFY(watermark != nullptr && watermark->isEnabled());
        watermark->trigger();
        QCOMPARE(main.findChildren<CWatermarkDlg*>().size(), 1);
        QVERIFY(main.WatermarkDlg()->isVisible());
        QVERIFY(dialogtest::TakeRefusals().isEmpty());
    }

    void ImageMenusReachTheSelectedWindow_data()
    {
        QTest::addColumn<QStringList>("entries");  // triggered in order
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("expected");
        QTest::newRow("turn right") << QStringList{"Turn right 90"} << "rotation" << 1;
        QTest::newRow("turn back to none") << QStringList{"Turn 180", "Turn 0"} << "rotation" << -1;
        QTest::newRow("drop two frames") << QStringList{"Drop 2 frame"} << "dropping" << 2;
        QTest::newRow("cpu motion flow") << QStringList{"CPU motion flow"} << "flow" << 1;
        QTest::newRow("move detection overlay off")
            << QStringList{"Move Detect"} << "overlay 2" << 0;
        QTest::newRow("temperature overlay off and on again")
            << QStringList{"Temperature Info", "Temperature Info"} << "overlay 32" << 32;
    }

    void ImageMenusReachTheSelectedWindow()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, what);
        QFETCH(int, expected);
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ts")});
        for (const QString& entry : entries) {
            QAction* action = Entry(main, entry);
            QVERIFY2(action != nullptr, qPrintable(entry));
            action->trigger();
        }
        CDlgShow* area = main.PlayArea();
        const int sel = area->GetSelWndIndex();
        const int overlays = area->GetWndRenderPrivateData(sel);
        const QMap<QString, int> values{{"rotation", area->GetRotateAngle()},
                                        {"dropping", area->GetThrowBFrameNum()},
                                        {"flow", area->GetMotionFlow()},
                                        {"overlay 2", overlays & 2},
                                        {"overlay 32", overlays & 32}};
        QCOMPARE(values.value(what), expected);
    }

    void CaptureCommandsNeedAPicture()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ts")});
        CDlgShow* area = main.PlayArea();
        // A second continuous-capture command stops the first; partial zoom switches likewise.
        QVERIFY(main.On_ConCapPic());
        QVERIFY(area->IsConCapturing());
        QVERIFY(main.On_ConCapPic());
        QVERIFY(!area->IsConCapturing());
        QVERIFY(main.On_PartZoom());
        QVERIFY(area->IsPartZoom());
        QVERIFY(main.On_PartZoom());
        QVERIFY(!area->IsPartZoom());
        // A stopped window takes none of them.
        QVERIFY(main.On_Stop());
        QVERIFY(!main.On_CapPic());
        QVERIFY(!main.On_ConCapPic());
        QVERIFY(!area->IsConCapturing());
        QVERIFY(!main.On_PartZoom());
        QVERIFY(!main.On_ShowColorAdjustDlg());
    }

    void WatermarkWindowSitsOnThePlayAreasCorner()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("recording_h264.rec")});
        Entry(main, "Watermark")->trigger();
        CWatermarkDlg* watermark = main.WatermarkDlg();
        QVERIFY(watermark != nullptr && watermark->isVisible());
        const QPoint corner = main.PlayArea()->mapToGlobal(QPoint(0, main.PlayArea()->height()));
        QCOMPARE(watermark->pos(), QPoint(corner.x(), corner.y() - watermark->height()));
        QVERIFY(main.On_ShowWatermarkDlg());
        QCOMPARE(main.WatermarkDlg(), watermark);  // one window, kept
    }

    void AppliedSettingsReachTheConfigurationAndTheNextCapture()
    {
        const QString shots = m_folder.Path() + "/shots/";
        QVERIFY(QDir().mkpath(shots));
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ts")});
        // Changes the record the dialog shows and confirms it, as a user's edits and OK would.
        int opened = 0;
        bool guideChecked = true;
        CPlayerSetDlg* seen = nullptr;
        ModalDriver driver([&](QDialog* dlg) {
            auto* settings = qobject_cast<CPlayerSetDlg*>(dlg);
            QVERIFY(settings != nullptr);
            ++opened;
            seen = settings;
            guideChecked = settings->findChild<QCheckBox*>("m_pCheckAutoShowGuide")->isChecked();
            PlayerSetInfo info;
            QVERIFY(settings->GetPlayerSetInfo(&info));
            if (opened == 1) {
                info.nTopMode = 2;
                info.nPlayLocateMode = 0;
                info.bExitSavePlayProgress = true;
                info.strCapPicFolder = shots;
                info.nCapPicSaveType = 1;
                info.nHotKeys[HOTKEY_STOP] = Qt::Key_F9;
                info.nHotKeys[HOTKEY_VOLUME_UP] = Qt::Key_F8;
                QVERIFY(settings->SetPlayerSetInfo(&info));
                settings->On_OK();
            } else {
                settings->reject();
            }
        });
        QVERIFY(main.On_ShowPlaySettingDlg());
        QCOMPARE(opened, 1);
        QVERIFY(!guideChecked);
        const PlayerSettingConfig& cfg = main.Config().setting;
        QCOMPARE(cfg.PlayLocateMode, 0);
        QVERIFY(cfg.KeepPlayProgress);
        QCOMPARE(cfg.CapPicFolder, shots);
        QCOMPARE(cfg.HotKeys[HOTKEY_STOP], int(Qt::Key_F9));
        // The play area's hint names the volume key in force.
        QCOMPARE(main.PlayArea()->GetVolumeUpHotKeyText(), QString("F8"));
        QCOMPARE(main.GetTopMode(), 2);
        QVERIFY(main.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        // The same dialog again, showing the values now in force.
        QVERIFY(main.On_ShowPlaySettingDlg());
        QCOMPARE(opened, 2);
        QCOMPARE(main.PlayerSetDlg(), seen);
        PlayerSetInfo shown;
        QVERIFY(seen->GetPlayerSetInfo(&shown));
        QCOMPARE(shown.strCapPicFolder, shots);
        QCOMPARE(shown.nTopMode, 2);
        QVERIFY(!guideChecked);

        // On a loaded machine the first picture may still be on its way; until it is shown a
        // capture fails, says so on the window, and writes nothing.
        QVERIFY(QTest::qWaitFor([&] { return main.On_CapPic(); }, kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(QDir(shots).entryList(QDir::Files).size(), 1, kWaitMs);
        QVERIFY(QDir(shots).entryList(QDir::Files).front().endsWith(".jpeg"));
    }

    void TopButtonCyclesNeverAlwaysWhilePlaying()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        auto* button = main.findChild<QPushButton*>("m_pBtnTopMode");
        struct Step {
            int mode;
            bool onTop;  // nothing plays, so "while playing" is not on top
        };
        for (const Step step : {Step{2, true}, Step{1, false}, Step{0, false}, Step{2, true}}) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(main.GetTopMode(), step.mode);
            QCOMPARE(main.windowFlags().testFlag(Qt::WindowStaysOnTopHint), step.onTop);
            QVERIFY(main.isVisible());
        }
    }

    void ColourValuesAreOfferedAgain()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ts")});
        QList<int> offered;
        ModalDriver driver([&](QDialog* dlg) {
            auto* brightness = dlg->findChild<QSlider*>("m_pSlider_Brightness");
            offered << brightness->value();
            brightness->setValue(100);
            dlg->reject();
        });
        QVERIFY(main.On_ShowColorAdjustDlg());
        QVERIFY(main.On_ShowColorAdjustDlg());
        QCOMPARE(offered, (QList<int>{64, 100}));
        int brightness = 0, contrast = 0, saturation = 0, hue = 0;
        main.PlayArea()->GetColor(&brightness, &contrast, &saturation, &hue);
        QCOMPARE(brightness, 100);
    }

    void LocateDialogsSeekTheSelectedWindow()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ts")});
        CDlgShow* area = main.PlayArea();
        QTRY_VERIFY_WITH_TIMEOUT(area->GetFileTotalFrames() > 60, kWaitMs);
        QVERIFY(area->PausePlay());
        QTRY_COMPARE_WITH_TIMEOUT(area->GetPlayState(), 2, kWaitMs);
        QString typed = "60";
        ModalDriver driver([&](QDialog* dlg) {
            auto* locate = qobject_cast<CLocateDlg*>(dlg);
            QVERIFY(locate != nullptr);
            locate->findChild<QLineEdit*>("m_pEditInputNum")->setText(typed);
            locate->On_OK();
            dlg->reject();
        });
        QVERIFY(main.On_ShowFrameLocateDlg());
        QTRY_COMPARE_WITH_TIMEOUT(area->GetCurrentFrameNum(), 60u, kWaitMs);
        typed = "1";
        QVERIFY(main.On_ShowTimeStampLocateDlg());
        QTRY_COMPARE_WITH_TIMEOUT(area->GetPlayedTime(), 1u, kWaitMs);
        // A frame past the end is refused over the main window; the refusal stays on screen after
        // the dialog has closed.
        typed = "99999";
        QVERIFY(main.On_ShowFrameLocateDlg());
        QStringList refusals;
        for (NonModalMessageBox* box : main.findChildren<NonModalMessageBox*>()) {
            if (!box->isVisible())
                continue;
            for (const QLabel* label : box->findChildren<QLabel*>())
                refusals << label->text();
            box->close();
        }
        QVERIFY2(refusals.join('|').contains("valid range"), qPrintable(refusals.join('|')));
        // Nothing open: no dialog.
        QVERIFY(main.On_Stop());
        QVERIFY(!main.On_ShowFrameLocateDlg());
        QCOMPARE(driver.Seen().size(), 3);
    }

    // Enter confirms what the user typed: the locate dialog seeks, the file information closes
    // (calling an MP4 what it is), and the open-URL dialog tries the typed address rather than
    // pasting the example over it.
    void EnterConfirmsTheDialogs()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264_aac.mp4")});
        CDlgShow* area = main.PlayArea();
        QVERIFY(area->PausePlay());
        QTRY_COMPARE_WITH_TIMEOUT(area->GetPlayState(), 2, kWaitMs);
        const QString url = "rtsp://127.0.0.1:9/typed";
        QString fileType;
        QString urlAfterEnter;
        bool closedByEnter = false;
        ModalDriver driver([&](QDialog* dlg) {
            if (auto* locate = qobject_cast<CLocateDlg*>(dlg)) {
                QTest::keyClicks(locate->findChild<QLineEdit*>("m_pEditInputNum"), "2");
                QTest::keyClick(locate->findChild<QLineEdit*>("m_pEditInputNum"), Qt::Key_Return);
            } else if (qobject_cast<CFileInfoDlg*>(dlg) != nullptr) {
                fileType = dlg->findChild<QLabel*>("m_pLabelValue_FileType")->text();
                QTest::keyClick(dlg, Qt::Key_Return);
            } else if (auto* open = qobject_cast<InputURLDlg*>(dlg)) {
                auto* combo = open->findChild<QComboBox*>("m_pComboURL");
                combo->clearEditText();
                QTest::keyClicks(combo->lineEdit(), url);
                QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
                urlAfterEnter = combo->currentText();
                // The trial of the typed address (nobody listens there) ends before the dialog.
                QTRY_VERIFY_WITH_TIMEOUT(!open->IsTesting(), kWaitMs);
            }
            closedByEnter = !dlg->isVisible();
            if (!closedByEnter)
                dlg->reject();
        });
        Entry(main, "Locate Time Stamp")->trigger();
        QTRY_COMPARE(driver.Seen().size(), 1);
        QVERIFY(closedByEnter);
        QTRY_COMPARE_WITH_TIMEOUT(area->GetPlayedTime(), 2u, kWaitMs);

        Entry(main, "File Info")->trigger();
        QTRY_COMPARE(driver.Seen().size(), 2);
        QVERIFY(closedByEnter);
        QCOMPARE(fileType, QString("MP4"));

        Entry(main, "Open URL")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(driver.Seen().size(), 3, kWaitMs);
        QCOMPARE(urlAfterEnter, url);
    }

    // A key the playback layer cannot take whole (9 characters, 18 bytes) is refused in the key
    // dialog, which stays open, rather than accepted and dropped by the play window.
    void KeyDialogRefusesWhatThePlayWindowCannotTake()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        QStringList refusals;
        bool stillOpen = false;
        ModalDriver driver([&](QDialog* dlg) {
            auto* key = dlg->findChild<QLineEdit*>();
            key->insert(QString(9, QChar(0xE9)));  // as the input method types it
            // OK is the first of the dialog's buttons at the bottom.
            QTest::mouseClick(dlg->findChild<QWidget*>("ModalBtnsContainer")
                                  ->findChildren<QPushButton*>()
                                  .front(),
                              Qt::LeftButton);
            refusals = dialogtest::TakeRefusals();
            stillOpen = dlg->isVisible();
            dlg->reject();
        });
        main.AddFilesToPlaylist({Fixture("recording_h264_enc.rec")});
        QTRY_COMPARE_WITH_TIMEOUT(driver.Seen(), QStringList{"CGetDecryptKeyDlg"}, kWaitMs);
        QVERIFY(stillOpen);
        QCOMPARE(refusals, QStringList{"Information|The key length exceeds the limit!"});
        QVERIFY(main.PlayArea()->GetWndFilePath(0).isEmpty());
    }

    // Restore on the capture page gives back the folder the configuration starts with, which is
    // writable, never the program's own folder.
    void RestoreAimsCapturesAtTheDefaultFolder()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        const QString initial = main.Config().setting.CapPicFolder;
        QVERIFY(!initial.startsWith(QCoreApplication::applicationDirPath()));
        QString restored;
        ModalDriver driver([&](QDialog* dlg) {
            auto* folder = dlg->findChild<QLineEdit*>("m_pEditSaveFolder");
            folder->setText("/elsewhere/");
            QTest::mouseClick(dlg->findChild<QPushButton*>("m_pBtnResetCapPic"), Qt::LeftButton);
            restored = folder->text();
            dlg->reject();
        });
        Entry(main, "Setting")->trigger();
        QCOMPARE(driver.Seen(), QStringList{"CPlayerSetDlg"});
        QCOMPARE(restored, initial);
    }

    void EntriesFollowTheLanguage()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        const QStringList english{"User Manual", "Clear the Playlist", "A-B repeat", "Turn 180",
                                  "Set Secret"};
        QList<QAction*> entries;
        for (const QString& text : english) {
            entries << Entry(main, text);
            QVERIFY2(entries.back() != nullptr, qPrintable(text));
        }
        QVERIFY(main.On_ChangeLanguage(0));
        const QStringList chinese{"用户手册", "清空播放列表", "A-B重复", "旋转180度", "设置密钥"};
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(entries[i]->text(), chinese[i]);
        QVERIFY(main.On_ChangeLanguage(1));
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(entries[i]->text(), english[i]);
    }

    void MissingUserManualIsReported()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        QAction* manual = Entry(main, "User Manual");
        QVERIFY(manual != nullptr);
        QVERIFY(main.findChild<QMenu*>("m_pMainMenu")->actions().contains(manual));
        QVERIFY(!main.On_ShowUserManual());
        QCOMPARE(dialogtest::TakeRefusals(), QStringList{"Information|No user manual found."});
    }
};

QTEST_MAIN(MirovoDlgDialogsTest)
#include "MirovoDlgDialogsTest.moc"
