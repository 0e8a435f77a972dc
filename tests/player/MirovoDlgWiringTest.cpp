// The main window as a user meets it, over the real layers on the generated media: every control
// reaches what it drives (search bar, reverse play, double click), the hot keys act wherever the
// focus is in the window, the state buttons show the picture and tool tip of their state, and the
// play modes at a file's end keep what the user set on the window.
#include <csignal>

#include <sys/resource.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "CCustomSlider.h"
#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "CPlayWnd.h"
#include "CPlaylist.h"
#include "EagleEyeCtrlBar.h"
#include "MainWndCase.h"
#include "MainWndTestSupport.h"
#include "OpenInfo.h"
#include "PTZButtonCode.h"
#include "StampedClip.h"

using mainwndtest::Fixture;
using mainwndtest::kWaitMs;
using mainwndtest::PlayInWindows;

namespace {

QPushButton* Button(CMirovoDlg& main, const char* name)
{
    return main.findChild<QPushButton*>(name);
}

QAction* Entry(CMirovoDlg& main, const char* name)
{
    return main.findChild<QAction*>(name);
}

// Chooses play mode `mode` (1 to 4) from the play-mode button's menu.
void ChoosePlayMode(CMirovoDlg& main, int mode)
{
    QTest::mouseClick(Button(main, "m_pBtnPlayMode"), Qt::LeftButton);
    auto* menu = main.findChild<QMenu*>("m_pPlayModeMenu");
    QTRY_VERIFY(menu->isVisible());
    menu->actions().at(mode - 1)->trigger();
    menu->close();
    QCOMPARE(main.GetPlayMode(), mode);
}

// The texts of a language table.
QSet<QString> TableTexts(const QString& path)
{
    QSet<QString> texts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("String"))
            texts.insert(xml.readElementText());
        else if (!xml.isStartElement())
            xml.readNext();
    }
    return texts;
}

// The visible texts and tool tips of `main` and of every window it owns that are English table
// texts the Chinese table does not share: what a language change left behind.
QStringList EnglishLeftOver(CMirovoDlg& main, const QString& folder)
{
    const QSet<QString> english = TableTexts(folder + "/languages/Language_en.xml") -
                                  TableTexts(folder + "/languages/Language_zh_chs.xml");
    QStringList left;
    const auto check = [&](const QObject* owner, const QString& text) {
        if (english.contains(text))
            left << owner->objectName() + ": " + text;
    };
    for (const QWidget* w : main.findChildren<QWidget*>()) {
        check(w, w->toolTip());
        if (const auto* label = qobject_cast<const QLabel*>(w))
            check(w, label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            check(w, button->text());
    }
    for (const QAction* action : main.findChildren<QAction*>())
        check(action, action->text());
    return left;
}

// The lines the program writes while it lives.
QStringList& Logged()
{
    static QStringList lines;
    return lines;
}

void Collect(QtMsgType, const QMessageLogContext&, const QString& line)
{
    Logged() << line;
}

// The rows of the play list a user can see, by the file names they show.
int ShownRows(const CPlaylist* list)
{
    int shown = 0;
    for (int row = 0; row < list->count(); ++row)
        shown += list->item(row)->isHidden() ? 0 : 1;
    return shown;
}

}  // namespace

class MirovoDlgWiringTest : public mainwndtest::MainWndCase {
    Q_OBJECT

private slots:
    // The search bar's name search narrows the list; closing the bar shows every row again.
    void SearchBarNarrowsThePlaylist()
    {
        CMirovoDlg main;
        ShowMainWindow(main);
        QVERIFY(main.AddFilesToPlaylist(
            {Fixture("h264.ps"), Fixture("h264.ts"), Fixture("h264_aac.mp4")}));
        QTRY_COMPARE_WITH_TIMEOUT(main.Playlist()->count(), 3, kWaitMs);

        QTest::mouseClick(Button(main, "m_pBtnSearch"), Qt::LeftButton);
        auto* edit = main.findChild<QLineEdit*>("m_pEditSearchName");
        QVERIFY(edit != nullptr);
        QTRY_VERIFY(edit->isVisible());
        QTest::keyClicks(edit, "aac");
        QTest::mouseClick(Button(main, "m_pBtnSearchName"), Qt::LeftButton);
        QCOMPARE(ShownRows(main.Playlist()), 1);

        QTest::mouseClick(Button(main, "m_pBtnSearch"), Qt::LeftButton);
        QCOMPARE(ShownRows(main.Playlist()), 3);
    }

    // The reverse-play button turns reverse play on and off, and its tool tip and pressed state
    // say which.
    void ReverseButtonTogglesReversePlay()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ps")});
        QTRY_VERIFY_WITH_TIMEOUT(main.PlayArea()->IsFileRefCreated(), kWaitMs);
        QPushButton* reverse = Button(main, "m_pBtnReversePlay");
        QTRY_VERIFY(reverse->isEnabled());

        QTest::mouseClick(reverse, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(main.PlayArea()->IsBackPlay(), kWaitMs);
        QVERIFY(reverse->isDown());
        QCOMPARE(reverse->toolTip(), QString("Cancel Reverse Play"));

        QTest::mouseClick(reverse, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!main.PlayArea()->IsBackPlay(), kWaitMs);
        QVERIFY(!reverse->isDown());
        QCOMPARE(reverse->toolTip(), QString("Start Reverse Play"));
    }

    // A double click on the only window enters full screen; Escape leaves it again, also when the
    // focus sits on a control of a bar that slid in over the picture.
    void DoubleClickOnTheOnlyWindowEntersFullScreen()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ps")});
        QVERIFY(main.PlayArea()->SetPlayWndNum(1));
        CPlayWnd* window = main.PlayArea()->GetPlayWnd(0);
        QVERIFY(window != nullptr);

        QTest::mouseDClick(window, Qt::LeftButton);
        QTRY_VERIFY(main.IsFullScreen());
        QPushButton* fullScreen = Button(main, "m_pBtnFullScreen");
        QCOMPARE(fullScreen->toolTip(), QString("Cancel Full Screen"));
        QVERIFY(fullScreen->styleSheet().contains("main_exitfull"));

        QPushButton* stop = Button(main, "m_pBtnStop");
        stop->setFocus();
        QTest::keyClick(stop, Qt::Key_Escape);
        QTRY_VERIFY(!main.IsFullScreen());
        QVERIFY(fullScreen->styleSheet().contains("main_fullscreen"));
        QCOMPARE(main.PlayArea()->GetWndPlayState(0), 1);
    }

    // With the focus on the play list or on a button, Space pauses and Up/Down change the volume;
    // in the search field the keys are the text's.
    void HotKeysActWhereverTheFocusIs()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ps")});
        CPlaylist* list = main.Playlist();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QTRY_VERIFY(list->hasFocus() || QApplication::focusWidget() == list);

        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(0), 2, kWaitMs);
        const int volume = main.GetVolume();
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(main.GetVolume(), CMirovoDlg::VolumeStepUp(volume));
        QCOMPARE(list->currentRow(), 0);

        QPushButton* mute = Button(main, "m_pBtnMute");
        QTest::keyClick(mute, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(0), 1, kWaitMs);
        QTest::keyClick(mute, Qt::Key_Down);
        QCOMPARE(main.GetVolume(), volume);

        QTest::mouseClick(Button(main, "m_pBtnSearch"), Qt::LeftButton);
        auto* edit = main.findChild<QLineEdit*>("m_pEditSearchName");
        QTest::keyClicks(edit, "a b");
        QCOMPARE(edit->text(), QString("a b"));
        QCOMPARE(main.PlayArea()->GetWndPlayState(0), 1);
    }

    // Choosing Chinese in the main menu re-labels every part of the window: the search bar, the
    // toolbox and layout popups, the play-list rows and the PTZ bar as well as the form and menus.
    void LanguageChangeRelabelsEveryPart()
    {
        const QString bad = m_folder.Path() + "/bad.mp4";
        QFile text(bad);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a recording");
        text.close();
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ps")});
        QTest::mouseClick(main.PlayArea()->GetPlayWnd(1), Qt::LeftButton);
        QTRY_COMPARE(main.PlayArea()->GetSelWndIndex(), 1);
        main.AddFilesToPlaylist({bad});
        QTRY_VERIFY_WITH_TIMEOUT(!main.PlayArea()->GetPlayWnd(1)->IsOpening(), kWaitMs);
        QTest::mouseClick(main.PlayArea()->GetPlayWnd(0), Qt::LeftButton);
        QCOMPARE(main.Config().setting.Language, 1);
        dialogtest::TakeRefusals();  // why bad.mp4 did not open
        for (const char* name : {"m_pBtnSearch", "m_pBtnTools", "m_pBtnLayout"})
            QTest::mouseClick(Button(main, name), Qt::LeftButton);
        QVERIFY(!EnglishLeftOver(main, m_folder.Path()).isEmpty());

        QTest::mouseClick(Button(main, "m_pBtnMainMenu"), Qt::LeftButton);
        auto* languages = main.findChild<QMenu*>("m_pLanguageMenu");
        QAction* chinese = nullptr;
        for (QAction* action : languages->actions())
            chinese = action->data().toInt() == 0 ? action : chinese;
        QVERIFY(chinese != nullptr);
        chinese->trigger();
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QCOMPARE(main.Config().setting.Language, 0);
        const QStringList left = EnglishLeftOver(main, m_folder.Path());
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
    }

    // Without the list of installed languages the main menu still opens, offering English.
    void MainMenuOpensWithoutTheLanguageList()
    {
        QVERIFY(QFile::remove(m_folder.Path() + "/GlobalLanguageConfig.xml"));
        CMirovoDlg main;
        ShowMainWindow(main);
        QTest::mouseClick(Button(main, "m_pBtnMainMenu"), Qt::LeftButton);
        auto* menu = main.findChild<QMenu*>("m_pMainMenu");
        QTRY_VERIFY(menu->isVisible());
        const QList<QAction*> languages = main.findChild<QMenu*>("m_pLanguageMenu")->actions();
        QCOMPARE(languages.size(), 1);
        QCOMPARE(languages.front()->text(), QString("English"));
        QVERIFY(languages.front()->isChecked());
        menu->close();
    }

    // The refreshes of the controls look every text up without writing a line.
    void TextLookupsStaySilent()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ps")});
        Logged().clear();
        const QtMessageHandler previous = qInstallMessageHandler(Collect);
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(Button(main, "m_pBtnPlayOrPause"), Qt::LeftButton);
        QTest::mouseClick(Button(main, "m_pBtnTopMode"), Qt::LeftButton);
        QTest::mouseClick(Button(main, "m_pBtnMute"), Qt::LeftButton);
        qInstallMessageHandler(previous);
        QVERIFY2(Logged().filter("CLanguageParser").isEmpty(), qPrintable(Logged().join('\n')));
    }

    // Paths given relative to the working folder (as on the command line) are listed absolute and
    // clean: one file given two ways is one row, valid from any folder.
    void RelativePathsAreListedAbsolute()
    {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(qEnvironmentVariable("SUITE_FIXTURES_DIR")));
        CMirovoDlg main;
        ShowMainWindow(main);
        QVERIFY(main.AddFilesToPlaylist({"h264.ps", "./../fixtures/h264.ps", "h264.ts"}));
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(main.Playlist()->count(), 2);
        const QString fixtures = QDir::cleanPath(qEnvironmentVariable("SUITE_FIXTURES_DIR"));
        const QStringList expected{fixtures + "/h264.ps", fixtures + "/h264.ts"};
        for (int row = 0; row < 2; ++row) {
            OpenInfo listed;
            QVERIFY(main.Playlist()->GetOpenInfoByRow(row, &listed));
            QCOMPARE(listed.strPath, expected[row]);
        }
        QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(0), 1, kWaitMs);
    }

    // A file that cannot be played says why, besides its "Invalid" badge.
    void FailedOpenSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");  // "-" none: the file is missing
        QTest::addColumn<QString>("reason");
        QFile clip(Fixture("h264_aac.mp4"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        QTest::newRow("missing") << "gone.ps" << QByteArray("-") << "The file does not exist.";
        QTest::newRow("not media") << "notes.txt" << QByteArray("meeting at noon")
                                   << "The file is not a recording or a media file.";
        QTest::newRow("cut short")
            << "cut.mp4" << clip.read(3000) << "The file is damaged or truncated.";
        QFile picture(Fixture("picture_jpeg.ps"));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QTest::newRow("picture named as a recording")
            << "photo.ps" << picture.readAll()
            << "The file holds a still picture, not a recording.";
        // The clip's sound alone, as it is and in another coding.
        const QTemporaryDir sound;
        const QString source = Fixture("h264_aac.mp4");
        const QString soundOnly = "The file holds sound only: there is no picture to show.";
        for (const auto& [name, coding] : {std::pair<QString, QStringList>{"sound.m4a", {"-vn"}},
                                           {"sound.mp3", {"-vn", "-c:a", "libmp3lame"}}}) {
            QFile file(sound.filePath(name));
            QVERIFY(testenv::LoopedCopy(source, file.fileName(), 1, coding));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(name)) << name << file.readAll() << soundOnly;
        }
    }

    void FailedOpenSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = m_folder.Path() + "/" + name;
        if (content != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        CMirovoDlg main;
        ShowMainWindow(main);
        main.AddFilesToPlaylist({path});
        QStringList shown;
        QVERIFY(QTest::qWaitFor([&] { return !(shown = dialogtest::TakeRefusals()).isEmpty(); },
                                kWaitMs));
        QCOMPARE(shown, QStringList{"Information|" + reason + "\n" + name});
        QCOMPARE(main.PlayArea()->GetWndPlayState(0), 0);
    }

    // On the PTZ bar over a fisheye recording, a tap on one direction and a hold on another: only
    // the held direction repeats, so the view keeps moving that way.
    void PtzBarRepeatsOnlyTheHeldDirection()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("recording_h264_ext.rec")});
        Entry(main, "m_pActPTZMode")->trigger();
        auto* bar = main.findChild<EagleEyeCtrlBar*>();
        QTRY_VERIFY(bar->isVisible());
        bar->findChild<CCustomSlider*>("PTZm_pSldAutoSpeed")->ChangeValue(100);
        QSignalSpy steps(bar, &EagleEyeCtrlBar::SigPTZBtn);
        QTest::mouseClick(bar->findChild<QPushButton*>("PTZm_pBtnLeft"), Qt::LeftButton);
        auto* right = bar->findChild<QPushButton*>("PTZm_pBtnRight");
        QTest::mousePress(right, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 8, kWaitMs);
        QTest::mouseRelease(right, Qt::LeftButton);
        QCOMPARE(steps.takeFirst().at(0).toInt(), int(PTZ_LEFT));
        for (const QList<QVariant>& step : steps)
            QCOMPARE(step.at(0).toInt(), int(PTZ_RIGHT));
        const int held = steps.count();
        QTest::qWait(50);  // several repeat intervals: nothing repeats after the release
        QCOMPARE(steps.count(), held);
    }

    // A snapshot the disk cuts short (here: a file-size limit of 1 KiB) is a failure, said on the
    // picture, and leaves no partial file behind.
    void SnapshotCutShortFailsAndLeavesNoFile()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ps")});
        const QString folder = main.Config().setting.CapPicFolder;
        QTRY_VERIFY_WITH_TIMEOUT(main.PlayArea()->GetCurrentFrameNum() > 5, kWaitMs);
        rlimit unlimited{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &unlimited) == 0);
        rlimit small = unlimited;
        small.rlim_cur = 1024;
        // Past the limit a write fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        QTest::mouseClick(Button(main, "m_pBtnCapPic"), Qt::LeftButton);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &unlimited) == 0);
        std::signal(SIGXFSZ, SIG_DFL);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        QString failed;
        QVERIFY(CLanguageParser::FindString("IDS_TrimovaDlg_WriteFileFail", failed, QString()));
        QCOMPARE(main.PlayArea()->GetPlayWnd(0)->GetOSDText(), failed);

        QTest::mouseClick(Button(main, "m_pBtnCapPic"), Qt::LeftButton);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    }

    // Looping one file: the replay keeps the rotation and the overlays chosen in the play-window
    // menu.
    void LoopSingleFileKeepsRotationAndOverlays()
    {
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ps")});
        ChoosePlayMode(main, 3);
        Entry(main, "m_pActTurnRight90")->trigger();
        Entry(main, "m_pActIVSMoveDetect")->trigger();
        const int overlays = main.PlayArea()->GetWndRenderPrivateData(0);
        QCOMPARE(overlays & 2, 0);
        QCOMPARE(main.PlayArea()->GetRotateAngle(), 1);

        QSignalSpy ended(main.PlayArea(), &CDlgShow::Sig_FileEnd);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(0), 1, kWaitMs);
        QVERIFY(main.PreparePlayWndRightMenu());
        QVERIFY(Entry(main, "m_pActTurnRight90")->isChecked());
        QVERIFY(!Entry(main, "m_pActIVSMoveDetect")->isChecked());
        QCOMPARE(main.PlayArea()->GetWndRenderPrivateData(0), overlays);
    }

    // Looping the list when no row opens any more (the file itself is gone): the window stays at
    // its end rather than being stopped; in list order it stops.
    void LoopPlaylistLeavesTheWindowAtItsEndWhenNothingOpens_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("loop playlist") << 4 << false;
        QTest::newRow("playlist order") << 2 << true;
    }

    void LoopPlaylistLeavesTheWindowAtItsEndWhenNothingOpens()
    {
        QFETCH(int, mode);
        QFETCH(bool, stopped);
        const QString copy = m_folder.Path() + "/clip.ps";
        QVERIFY(QFile::copy(Fixture("h264.ps"), copy));
        CMirovoDlg main;
        PlayInWindows(main, {copy});
        ChoosePlayMode(main, mode);
        QVERIFY(QFile::remove(copy));

        QSignalSpy ended(main.PlayArea(), &CDlgShow::Sig_FileEnd);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1, kWaitMs);
        // The main window has handled the end when the spy, connected after it, hears of it.
        QCOMPARE(main.PlayArea()->GetWndPlayState(0) == 3, stopped);
    }

    // Each state button shows the picture and tool tip of its state, reached through the real
    // controls; every tip comes from the language table.
    void StateButtonsFollowTheirState_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("action");  // what the user does
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QByteArray>("tipKey");
        const QString upSix = "key Up,key Up,key Up,key Up,key Up,key Up";
        QTest::newRow("top mode never") << "m_pBtnTopMode"
                                        << ""
                                        << "main_top0" << QByteArray("IDS_MainWnd_NeverTop");
        QTest::newRow("top mode always") << "m_pBtnTopMode"
                                         << "click m_pBtnTopMode"
                                         << "main_top2" << QByteArray("IDS_MainWnd_AlwaysTop");
        QTest::newRow("top mode when playing") << "m_pBtnTopMode"
                                               << "click m_pBtnTopMode,click m_pBtnTopMode"
                                               << "main_top1" << QByteArray("IDS_MainWnd_PlayTop");
        QTest::newRow("maximise") << "m_pBtnMax"
                                  << ""
                                  << "main_maximize" << QByteArray("IDS_MainWnd_Maximize");
        QTest::newRow("maximised by its button")
            << "m_pBtnMax"
            << "click m_pBtnMax"
            << "main_restore" << QByteArray("IDS_MainWnd_RestoreWindow");
        QTest::newRow("sound") << "m_pBtnMute"
                               << ""
                               << "main_sound" << QByteArray("IDS_MainWnd_MuteOn");
        QTest::newRow("muted") << "m_pBtnMute"
                               << "click m_pBtnMute"
                               << "main_mute" << QByteArray("IDS_MainWnd_MuteOff");
        QTest::newRow("loud above 100")
            << "m_pBtnMute" << upSix << "main_loud" << QByteArray("IDS_MainWnd_MuteOn");
        QTest::newRow("back to 100") << "m_pBtnMute" << upSix + ",key Down"
                                     << "main_sound" << QByteArray("IDS_MainWnd_MuteOn");
        QTest::newRow("loud, then muted") << "m_pBtnMute" << upSix + ",click m_pBtnMute"
                                          << "main_mute" << QByteArray("IDS_MainWnd_MuteOff");
        QTest::newRow("full screen") << "m_pBtnFullScreen"
                                     << ""
                                     << "main_fullscreen" << QByteArray("IDS_MainWnd_FullScreen");
        QTest::newRow("in full screen")
            << "m_pBtnFullScreen"
            << "click m_pBtnFullScreen"
            << "main_exitfull" << QByteArray("IDS_MainWnd_FullScreenCancel");
        QTest::newRow("playing") << "m_pBtnPlayOrPause"
                                 << ""
                                 << "main_pause" << QByteArray("IDS_Global_Pause");
        QTest::newRow("paused") << "m_pBtnPlayOrPause"
                                << "click m_pBtnPlayOrPause"
                                << "main_play" << QByteArray("IDS_Global_Play");
        QTest::newRow("in partial zoom") << "m_pBtnPartZoom"
                                         << "click m_pBtnPartZoom"
                                         << "" << QByteArray("IDS_Global_CancelPart");
        QTest::newRow("capturing continuously") << "m_pBtnConCapPic"
                                                << "click m_pBtnConCapPic"
                                                << "" << QByteArray("IDS_Global_ConCapPicCancel");
        QTest::newRow("layout") << "m_pBtnLayout"
                                << ""
                                << "" << QByteArray("IDS_PlayWnd_PlayWndLayout");
    }

    void StateButtonsFollowTheirState()
    {
        QFETCH(QString, button);
        QFETCH(QString, action);
        QFETCH(QString, picture);
        QFETCH(QByteArray, tipKey);
        CMirovoDlg main;
        PlayInWindows(main, {Fixture("h264.ps")});
        QVERIFY(main.SetVolume(50));
        for (const QString& step : action.split(',', Qt::SkipEmptyParts)) {
            const QString what = step.section(' ', 1);
            if (step.startsWith("click"))
                QTest::mouseClick(Button(main, what.toLatin1().constData()), Qt::LeftButton);
            else
                QTest::keyClick(&main, what == "Up" ? Qt::Key_Up : Qt::Key_Down);
        }
        QPushButton* target = Button(main, button.toLatin1().constData());
        if (!picture.isEmpty())
            QTRY_VERIFY2(target->styleSheet().contains(picture + "_n.png"),
                         qPrintable(target->styleSheet()));
        QString tip;
        QVERIFY2(CLanguageParser::FindString(tipKey.constData(), tip, QString()),
                 "the tip's key is missing from the language table");
        QTRY_COMPARE(target->toolTip(), tip);
    }
};

QTEST_MAIN(MirovoDlgWiringTest)
#include "MirovoDlgWiringTest.moc"
