// The sibling programs and the panorama window over the fake playback layers. The sibling is a tiny
// script in the program folder that writes the arguments it received, one a line, so the test
// reads exactly what the player passed: the language id, the file of a paused or playing local
// window as one argument whatever it holds, and the skin.
#include <QAction>
#include <QMenu>
#include <QTimer>

#include "CToolsMenu.h"
#include "MainWndBench.h"
#include "PlayerHotKey.h"
#include "Velund.h"

namespace {

// A sibling program that records its arguments in "<name>.args" beside itself.
bool WriteRecordingSibling(const QString& path)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    // The list is built in a .tmp file and renamed at the end, because ReceivedArguments only
    // waits for the .args file to exist; written in place, it could be read half full. "$@" and
    // printf '%s\n' keep blanks and quotes inside an argument as they are.
    script.write(
        "#!/bin/sh\n"
        "out=\"$0.args\"\n"
        ": > \"$out.tmp\"\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
        "mv \"$out.tmp\" \"$out\"\n");
    // Closed before anything starts it: the text must be on disk, and Linux refuses to run a file
    // that is still open for writing.
    script.close();
    return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner);
}

// The arguments the sibling at `path` received, once it has written them.
QStringList ReceivedArguments(const QString& path)
{
    QFile file(path + ".args");
    // The open is tried only once the file exists. On a timeout the placeholder makes the caller's
    // comparison fail with a readable value instead of an empty list.
    if (!QTest::qWaitFor([&] { return file.exists(); }, MainWndBench::kWaitMs) ||
        !file.open(QIODevice::ReadOnly))
        return {"(not started)"};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Every argument ends in a newline, so the split leaves an empty last entry: "1\n0\n" gives
    // "1", "0" and "". With no arguments, the single empty entry goes and the list is empty.
    lines.removeLast();
    return lines;
}

QAction* Entry(const CMirovoDlg& main, const char* name)
{
    return main.findChild<QAction*>(name);
}

}  // namespace

// Each test builds its own MainWndBench, so no window state passes from one to the next. In the
// play states compared here 1 is playing, 2 paused and 3 stopped.
class MirovoDlgToolsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests and points QStandardPaths at test locations, away from the user's
    // own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void SiblingArguments_data()
    {
        QTest::addColumn<QString>("state");  // the selected window
        QTest::addColumn<QString>("from");   // "toolbox" or the menu entry
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("withFile");
        // Quotes and a double blank would show up as split or altered arguments if the path went
        // through a command line that is parsed again.
        const QString quoted = "paused /media/a \"quoted\" name with  blanks.mp4";
        // A file is playing, yet none is expected: the toolbox start passes 1 and 0 only, while
        // the menu entry adds the path.
        QTest::newRow("toolbox while a file plays") << "playing"
                                                    << "toolbox" << 1 << false;
        QTest::newRow("menu on a paused local file") << quoted << "m_pActConvert" << 1 << true;
        QTest::newRow("menu on a playing file, German") << "playing"
                                                        << "m_pActConvert" << 7 << true;
        QTest::newRow("menu on a stream") << "stream"
                                          << "m_pActConvert" << 1 << false;
        QTest::newRow("menu on a stopped window") << "stopped"
                                                  << "m_pActConvert" << 1 << false;
        QTest::newRow("menu, nothing open") << "idle"
                                            << "m_pActConvert" << 0 << false;
    }

    void SiblingArguments()
    {
        QFETCH(QString, state);
        QFETCH(QString, from);
        QFETCH(int, language);
        QFETCH(bool, withFile);
        MainWndBench bench;
        QVERIFY(bench.initialised);
        const QString sibling = bench.Folder() + "/Quintara";
        QVERIFY(WriteRecordingSibling(sibling));
        // Set before the start, because the id is the first argument the sibling receives.
        QVERIFY(bench.main->On_ChangeLanguage(language));
        QString path = "/media/clip.mp4";
        if (state.startsWith("paused ")) {
            // Drops the seven characters of "paused " and leaves the path exactly as the row gives
            // it.
            path = state.mid(7);
            QVERIFY(bench.PlayFile(0, path));
            QVERIFY(bench.area->PlayOrPause());
            QCOMPARE(bench.area->GetWndPlayState(0), 2);
        } else if (state == "playing" || state == "stopped") {
            // The stopped row plays first too, so it shows that a window which had a file no
            // longer passes it on.
            QVERIFY(bench.PlayFile(0, path));
            if (state == "stopped")
                QVERIFY(bench.area->StopWnd(0));
        } else if (state == "stream") {
            QVERIFY(bench.PlayStream(0, false));
        }
        if (from == "toolbox") {
            QVERIFY(bench.main->On_ShowToolsDlg());
            auto* tools = bench.main->findChild<CToolsMenu*>();
            QVERIFY(tools != nullptr && tools->isVisible());
            tools->On_ShowFileConvertDlg();
        } else {
            // The temporary byte array lives until the end of the whole expression, so the pointer
            // stays valid during the lookup.
            Entry(*bench.main, from.toLatin1().constData())->trigger();
        }
        // The order is language, file if there is one, then skin: the German row expects 7,
        // /media/clip.mp4, 0. Comparing whole lists also catches an extra argument.
        QStringList expected{QString::number(language)};
        if (withFile)
            expected << path;
        expected << "0";
        QCOMPARE(ReceivedArguments(sibling), expected);
    }

    void MissingOrBrokenSiblingIsShown()
    {
        MainWndBench bench;
        QVERIFY(!bench.main->On_ShowTrimovaDlg(false));
        QTRY_VERIFY_WITH_TIMEOUT(MainWndBench::OpenBoxTexts().contains("Need Trimova"),
                                 MainWndBench::kWaitMs);
        // A file that cannot run is a failed start, not a success.
        QFile notRunnable(bench.Folder() + "/Fusendo");
        // Opening for writing creates an empty file without execute permission, so the program is
        // found but cannot start.
        QVERIFY(notRunnable.open(QIODevice::WriteOnly));
        notRunnable.close();
        QVERIFY(!bench.main->On_ShowFusendoDlg(false));
        QTRY_VERIFY_WITH_TIMEOUT(MainWndBench::OpenBoxTexts().contains("Cannot start Fusendo"),
                                 MainWndBench::kWaitMs);
    }

    void ToolboxPopupNeverStopsThePlayAreaPainting()
    {
        MainWndBench bench;
        QVERIFY(bench.main->On_ShowToolsDlg());
        auto* tools = bench.main->findChild<CToolsMenu*>();
        QVERIFY(tools->isVisible());
        QVERIFY(bench.area->updatesEnabled());
        // The same call closes the popup when it is open, so painting is checked both with it
        // shown and after it.
        QVERIFY(bench.main->On_ShowToolsDlg());
        QVERIFY(!tools->isVisible());
        QVERIFY(bench.area->updatesEnabled());
    }

    // While the panorama window is open the grid's playing windows pause; they resume after it,
    // and a window paused before stays paused. The panorama window answers the user's keys.
    void PanoramaPausesTheGridAndTakesTheUsersKeys()
    {
        PlayerConfig cfg;
        SetDefaultPlayerSetting(&cfg);
        cfg.setting.Language = 1;
        const int stop = (Qt::ControlModifier | Qt::AltModifier | Qt::Key_X).toCombined();
        const int exit = (Qt::ControlModifier | Qt::AltModifier | Qt::Key_E).toCombined();
        cfg.setting.HotKeys[HOTKEY_STOP] = stop;
        cfg.setting.HotKeys[HOTKEY_EXIT] = exit;
        MainWndBench bench(&cfg);
        QVERIFY(bench.area->SetPlayWndNum(4));
        QVERIFY(bench.PlayFile(0));
        QVERIFY(bench.PlayFile(1, "/media/other.mp4"));
        QVERIFY(bench.area->GetPlayWnd(1)->Pause());

        // -1 matches none of the expected states, so the comparisons fail if the timer never finds
        // the panorama window.
        int gridWhileOpen[2] = {-1, -1};
        int panoramaPlaying = -1;
        int panoramaAfterStop = -1;
        // On_ShowPanoDlg does not return until the panorama closes, so this timer, started
        // beforehand, does the checking and closing from inside the modal event loop.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto* velund = qobject_cast<Velund*>(QApplication::activeModalWidget());
            if (velund == nullptr || !velund->isVisible())
                return;
            // Stopped first so that the answer is given once; a later tick would overwrite the
            // recorded states.
            answer.stop();
            gridWhileOpen[0] = bench.area->GetWndPlayState(0);
            gridWhileOpen[1] = bench.area->GetWndPlayState(1);
            panoramaPlaying = velund->PlayWnd()->GetPlayState();
            QTest::keyClick(velund, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
            // Read between the two keys, since the second one closes the window.
            panoramaAfterStop = velund->PlayWnd()->GetPlayState();
            QTest::keyClick(velund, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
        });
        answer.start(20);
        QVERIFY(bench.main->On_ShowPanoDlg(false));
        QCOMPARE(gridWhileOpen[0], 2);
        QCOMPARE(gridWhileOpen[1], 2);
        QCOMPARE(panoramaPlaying, 1);
        QCOMPARE(panoramaAfterStop, 3);
        QCOMPARE(bench.area->GetWndPlayState(0), 1);
        QCOMPARE(bench.area->GetWndPlayState(1), 2);
        QVERIFY(bench.main->findChild<Velund*>() == nullptr);
    }

    void PanoramaThatCannotStartLeavesTheGridPlaying()
    {
        MainWndBench bench;
        QVERIFY(bench.PlayFile(0));
        // Set only after window 0 has opened its file, so that the failure hits the panorama's
        // open and not the grid's.
        FakeKinetra::Get().SetResult("Kntr4_OpenFile", 0);
        QVERIFY(bench.main->On_ShowPanoDlg(false));
        QCOMPARE(bench.area->GetWndPlayState(0), 1);
        QTRY_VERIFY_WITH_TIMEOUT(MainWndBench::OpenBoxTexts().contains("Information"),
                                 MainWndBench::kWaitMs);
        QVERIFY(bench.main->findChild<Velund*>() == nullptr);
    }
};

QTEST_MAIN(MirovoDlgToolsTest)
#include "MirovoDlgToolsTest.moc"
