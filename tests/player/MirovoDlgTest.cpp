// The main window over the real playback layers on the generated media: the start-up's
// configuration fallbacks, the ways of opening media with the row cap, resuming at the saved
// position, play-control refusals and the controls that the refresh timer keeps in step.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "CDlgShow.h"
#include "CGetDecryptKeyDlg.h"
#include "CMirovoDlg.h"
#include "CPlaylist.h"
#include "DialogTestSupport.h"
#include "GstRtspPeerProcess.h"
#include "HlsMedia.h"
#include "InputURLDlg.h"
#include "NonModalMessageBox.h"
#include "OpenInfo.h"
#include "PlayerCfgHelper.h"
#include "ProgramFolder.h"
#include "StepLatch.h"
#include "TcpRelay.h"
#include "TestHttpServer.h"
#include "UserSecretBox.h"

namespace {

// Upper limit in milliseconds for the QTRY waits. They poll and go on as soon as the condition
// holds, so the large value costs time only when a case fails.
constexpr int kWaitMs = 30000;

// With the variable unset the path becomes "/" plus the name, so a wrong setup shows up as a
// failed open in the case, not here.
QString Fixture(const char* name)
{
    return qEnvironmentVariable("SUITE_FIXTURES_DIR") + "/" + name;
}

// Replaces whatever the file held; the destructor of `file` closes it, so the text is on disk on
// return. A failed QVERIFY leaves this helper only: the case is marked as failed, but its body
// goes on.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Counts visible boxes only, so one that was closed but not yet deleted adds nothing.
int OpenMessageBoxes()
{
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += qobject_cast<NonModalMessageBox*>(w) != nullptr && w->isVisible() ? 1 : 0;
    return boxes;
}

// Whether an open message box says `text`.
bool BoxSays(const QString& text)
{
    // The label must match as a whole; a box whose text merely contains the words does not count.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<NonModalMessageBox*>(w) == nullptr || !w->isVisible())
            continue;
        for (const QLabel* label : w->findChildren<QLabel*>()) {
            if (label->text() == text)
                return true;
        }
    }
    return false;
}

// Opens `url` through the main window's open-URL dialog: types it and confirms, once; whether the
// dialog came and the open was taken.
bool OpenUrlThroughDialog(CMirovoDlg& main, const QString& url)
{
    bool typed = false;
    // The dialog runs its own event loop inside On_OpenURL, so the answer has to come from a timer
    // started before that call.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<InputURLDlg*>(QApplication::activeModalWidget());
        // Ticks before the dialog is up, or with another modal widget in front, do nothing.
        // `typed` keeps a tick that arrives while the dialog is still closing from confirming a
        // second time.
        if (dlg == nullptr || typed)
            return;
        typed = true;
        dlg->findChild<QComboBox*>("m_pComboURL")->setEditText(url);
        dlg->On_OK();
    });
    answer.start(20);
    // The order of the operands matters: `typed` is set by the timer during On_OpenURL, so it may
    // be read only after that call returns.
    return main.On_OpenURL() && typed;
}

}  // namespace

// QtTest runs init and cleanup around each case and around each data row, so no row sees files,
// message boxes or a program folder left by the one before. The cases build their own main window
// as a local, which is gone before cleanup runs.
class MirovoDlgTest : public QObject {
    Q_OBJECT

private:
    // Made by init and dropped by cleanup; dropping it deletes the folder with all that the case
    // wrote. Linked entries lose only their link, not the build's files behind it.
    std::unique_ptr<QTemporaryDir> m_dir;

    // A program folder of its own per case, with the skins, languages and language list of the
    // build beside it, so every case starts from the files it writes.
    QString Folder() const { return m_dir->path(); }

    // Works on a copy because WriteConfigFile takes a pointer to a non-const configuration. The
    // helper gets a key file inside the case's folder; a case that reads the file back uses a
    // helper on the same path.
    void WritePlayerConfig(const PlayerConfig& cfg)
    {
        PlayerConfig copy = cfg;
        PlayerCfgHelper helper(Folder() + "/key");
        QVERIFY(helper.WriteConfigFile(Folder() + "/PlayerConfig.xml", &copy));
    }

private slots:
    // Turns the standard locations to Qt's test folders before any case runs, so the user's own
    // settings are not touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const QString bin = QCoreApplication::applicationDirPath();
        // Links instead of copies let a case remove or replace an entry without changing the
        // build: StartupFallbacks removes the language list, and the skin change case puts a real
        // folder in place of "skins".
        for (const char* name : {"skins", "languages", "GlobalLanguageConfig.xml"})
            QVERIFY(QFile::link(bin + "/" + name, Folder() + "/" + name));
        // Set before the case body runs, so a window built there already finds its configuration,
        // skins and languages in the new folder.
        pendula::SetProgramFolder(Folder());
    }

    void cleanup()
    {
        // Boxes left open would be counted by the next case's OpenMessageBoxes. The loop runs over
        // a list returned by value, so deleting a box does not disturb it.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<NonModalMessageBox*>(w) != nullptr)
                delete w;
        }
        // The program folder is reset before the directory goes, so it never names a deleted path.
        pendula::SetProgramFolder(QString());
        m_dir.reset();
    }

    void StartupFallbacks_data()
    {
        QTest::addColumn<QByteArray>("playerConfig");  // "" none, "broken", else a language id
        QTest::addColumn<QByteArray>("globalConfig");  // "" none, else its document
        QTest::addColumn<bool>("languageList");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("skin");
        // Language 0 differs from the 1 that other sources lead to, so the result tells which file
        // was used: the broken player file must give 0, the readable one with "1" must give 1.
        const QByteArray chinese =
            "<GlobalConfig><Language>0</Language><Skin>0</Skin></GlobalConfig>";
        QTest::newRow("no file: the system's language")
            << QByteArray() << QByteArray() << true << 1 << 0;
        QTest::newRow("broken player file: the suite's file")
            << QByteArray("broken") << chinese << true << 0 << 0;
        QTest::newRow("player file wins over the suite's")
            << QByteArray("1") << chinese << true << 1 << 0;
        // Id 5 is not in the installed list, so the result is 0 and not the stored number.
        QTest::newRow("language not installed: the first installed")
            << QByteArray("5") << QByteArray() << true << 0 << 0;
        // The suite's file asks for 0, yet 1 is expected: without the list the configured id is
        // not taken over.
        QTest::newRow("no language list: English") << QByteArray() << chinese << false << 1 << 0;
    }

    void StartupFallbacks()
    {
        QFETCH(QByteArray, playerConfig);
        QFETCH(QByteArray, globalConfig);
        QFETCH(bool, languageList);
        QFETCH(int, language);
        QFETCH(int, skin);
        // The elements are never closed, so the document is not well-formed XML and cannot be
        // parsed. Any other non-empty value is a number that goes into an otherwise default
        // configuration.
        if (playerConfig == "broken") {
            WriteText(Folder() + "/PlayerConfig.xml", "<PlayerConfig><Setting>");
        } else if (!playerConfig.isEmpty()) {
            PlayerConfig cfg;
            cfg.setting.Language = playerConfig.toInt();
            WritePlayerConfig(cfg);
        }
        if (!globalConfig.isEmpty())
            WriteText(Folder() + "/GlobalConfig.xml", globalConfig);
        if (!languageList)
            QVERIFY(QFile::remove(Folder() + "/GlobalLanguageConfig.xml"));

        CMirovoDlg main;
        // Called without Init, so the row tests the reading of the configuration alone, with no
        // skin applied and nothing opened.
        main.ReadConfiguration();
        QCOMPARE(main.Config().setting.Language, language);
        QCOMPARE(main.Config().setting.Skin, skin);
        // No row sets this hot key, so the same default must come out whichever file was read or
        // missing.
        QCOMPARE(main.Config().setting.HotKeys[HOTKEY_OPEN_FILES], 67108943);
    }

    // The widgets of the main window whose style names a skin folder other than `skin`'s, and the
    // number that name `skin`'s.
    static std::pair<QStringList, int> SkinUsers(const CMirovoDlg& main, int skin)
    {
        QStringList others;
        int users = 0;
        // The slash after the number keeps skin 1 from matching a folder such as "/skins/10/".
        const QString own = QString("/skins/%1/").arg(skin);
        for (const QWidget* w : main.findChildren<QWidget*>()) {
            const QString sheet = w->styleSheet();
            // Widgets whose style names no skin folder are in neither result, which is why the
            // caller also checks the number of users.
            if (!sheet.contains("/skins/"))
                continue;
            if (sheet.contains(own))
                ++users;
            else
                others << w->metaObject()->className() + QString(":") + w->objectName();
        }
        return {others, users};
    }

    void SkinChangeReachesEveryPartAndIsSaved()
    {
        // A second skin beside the installed one: the same files under another folder.
        const QString installed = QCoreApplication::applicationDirPath() + "/skins/0";
        const QString skins = Folder() + "/skins";
        // "skins" is still the link made by init. It has to go before mkpath, which would
        // otherwise create "1" through the link, inside the build's own folder.
        QVERIFY(QFile::remove(skins));
        QVERIFY(QDir().mkpath(skins + "/1"));
        QVERIFY(QFile::link(installed, skins + "/0"));
        for (const QFileInfo& entry :
             QDir(installed).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries))
            QVERIFY(QFile::link(entry.absoluteFilePath(), skins + "/1/" + entry.fileName()));
        {
            CMirovoDlg main;
            QVERIFY(main.Init());
            main.show();
            QVERIFY(main.PlayArea()->SetPlayWndNum(4));
            QVERIFY(main.AddFilesToPlaylist({Fixture("h264.ts")}));
            // State 1 is playing. The file runs while the skin changes, and the same check further
            // down shows that neither the change nor the refused one interrupted it.
            QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(0), 1, kWaitMs);
            QCOMPARE(SkinUsers(main, 0).first, QStringList());

            QVERIFY(main.On_SkinIndexChanged(1));
            const auto [others, users] = SkinUsers(main, 1);
            QVERIFY2(others.isEmpty(), qPrintable(others.join('\n')));
            // An empty `others` alone would also pass if no widget named a skin at all; the lower
            // bound rules that out.
            QVERIFY2(users >= 10, qPrintable(QString::number(users)));
            QCOMPARE(main.Config().setting.Skin, 1);
            // A skin that is not there changes nothing.
            QVERIFY(!main.On_SkinIndexChanged(5));
            QCOMPARE(SkinUsers(main, 1).first, QStringList());
            QCOMPARE(main.Config().setting.Skin, 1);
            QCOMPARE(main.PlayArea()->GetWndPlayState(0), 1);
            QVERIFY(main.SaveAndTeardown());
        }
        // Read only after the block above has saved and destroyed the window, so this is what the
        // next start would find.
        QFile global(Folder() + "/GlobalConfig.xml");
        QVERIFY(global.open(QIODevice::ReadOnly));
        QVERIFY(global.readAll().contains("<Skin>1</Skin>"));
    }

    void MissingSkinFallsBackToTheDefaultAndIsSaved()
    {
        PlayerConfig cfg;
        // The case's folder has no skin 7, so Init must replace the configured number, not just
        // fail to load its files.
        cfg.setting.Skin = 7;
        WritePlayerConfig(cfg);
        {
            CMirovoDlg main;
            QVERIFY(main.Init());
            QCOMPARE(main.Config().setting.Skin, 0);
            // A style on the button shows that the fallback skin was really applied and not only
            // written into the configuration.
            QVERIFY(!main.findChild<QPushButton*>("m_pBtnPlayOrPause")->styleSheet().isEmpty());
            // Choosing the installed skin again keeps it applied and saved.
            QVERIFY(main.On_SkinIndexChanged(0));
            QVERIFY(!main.findChild<QPushButton*>("m_pBtnPlayOrPause")->styleSheet().isEmpty());
            QVERIFY(main.SaveAndTeardown());
        }
        QFile global(Folder() + "/GlobalConfig.xml");
        QVERIFY(global.open(QIODevice::ReadOnly));
        QVERIFY(global.readAll().contains("<Skin>0</Skin>"));
    }

    void OpenPaths_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("openWindows");
        QTest::newRow("one file") << QStringList{Fixture("h264.ts")} << 1 << 1;
        // The layout is left as it starts, with one window: all three files get a row, but only
        // the first is opened.
        QTest::newRow("several files, one window")
            << QStringList{Fixture("h264.ts"), Fixture("h264_aac.mp4"), Fixture("h264.flv")} << 3
            << 1;
        // Rows are told apart by path, so the second entry adds nothing.
        QTest::newRow("the same file twice is one row")
            << QStringList{Fixture("h264.ts"), Fixture("h264.ts")} << 1 << 1;
    }

    void OpenPaths()
    {
        QFETCH(QStringList, paths);
        QFETCH(int, rows);
        QFETCH(int, openWindows);
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        QVERIFY(main.AddFilesToPlaylist(paths));
        QCOMPARE(main.Playlist()->count(), rows);
        CDlgShow* area = main.PlayArea();
        // Opening goes on after AddFilesToPlaylist returns, so the state is polled, while the row
        // count above is checked at once.
        for (int i = 0; i < openWindows; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(area->GetWndPlayState(i) != 0, kWaitMs);
        QCOMPARE(area->GetWndFilePath(0), paths.front());
        QVERIFY(main.PlayerTimer() != nullptr && main.PlayerTimer()->isActive());
        QCOMPARE(OpenMessageBoxes(), 0);
    }

    void SeveralFilesOpenInTheLayoutsWindows()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        QVERIFY(main.PlayArea()->SetPlayWndNum(4));
        const QStringList paths{Fixture("h264.ts"), Fixture("h264_aac.mp4"), Fixture("h264.flv"),
                                Fixture("mjpeg.avi"), Fixture("h264_alaw.mkv")};
        QVERIFY(main.AddFilesToPlaylist(paths));
        QCOMPARE(main.Playlist()->count(), 5);
        // Files go to windows in the order given, paths[0] to window 0 up to paths[3] in window 3.
        // The fifth file has a row but no window, and the loop below checks that it did not land
        // outside the layout.
        for (int i = 0; i < 4; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndFilePath(i), paths[i], kWaitMs);
        for (int i = 4; i < CMirovoDlg::kMaxPlayWnds; ++i)
            QVERIFY(main.PlayArea()->GetWndFilePath(i).isEmpty());
    }

    void TwoHundredFiftyPathsGiveTwoHundredRowsAndOneMessage()
    {
        QStringList paths;
        for (int i = 0; i < 250; ++i) {
            // The number is padded to three digits, clip000.ts to clip249.ts. The links share one
            // target but have different paths, so they are not merged as duplicates.
            const QString path = QString("%1/clip%2.ts").arg(Folder()).arg(i, 3, 10, QChar('0'));
            QVERIFY(QFile::link(Fixture("h264.ts"), path));
            paths << path;
        }
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        // Going over the cap is not a failure: the call still returns true, the rows up to the cap
        // are kept, and the surplus 50 paths raise one message together instead of one each.
        QVERIFY(main.AddFilesToPlaylist(paths));
        QCOMPARE(main.Playlist()->count(), CMirovoDlg::kMaxPlaylistRows);
        QCOMPARE(OpenMessageBoxes(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndFilePath(0), paths.front(), kWaitMs);
    }

    void ReopenedFileResumesAtTheSavedPosition()
    {
        PlayerConfig cfg;
        cfg.setting.KeepPlayProgress = true;
        PlaylistFileConfig rec;
        // Media type 1 stands for a file here; a stream opened by URL gets 2.
        rec.MediaType = 1;
        rec.FilePath = Fixture("h264_aac.mp4");
        rec.FilePlayProgress = 2;
        cfg.playlist.push_back(rec);
        WritePlayerConfig(cfg);
        // The seek to the saved position lands beside the window: held, it shows that the open
        // asked for it (the clip is two seconds long: play alone reaches its end too).
        kinetra_test::StepLatch seeks(kinetra_test::StepLatch::Holds::Seeks);
        // Held before the window exists, so the seek cannot slip through before the case looks for
        // it.
        seeks.Hold(true);
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        // Init does not fill the playlist. The restored row has to be there before the file is
        // added, because it carries the saved position; the count staying at 1 shows that the open
        // used that row.
        QVERIFY(main.RestorePlaylist());
        QCOMPARE(main.Playlist()->count(), 1);
        QVERIFY(main.AddFilesToPlaylist({rec.FilePath}));
        QCOMPARE(main.Playlist()->count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(0) != 0, kWaitMs);
        // Exactly one seek is waiting, so the open asked for the position once. Only after the
        // release can the played time reach 2.
        QTRY_COMPARE_WITH_TIMEOUT(seeks.Waiting(), 1, kWaitMs);
        seeks.Hold(false);
        QTRY_VERIFY_WITH_TIMEOUT(main.PlayArea()->GetWndPlayedTime(0) >= 2, kWaitMs);
    }

    // A saved key whose user key file is gone or damaged is not read back: the row asks for its
    // key again and the user is told. A damaged user key file makes the save fail, leaving the
    // stored keys as they were; without one a new key file protects what is saved.
    void UnreadableUserKeyIsSaidAndNeverSwapped_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("user key file gone") << false;
        QTest::newRow("user key file damaged") << true;
    }

    void UnreadableUserKeyIsSaidAndNeverSwapped()
    {
        QFETCH(bool, damaged);
        const QString keyFile = UserSecretBox::DefaultKeyFilePath();
        const QString configPath = Folder() + "/PlayerConfig.xml";
        PlayerConfig cfg;
        PlaylistFileConfig rec;
        rec.MediaType = 1;
        rec.FilePath = Fixture("recording_h264_enc.rec");
        rec.IsEncrypt = 1;
        rec.DecryptKey = "secret12";
        cfg.playlist.push_back(rec);
        // This helper uses the default key file, the one the main window will look for, and not
        // the "/key" file of WritePlayerConfig. `stored` keeps the resulting bytes as the baseline
        // for the damaged row.
        QVERIFY(PlayerCfgHelper().WriteConfigFile(configPath, &cfg));
        QFile config(configPath);
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray stored = config.readAll();
        config.close();
        QVERIFY(!stored.contains("secret12"));
        // Removed in both rows; the damaged row then puts a file in its place that is no usable
        // key.
        QFile::remove(keyFile);
        if (damaged)
            WriteText(keyFile, "xyz");

        {
            CMirovoDlg main;
            QVERIFY(main.Init());
            QVERIFY(main.RestorePlaylist());
            OpenInfo row;
            QVERIFY(main.Playlist()->GetOpenInfoByRow(0, &row));
            QVERIFY(row.strKey.isEmpty());
            // The whole list is compared, so this one message must be the only one raised.
            QCOMPARE(dialogtest::TakeRefusals(),
                     QStringList{"Information|Saved decryption keys could not be read back (the "
                                 "user key file is missing or damaged); they will be asked for "
                                 "again."});
            // Gives the save a new key to write, so a save that went through despite the damaged
            // key file would change the stored bytes.
            QVERIFY(main.Playlist()->SetDecryptKey(rec.FilePath, "newkey"));
            // The result is not checked because the two rows differ: with the damaged key file the
            // save is meant to fail.
            main.SaveAndTeardown();
        }
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray saved = config.readAll();
        QVERIFY(!saved.contains("newkey"));
        if (damaged) {
            QCOMPARE(saved, stored);
            // Cleared away here so that later cases do not meet the damaged key file.
            QFile::remove(keyFile);
        } else {
            PlayerConfig back;
            // Reading back through the default key file shows that the save made a new one and
            // that it opens what was saved with it.
            QVERIFY(PlayerCfgHelper().ReadConfigFile(configPath, &back));
            QCOMPARE(back.playlist.front().DecryptKey, QString("newkey"));
        }
    }

    void EncryptedFilesAskForKeysOnceBeforeAnyOpens()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        QVERIFY(main.PlayArea()->SetPlayWndNum(4));
        // Answers every key dialog with Cancel and counts them, with the files each one asks for.
        QList<int> asked;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CGetDecryptKeyDlg*>(QApplication::activeModalWidget());
            if (dlg == nullptr)
                return;
            std::map<QString, QString> keys;
            // The map has one entry for each file the dialog asks about, so its size is the number
            // of files.
            dlg->GetFileKeyMap(keys);
            asked << static_cast<int>(keys.size());
            dlg->reject();
        });
        answer.start(20);
        const QStringList paths{Fixture("recording_h264_enc.rec"), Fixture("h264.ts"),
                                Fixture("recording_h265_enc.rec")};
        QVERIFY(main.AddFilesToPlaylist(paths));
        // The list has one entry per dialog, so {2} means a single dialog for both encrypted
        // files; a dialog per file would give {1, 1}.
        QTRY_COMPARE_WITH_TIMEOUT(asked, QList<int>{2}, kWaitMs);
        QCOMPARE(main.Playlist()->count(), 3);
        // Cancel holds back the whole batch: even h264.ts, which needs no key, is not opened,
        // though all three files keep their rows.
        for (int i = 0; i < CMirovoDlg::kMaxPlayWnds; ++i)
            QVERIFY(main.PlayArea()->GetWndFilePath(i).isEmpty());
    }

    void FileEndFollowsThePlayMode_data()
    {
        // The row labels tell what each mode number does. There are two rows in the playlist, so
        // endedRow 1 is the last one: mode 2 stops there, while mode 4 goes on at row 0.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("endedRow");
        QTest::addColumn<int>("nextRow");  // -1: the window stops
        QTest::newRow("single play stops") << 1 << 0 << -1;
        QTest::newRow("playlist order takes the next row") << 2 << 0 << 1;
        QTest::newRow("playlist order stops after the last row") << 2 << 1 << -1;
        QTest::newRow("loop single file plays it again") << 3 << 1 << 1;
        QTest::newRow("loop playlist goes on at the first row") << 4 << 1 << 0;
    }

    void FileEndFollowsThePlayMode()
    {
        QFETCH(int, mode);
        QFETCH(int, endedRow);
        QFETCH(int, nextRow);
        const QStringList rows{Fixture("h264.ts"), Fixture("h264_aac.mp4")};
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        QVERIFY(main.SetPlayMode(mode));
        QVERIFY(main.AddFilesToPlaylist(rows));
        // Adding a listed file again makes no new row but opens it, which puts the row that is to
        // end into window 0.
        QVERIFY(main.AddFilesToPlaylist({rows[endedRow]}));
        CDlgShow* area = main.PlayArea();
        QTRY_VERIFY_WITH_TIMEOUT(area->GetWndPlayState(0) == 1, kWaitMs);
        QCOMPARE(area->GetWndFilePath(0), rows[endedRow]);
        // The end of window 0's file is reported by hand, so the case does not depend on the
        // length of the clips.
        QVERIFY(main.On_FilePlayEnd(0));
        if (nextRow < 0) {
            // State 3 is what a window shows when its file has ended and nothing follows.
            QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(0), 3, kWaitMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(area->GetWndPlayState(0) == 1, kWaitMs);
            QCOMPARE(area->GetWndFilePath(0), rows[nextRow]);
        }
    }

    void ClosingKeepsThePlaylistForTheNextStart()
    {
        const QStringList paths{Fixture("h264.ts"), Fixture("h264_aac.mp4")};
        {
            CMirovoDlg main;
            QVERIFY(main.Init());
            main.show();
            QVERIFY(main.AddFilesToPlaylist(paths));
            // Escape must not dismiss the main window; only close() ends it.
            QTest::keyClick(&main, Qt::Key_Escape);
            QVERIFY(main.isVisible());
            main.close();
            QVERIFY(main.SaveAndTeardown());
        }
        CMirovoDlg next;
        QVERIFY(next.Init());
        QVERIFY(next.RestorePlaylist());
        QCOMPARE(next.Playlist()->count(), 2);
        OpenInfo row;
        // Row 1 is checked as well as the count, so the order of the files must survive too.
        QVERIFY(next.Playlist()->GetOpenInfoByRow(1, &row));
        QCOMPARE(row.strPath, paths[1]);
    }

    void ClosingSavesTheOpenWindowsProgressBeforeTheRows()
    {
        PlayerConfig cfg;
        cfg.setting.KeepPlayProgress = true;
        WritePlayerConfig(cfg);
        const QString path = Fixture("h264_aac.mp4");
        {
            CMirovoDlg main;
            QVERIFY(main.Init());
            main.show();
            QVERIFY(
                main.SetPlayMode(3));  // loops, so the file is still open when the window closes
            QVERIFY(main.AddFilesToPlaylist({path}));
            QTRY_VERIFY_WITH_TIMEOUT(main.PlayArea()->GetWndPlayedTime(0) >= 1, kWaitMs);
            // Pausing holds the position at 1 or more until the teardown saves it.
            QVERIFY(main.PlayArea()->PausePlay());
            QVERIFY(main.SaveAndTeardown());
        }
        PlayerConfig saved;
        PlayerCfgHelper helper(Folder() + "/key");
        QVERIFY(helper.ReadConfigFile(Folder() + "/PlayerConfig.xml", &saved));
        // One playlist row gives two records: first the open window's, with its progress, then the
        // row itself with progress 0. Both name the same path, so only their order tells them
        // apart.
        QCOMPARE(saved.playlist.size(), size_t{2});
        QCOMPARE(saved.playlist[0].FilePath, path);
        QVERIFY(saved.playlist[0].FilePlayProgress >= 1);
        QCOMPARE(saved.playlist[1].FilePath, path);
        QCOMPARE(saved.playlist[1].FilePlayProgress, 0);
    }

    void OpenUrlPlaysTheStreamAndListsIt()
    {
        // Declared before the window, so the stream's source outlives the window that plays it.
        testpeer::GstRtspPeerProcess peer({"--seconds", "60"});
        QVERIFY(peer.Port() > 0);
        const QString url = QString::fromStdString(peer.Url());
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        QVERIFY(OpenUrlThroughDialog(main, url));
        CDlgShow* area = main.PlayArea();
        QCOMPARE(area->GetWndMediaType(0), 2);
        QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(0), 1, kWaitMs);
        QCOMPARE(main.Playlist()->count(), 1);
        OpenInfo row;
        QVERIFY(main.Playlist()->GetOpenInfoByRow(0, &row));
        QCOMPARE(row.nMediaType, 2);
        QCOMPARE(row.strPath, url);
        QVERIFY(!main.Config().urlRecords.empty());
        QCOMPARE(main.Config().urlRecords.front(), url);
        // A stream is neither paused nor stepped.
        QVERIFY(main.On_PlayOrPause());
        QCOMPARE(area->GetWndPlayState(0), 1);
        QVERIFY(!main.On_FrameForward());
        QCOMPARE(OpenMessageBoxes(), 1);
    }

    // A camera lost while the user watches it is told at once by the box, whether its connection
    // was cut on the way while it keeps listening or it hangs with the connection open: never the
    // last picture frozen under "Playing", nor a quiet return to "Ready".
    void LostCameraIsToldWithTheBox_data()
    {
        QTest::addColumn<bool>("hang");
        QTest::newRow("connection cut") << false;
        QTest::newRow("camera hangs") << true;
    }

    void LostCameraIsToldWithTheBox()
    {
        QFETCH(bool, hang);
        testpeer::GstRtspPeerProcess peer({"--seconds", "60", "--live", "1"});
        QVERIFY(peer.Port() > 0);
        // The relay stands between the player and the camera, so the connection can be cut while
        // the camera itself stays up. The window must therefore open the relay's URL, not the
        // peer's.
        testpeer::TcpRelay relay(peer.Port());
        QVERIFY(relay.Port() > 0);
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        QVERIFY(OpenUrlThroughDialog(main, QString::fromStdString(relay.Url())));
        auto* status = main.findChild<QLabel*>("m_pLabPlayStatus");
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Playing"), kWaitMs);
        const QString told = "Net Stream Disconnect!";
        // Rules out a box that was already there before the loss.
        QVERIFY(!BoxSays(told));
        if (hang)
            peer.Hang();
        else
            relay.Cut();
        // The silence limit is 5 s: the box comes within a second of it.
        QTRY_VERIFY_WITH_TIMEOUT(BoxSays(told), 6000);
        // Not polled: by the time the user is told, the window must already be closed. The status
        // label may follow a little later.
        QCOMPARE(main.PlayArea()->GetWndPlayState(0), 0);
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Ready"), kWaitMs);
    }

    // An HLS stream starts from the media header its first segment brings, after the open: the
    // status and the play button follow it, never left at "Ready" with the play picture.
    void HlsStreamShowsItsPlayingControls()
    {
        const testhttp::HlsMedia& media = testhttp::HlsMedia::Get();
        QVERIFY(!media.files.empty());
        testhttp::TestHttpServer::Options options;
        options.files = media.files;
        // Live: the stream does not end with its few segments while the test looks at it.
        options.files["/index.m3u8"] = media.livePlaylist;
        testhttp::TestHttpServer server(options);
        const QString url = QString::fromStdString(server.Url("/index.m3u8"));
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        QVERIFY(OpenUrlThroughDialog(main, url));
        CDlgShow* area = main.PlayArea();
        // The window has its path as soon as the open returns; the playing state is polled because
        // it comes with the first segment.
        QCOMPARE(area->GetWndFilePath(0), url);
        QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(0), 1, kWaitMs);
        QCOMPARE(area->GetWndMediaType(0), 2);
        auto* status = main.findChild<QLabel*>("m_pLabPlayStatus");
        auto* play = main.findChild<QPushButton*>("m_pBtnPlayOrPause");
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Playing"), kWaitMs);
        // While playing, the button shows the pause picture, that is, what a click would do next.
        QVERIFY(play->styleSheet().contains("main_pause_n.png"));
        QVERIFY(main.findChild<QPushButton*>("m_pBtnStop")->isEnabled());
    }

    void PlayControlRefusedWithNothingOpen()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        // Each control must report the refusal by its return value alone; the count at the end
        // checks that no box was raised.
        QVERIFY(!main.On_Fast());
        QVERIFY(!main.On_Slow());
        QVERIFY(!main.On_FrameForward());
        QVERIFY(!main.On_FrameBackward());
        QVERIFY(!main.On_SetPlayProgress(1000));
        // Play with no row chosen opens nothing and is no fault.
        QVERIFY(main.On_PlayOrPause());
        QCOMPARE(main.PlayArea()->GetWndPlayState(0), 0);
        QCOMPARE(OpenMessageBoxes(), 0);
    }

    void TimerKeepsTheControlsInStep()
    {
        CMirovoDlg main;
        QVERIFY(main.Init());
        main.show();
        auto* stop = main.findChild<QPushButton*>("m_pBtnStop");
        auto* frames = main.findChild<QLabel*>("m_pLabFrameIndex");
        auto* status = main.findChild<QLabel*>("m_pLabPlayStatus");
        QVERIFY(!stop->isEnabled());
        QCOMPARE(status->text(), QString("Ready"));
        QVERIFY(main.AddFilesToPlaylist({Fixture("h264.ts")}));
        QTRY_VERIFY_WITH_TIMEOUT(main.PlayArea()->GetPlayState() == 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled(), kWaitMs);
        // The total must be above 0, or a label ending in "/0" would pass before the file's frames
        // are known.
        QTRY_VERIFY_WITH_TIMEOUT(
            frames->text().endsWith("/" + QString::number(main.PlayArea()->GetFileTotalFrames())) &&
                main.PlayArea()->GetFileTotalFrames() > 0,
            kWaitMs);
        QCOMPARE(status->text(), QString("Playing"));
        QVERIFY(main.On_PlayOrPause());
        // State 2 is paused, and the label follows it as "Pause".
        QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetPlayState(), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Pause"), kWaitMs);
        QVERIFY(main.On_Stop());
        QTRY_VERIFY_WITH_TIMEOUT(!stop->isEnabled(), kWaitMs);
        // Not polled: once the stop button is disabled, the frame label and the status must have
        // been reset with it.
        QCOMPARE(frames->text(), QString());
        QCOMPARE(status->text(), QString("Ready"));
    }
};

// Makes the QApplication that the widgets need and runs the slots. The class is declared in this
// .cpp, so its moc output has to be included here, after the class.
QTEST_MAIN(MirovoDlgTest)
#include "MirovoDlgTest.moc"
