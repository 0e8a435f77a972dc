// The add-task wizard's step machine in its four modes, with the single-file page analysing real
// media, the folder page fed by an import worker, and a device-stream page in the stream slot.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "AddFolderItemDlg.h"
#include "AddSingleItemDlg.h"
#include "AddTaskDlg.h"
#include "CSkinButton.h"
#include "FakeAddSources.h"
#include "LanguageTables.h"
#include "LocalConfig.h"
#include "ModalAnswer.h"
#include "ParaSetWidget.h"
#include "ProgramFolder.h"
#include "TestEnv.h"

namespace {

// A bound on the library's verdict far beyond the time the verdict takes.
constexpr int kNeverMs = 60000;

// Turns the path from the shared test helper into a QString for the pages.
QString Fixture(const char* name)
{
    return QString::fromStdString(testenv::Fixture(name));
}

// Finds a list on the panel through the label in front of it: the label's text in the current
// language, then its buddy widget. The first match wins. The result is null when no label has that
// text or its buddy is no combo box, and the tests use it unchecked, so label and list must stay
// tied together.
QComboBox* PanelList(ParaSetWidget* panel, const char* key)
{
    const QString text = GetLanguageText(key);
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->text() == text)
            return qobject_cast<QComboBox*>(label->buddy());
    }
    return nullptr;
}

// The wizard's own buttons, Back, Next and Cancel: the last three of the bottom row.
QList<CSkinButton*> WizardButtons(AddTaskDlg& dlg)
{
    QList<CSkinButton*> buttons;
    QHBoxLayout* row = dlg.GetBottomHLayout();
    for (int i = 0; i < row->count(); ++i) {
        // Spacers in the row have no widget, so the cast gives null and they are passed over.
        if (auto* b = qobject_cast<CSkinButton*>(row->itemAt(i)->widget()))
            buttons << b;
    }
    // Buttons placed ahead of these three are cut off: of five, the last three remain. In the
    // result, index 0 is Back, 1 is Next and 2 is Cancel.
    return buttons.mid(buttons.size() - 3);
}

QLineEdit* TargetEdit(QWidget* page)
{
    // This relies on the saving-folder edit being the last line edit among the page's children.
    // Another one added after it would be picked up instead.
    return page->findChildren<QLineEdit*>().last();
}

}  // namespace

// One temporary folder and one configuration serve the whole run, so folders made by one test are
// still there for the next. Each test builds its own dialog or page and hands in its fakes before
// InitDialog. Slots such as OnBtnNextClicked are mostly called directly without exec, so a test
// reads the step, the result and the FinishedAddTask signal right after the call.
class AddTaskDlgTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        pendula::SetProgramFolder(m_dir->path());
        LoadAllLanguageTables();
        // The pages take this as their default saving folder, and the expected output paths below
        // are built on it. It must be set before the first page is built.
        LocalConfig::GetInstance()->SetOutputDir(m_dir->filePath("out"));
        SetCurrentLanguage(LANGUAGE_ENGLISH);
    }

    void cleanupTestCase() { LocalConfig::ReleaseInstance(); }

    // Editing has no source page: the wizard opens at step 1, Back is hidden and a single Next
    // ends it.
    void editModeOpensOnThePanel()
    {
        AddTaskDlg dlg(AddTaskDlg::MODE_MODIFY);
        QVERIFY(dlg.InitDialog());
        QCOMPARE(dlg.GetStep(), 1);
        MEDIA_PARA source{};
        source.nWidth = 1920;
        source.nHeight = 1080;
        // The source is given sound because the panel offers no audio for a source without it, and
        // the stored AAC settings could not be shown.
        source.nAudioType = AUDIO_INDEX_AAC;
        MEDIA_PARA stored{};
        stored.nFormat = FORMAT_AVI;
        stored.nVideoType = VIDEO_INDEX_MJPEG;
        stored.nAudioType = AUDIO_INDEX_AAC;
        stored.nSampleRate = 16000;
        stored.nAudioBitRate = 64000;
        stored.nWidth = 1280;
        stored.nHeight = 720;
        dlg.SetModifyPara(&source, &stored);
        QList<CSkinButton*> buttons = WizardButtons(dlg);
        QVERIFY(buttons.size() >= 3);
        QVERIFY(buttons[0]->isHidden());
        QSignalSpy finished(&dlg, &AddTaskDlg::FinishedAddTask);
        dlg.OnBtnNextClicked();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(finished.size(), 1);
        // Nothing was touched on the panel, so the stored settings must come back as they went in.
        MEDIA_PARA out{};
        dlg.GetTargetPara(&out);
        QCOMPARE(out.nFormat, int(FORMAT_AVI));
        QCOMPARE(out.nVideoType, int(VIDEO_INDEX_MJPEG));
        QCOMPARE(out.nWidth, 1280);
        QCOMPARE(out.nAudioBitRate, 64000);
        // A null target must be tolerated. There is nothing to compare, only that the call
        // returns.
        dlg.GetTargetPara(nullptr);
    }

    void singleFileModeWalksForwardAndBack()
    {
        // The fake probe keeps the address of this flag, so changing it later steers the next
        // verdict. It is declared before the dialog in order to outlive it.
        bool encrypted = false;
        AddTaskDlg dlg(AddTaskDlg::MODE_FILE);
        dlg.SetPreviewProbe(std::make_unique<FakePreviewProbe>(&encrypted));
        QVERIFY(dlg.InitDialog());
        AddSingleItemDlg* page = dlg.SingleFilePage();
        ModalAnswer answer;

        // Next with nothing chosen, then with a file the engine cannot read.
        dlg.OnBtnNextClicked();
        QCOMPARE(dlg.GetStep(), 0);
        QVERIFY(answer.SawOnly(GetLanguageText("FMT_SourceFileEmptyTip")));
        answer.Clear();
        page->ChooseSourceFile(Fixture("h264.flv"));
        // The refusal names the file and why: the engine reads no FLV container.
        const QString refusal = GetLanguageText("FMT_UnsupportTip") + "\nh264.flv: " +
                                GetLanguageText("FMT_ErrSourceContainer").arg("FLV");
        QVERIFY(answer.SawOnly(refusal));
        answer.Clear();
        // Next repeats the refusal of the unreadable file, with its reason, instead of claiming
        // that no file was chosen.
        dlg.OnBtnNextClicked();
        QCOMPARE(dlg.GetStep(), 0);
        QVERIFY(answer.SawOnly(refusal));
        answer.Clear();

        // An encrypted file first, then a clear one: the flag does not carry over.
        encrypted = true;
        page->ChooseSourceFile(Fixture("h264_aac.mp4"));
        encrypted = false;
        page->ChooseSourceFile(Fixture("mjpeg.avi"));
        QVERIFY(answer.Seen().isEmpty());
        QVERIFY(page->findChildren<QLabel*>().size() > 5);

        dlg.OnBtnNextClicked();
        QCOMPARE(dlg.GetStep(), 1);
        QVERIFY(!WizardButtons(dlg)[0]->isHidden());
        ParaSetWidget* panel = dlg.ParameterPanel();
        // mjpeg.avi has no sound: the panel offers no audio.
        QCOMPARE(PanelList(panel, "FMT_AudioCode")->count(), 1);
        PanelList(panel, "FMT_TargetFormat")->setCurrentIndex(FORMAT_AVI);
        // Going back must not lose the parameters: AVI was picked on the panel, and the next step
        // forward finds it still there.
        dlg.OnBtnBackClicked();
        QCOMPARE(dlg.GetStep(), 0);
        QVERIFY(WizardButtons(dlg)[0]->isHidden());
        dlg.OnBtnNextClicked();
        // The same source again keeps the user's choice on the panel.
        QCOMPARE(PanelList(panel, "FMT_TargetFormat")->currentIndex(), int(FORMAT_AVI));
        QSignalSpy finished(&dlg, &AddTaskDlg::FinishedAddTask);
        // At step 1 there is no further page, so this Next finishes the wizard and sends the
        // signal once.
        dlg.OnBtnNextClicked();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        ITEM_INFO item{};
        dlg.GetFileItemInfo(&item);
        QCOMPARE(item.nEncryptFlag, 0);
        QCOMPARE(item.nState, 0);
        QCOMPARE(QString::fromUtf8(item.szSrcName), QString("mjpeg.avi"));
        // The output takes the source's base name and the extension of the chosen format, here
        // .avi, inside the configured folder.
        QCOMPARE(QString::fromUtf8(item.szDstPath), m_dir->filePath("out") + "/mjpeg.avi");
        QVERIFY(QDir(m_dir->filePath("out")).exists());
        QCOMPARE(item.stSrcPara.nVideoType, int(VIDEO_INDEX_MJPEG));
        QVERIFY(item.stSrcPara.nWidth > 0);
        QCOMPARE(item.llFileSize, QFileInfo(Fixture("mjpeg.avi")).size());
        QCOMPARE(item.stDstPara.nFormat, int(FORMAT_AVI));
        // A source without sound must give a target without sound, whatever format was chosen.
        QCOMPARE(item.stDstPara.nAudioType, int(AUDIO_INDEX_NONE));
        dlg.GetFileItemInfo(nullptr);
    }

    void encryptedFileIsMarked()
    {
        bool encrypted = true;
        AddSingleItemDlg page;
        page.SetPreviewProbe(std::make_unique<FakePreviewProbe>(&encrypted));
        QVERIFY(page.InitDialog());
        // The verdict ends the wait, not the bound.
        page.SetProbeWaitMs(kNeverMs);
        QElapsedTimer clock;
        clock.start();
        page.ChooseSourceFile(Fixture("h264_aac.mp4"));
        // ChooseSourceFile returns only when the wait for the verdict is over. Less than a minute
        // on the clock shows that the answer itself ended it.
        QVERIFY(clock.elapsed() < kNeverMs);
        // Encryption is no reason to refuse the file. It is only noted in the record, and the
        // state stays 0.
        QVERIFY(page.CheckSingleFileInput());
        ITEM_INFO item{};
        page.GetFileItemInfo(&item);
        QCOMPARE(item.nEncryptFlag, 1);
        QCOMPARE(item.nState, 0);
        QCOMPARE(item.stSrcPara.nAudioType, int(AUDIO_INDEX_AAC));
    }

    // A library that never gives a verdict holds the page only for the bound: the file counts as
    // plain and the page takes input again.
    void aSilentLibraryHoldsThePageOnlyForTheBound()
    {
        // The flag says encrypted, so a record marked 0 at the end proves that the page fell back
        // to its own default and took nothing from the probe.
        bool encrypted = true;
        auto probe = std::make_unique<FakePreviewProbe>(&encrypted);
        probe->silent = true;
        AddSingleItemDlg page;
        page.SetPreviewProbe(std::move(probe));
        QVERIFY(page.InitDialog());
        // A short bound, as this test really has to wait it out.
        page.SetProbeWaitMs(100);
        page.ChooseSourceFile(Fixture("h264_aac.mp4"));
        QVERIFY(page.isEnabled());
        QVERIFY(page.CheckSingleFileInput());
        ITEM_INFO item{};
        page.GetFileItemInfo(&item);
        QCOMPARE(item.nEncryptFlag, 0);
    }

    void pageChecksRefuseBadSavingPaths_data()
    {
        QTest::addColumn<QString>("target");  // DIR stands for the test's folder
        QTest::addColumn<QString>("message");
        // An empty message means that the path is accepted. The second row fails because plain.txt
        // is a file and cannot hold a folder, the third needs two missing levels to be made.
        QTest::newRow("empty") << ""
                               << "FMT_TargetDirEmptyTip";
        QTest::newRow("under a file") << "DIR/plain.txt/sub"
                                      << "FMT_TargetDirCreateFailTip";
        QTest::newRow("created") << "DIR/new/deeper"
                                 << "";
    }

    void pageChecksRefuseBadSavingPaths()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        // The rows carry a mark because the folder's real name differs from run to run.
        target.replace("DIR", m_dir->path());
        QFile plain(m_dir->filePath("plain.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        bool encrypted = false;
        AddSingleItemDlg single;
        single.SetPreviewProbe(std::make_unique<FakePreviewProbe>(&encrypted));
        QVERIFY(single.InitDialog());
        // A readable file is chosen first, so that only the saving path can make the single-file
        // page refuse.
        single.ChooseSourceFile(Fixture("h264_aac.mp4"));
        TargetEdit(&single)->setText(target);

        // This worker has no records to find, and no import is started, so the folder page stays
        // empty throughout.
        auto worker = std::make_unique<FakeImportWorker>();
        AddFolderItemDlg folder;
        folder.SetImportWorker(std::move(worker));
        QVERIFY(folder.InitDialog());
        TargetEdit(&folder)->setText(target);

        ModalAnswer answer;
        QCOMPARE(single.CheckSingleFileInput(), message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(answer.Seen().isEmpty());
            QVERIFY(QDir(target).exists());
        } else {
            QVERIFY(answer.SawOnly(GetLanguageText(message.toLatin1())));
        }
        // The single page's box is removed from the list, since SawOnly below must see the folder
        // page's box alone.
        answer.Clear();
        // No folder was imported: with a usable saving path the refusal is the empty result.
        QVERIFY(!folder.CheckFolderInput());
        QVERIFY(answer.SawOnly(
            GetLanguageText(message.isEmpty() ? "FMT_SourceFileNullTip" : message.toLatin1())));
    }

    void folderImportFinishesByItself()
    {
        auto worker = std::make_unique<FakeImportWorker>();
        // The dialog takes ownership of the worker. The plain pointer stays usable for as long as
        // the dialog lives.
        FakeImportWorker* fake = worker.get();
        for (int i = 0; i < 7; ++i) {
            const QByteArray name = "file" + QByteArray::number(i) + ".ps";
            // The first file is silent; the batch still keeps its audio for the others.
            fake->found.push_back(
                MakeRecord(name.constData(), i == 0 ? AUDIO_INDEX_NONE : AUDIO_INDEX_G711A));
        }
        AddTaskDlg dlg(AddTaskDlg::MODE_FOLDER);
        dlg.SetImportWorker(std::move(worker));
        QVERIFY(dlg.InitDialog());
        // The table holds 500 tasks, file and stream rows together. With 120 files and no streams
        // the worker must be told of 500 - 120 = 380 free slots.
        std::vector<ITEM_INFO> existing(120);
        std::vector<STREAM_ITEM_INFO> streams;
        dlg.SetExistingTasks(&existing, &streams);
        QSignalSpy finished(&dlg, &AddTaskDlg::FinishedAddTask);
        ModalAnswer answer;
        QVERIFY(dlg.FolderPage()->ChooseSourceFolder(m_dir->path()));
        QCOMPARE(fake->lastFreeSlots, 380);
        // Next is disabled while the import runs and is enabled again once it has finished.
        QVERIFY(!WizardButtons(dlg)[1]->isEnabled());
        // Nobody presses Next here: the end of the import alone carries the wizard through to its
        // signal.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QVERIFY(WizardButtons(dlg)[1]->isEnabled());
        QVERIFY(answer.Seen().isEmpty());
        std::vector<ITEM_INFO> items;
        dlg.GetFolderItemList(&items);
        QCOMPARE(items.size(), size_t(7));
        // The batch shares one set of target parameters, but audio is settled file by file. The
        // silent file0.ps gets none and a sample rate of 0, while the other six keep G711A at
        // 64000.
        QCOMPARE(items[0].stDstPara.nAudioType, int(AUDIO_INDEX_NONE));
        QCOMPARE(items[0].stDstPara.nSampleRate, 0);
        for (size_t i = 1; i < items.size(); ++i) {
            QCOMPARE(items[i].stDstPara.nFormat, int(FORMAT_PS));
            QCOMPARE(items[i].stDstPara.nAudioType, int(AUDIO_INDEX_G711A));
            QCOMPARE(items[i].stDstPara.nAudioBitRate, 64000);
        }
        QCOMPARE(QString::fromUtf8(items[3].szDstPath), m_dir->filePath("out") + "/file3.ps");
    }

    void hiddenBatchImportsQueueAndHonourTheSlots()
    {
        auto worker = std::make_unique<FakeImportWorker>();
        FakeImportWorker* fake = worker.get();
        // The worker reports these seven records for each import, whatever path is asked for, so
        // it is the free slots that decide how many are taken.
        for (int i = 0; i < 7; ++i)
            fake->found.push_back(MakeRecord("a.ps", AUDIO_INDEX_AAC));
        AddTaskDlg dlg(AddTaskDlg::MODE_FOLDER);
        dlg.SetImportWorker(std::move(worker));
        QVERIFY(dlg.InitDialog());
        // 500 - 497 leaves three slots for seven records.
        std::vector<ITEM_INFO> existing(497);
        dlg.SetExistingTasks(&existing, nullptr);
        QSignalSpy finished(&dlg, &AddTaskDlg::FinishedAddTask);
        ModalAnswer answer;
        dlg.ImportFiles({"/media/a.ps"});
        dlg.ImportFiles({"/media/b.ps"});  // arrives while the first runs
        // The first batch fills the three free slots; the one queued behind it finds none left.
        QTRY_COMPARE_WITH_TIMEOUT(fake->imports, 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(fake->IsImporting(), false, 30000);
        QCOMPARE(fake->lastFreeSlots, 0);
        QCOMPARE(finished.size(), 1);
        // Four of the seven records did not fit, so the first message reports the overflow.
        QVERIFY(answer.Seen().front().contains(GetLanguageText("FMT_ValidFileOverflow")));
        std::vector<ITEM_INFO> items;
        dlg.GetFolderItemList(&items);
        QCOMPARE(items.size(), size_t(3));  // the first batch's, the only one handed over

        // Records on their way into the table take slots as its rows do.
        existing.resize(495);
        // The third argument counts records that are accepted but not yet rows: 500 - 495 - 3 = 2
        // slots.
        dlg.SetExistingTasks(&existing, nullptr, 3);
        answer.Clear();
        dlg.ImportFiles({"/media/d.ps"});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
        QCOMPARE(fake->lastFreeSlots, 2);
        dlg.GetFolderItemList(&items);
        // The list holds the new batch alone, not the earlier three records with two more behind
        // them.
        QCOMPARE(items.size(), size_t(2));

        // A full table leaves no slot at all.
        existing.resize(500);
        dlg.SetExistingTasks(&existing, nullptr);
        answer.Clear();
        dlg.ImportFiles({"/media/c.ps"});
        QTRY_COMPARE_WITH_TIMEOUT(fake->IsImporting(), false, 30000);
        // A batch with no room at all shows two messages, the last saying that no file is left. It
        // sends no signal, so the count stays at 2.
        QTRY_COMPARE_WITH_TIMEOUT(answer.Seen().size(), 2, 30000);
        QCOMPARE(fake->lastFreeSlots, 0);
        QVERIFY(answer.Seen().last().contains(GetLanguageText("FMT_SourceFileNullTip")));
        QCOMPARE(finished.size(), 2);
        QCOMPARE(dlg.GetStep(), 0);
    }

    // Both rows expect the same output path: a slash at the end of the folder must not be doubled.
    void folderOutputPathsFollowTheChosenFolder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("output");
        QTest::newRow("folder") << "OUT/sub"
                                << "OUT/sub/x.ps";
        QTest::newRow("trailing slash") << "OUT/sub/"
                                        << "OUT/sub/x.ps";
    }

    void folderOutputPathsFollowTheChosenFolder()
    {
        QFETCH(QString, target);
        QFETCH(QString, output);
        target.replace("OUT", m_dir->path());
        output.replace("OUT", m_dir->path());
        auto worker = std::make_unique<FakeImportWorker>();
        worker->found.push_back(MakeRecord("x.ps", AUDIO_INDEX_AAC));
        AddFolderItemDlg page;
        page.SetImportWorker(std::move(worker));
        QVERIFY(page.InitDialog());
        // No wizard surrounds the page here to work out the free slots, so the test supplies them
        // before the import.
        page.SetCapacity(500);
        TargetEdit(&page)->setText(target);
        QSignalSpy next(&page, &AddFolderItemDlg::AutoNext);
        QVERIFY(page.ImportFiles({"/media/x.ps"}));
        // The page itself takes one import at a time and refuses a second. Queueing it is the
        // dialog's work, as the hidden-batch test shows.
        QVERIFY(!page.ImportFiles({"/media/y.ps"}));
        QTRY_COMPARE_WITH_TIMEOUT(next.size(), 1, 30000);
        QVERIFY(page.CheckFolderInput());
        QVERIFY(QDir(target).exists());
        std::vector<ITEM_INFO> items;
        page.GetFolderItems(&items);
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(QString::fromUtf8(items[0].szDstPath), output);
        // The folder the user chose is kept, whatever the configured default.
        QCOMPARE(TargetEdit(&page)->text(), target);
        // A saving folder so deep that an output path would not fit its record is refused.
        TargetEdit(&page)->setText(m_dir->filePath(QString(250, 'd')));
        ModalAnswer answer;
        QVERIFY(!page.CheckFolderInput());
        QVERIFY(answer.SawOnly(GetLanguageText("FMT_TargetDirCreateFailTip")));
    }

    // The device is recognised by its address without regard to case: "Cam.Local" and "cam.local"
    // are the same source, so the panel keeps what the user chose.
    void streamModeKnowsTheSameDevice()
    {
        // The fake is declared before the dialog, which works with it through the slot, and its
        // record can be changed between two steps.
        FakeStreamPage device;
        qstrcpy(device.record.szIpAddress, "Cam.Local");
        device.record.nPort = 8000;
        device.record.stSrcPara.nWidth = 1920;
        device.record.stSrcPara.nHeight = 1080;
        device.record.stSrcPara.nAudioType = AUDIO_INDEX_G711A;
        AddTaskDlg dlg(AddTaskDlg::MODE_STREAM);
        dlg.SetStreamPage(device.Slot());
        QVERIFY(dlg.InitDialog());
        // A page that refuses its input must hold the wizard at step 0.
        device.accept = false;
        dlg.OnBtnNextClicked();
        QCOMPARE(dlg.GetStep(), 0);
        device.accept = true;
        dlg.OnBtnNextClicked();
        QCOMPARE(dlg.GetStep(), 1);
        ParaSetWidget* panel = dlg.ParameterPanel();
        PanelList(panel, "FMT_TargetFormat")->setCurrentIndex(FORMAT_MP4);
        dlg.OnBtnBackClicked();
        // Only the spelling changes. Port and media parameters stay the same, so nothing else can
        // make the device look new.
        qstrcpy(device.record.szIpAddress, "cam.local");
        dlg.OnBtnNextClicked();
        QCOMPARE(PanelList(panel, "FMT_TargetFormat")->currentIndex(), int(FORMAT_MP4));
        dlg.OnBtnNextClicked();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        STREAM_ITEM_INFO out{};
        dlg.GetStreamItemInfo(&out);
        QCOMPARE(out.stDstPara.nFormat, int(FORMAT_MP4));
        // The record handed over carries the latest spelling, not the one seen at the first step.
        QCOMPARE(QString::fromUtf8(out.szIpAddress), QString("cam.local"));
    }

    // Stream mode needs its page and folder mode its import worker before InitDialog. Without them
    // it returns false and no wizard is built.
    void streamModeWithoutItsPageFailsToBuild()
    {
        AddTaskDlg dlg(AddTaskDlg::MODE_STREAM);
        QVERIFY(!dlg.InitDialog());
        AddTaskDlg folder(AddTaskDlg::MODE_FOLDER);
        QVERIFY(!folder.InitDialog());
    }

    void cancelRejects()
    {
        AddTaskDlg dlg(AddTaskDlg::MODE_MODIFY);
        QVERIFY(dlg.InitDialog());
        // exec blocks until the dialog closes, so Cancel has to come from a timer that fires
        // inside its event loop. The wait makes sure the dialog is really the active modal window
        // before it is cancelled.
        QTimer::singleShot(0, [&dlg] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == &dlg, 30000);
            dlg.OnBtnCancelClicked();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    }

    // The analysis of a chosen file runs off the GUI thread: the window keeps its event loop,
    // takes no input and shows a busy pointer until the analysis ends.
    void analysingAFileKeepsTheWindowAliveAndBusy()
    {
        bool encrypted = false;
        AddSingleItemDlg page;
        page.SetPreviewProbe(std::make_unique<FakePreviewProbe>(&encrypted));
        QVERIFY(page.InitDialog());
        // The mutex guards both flags in a handshake between two threads: the analysis says that
        // it is holding, the GUI thread looks at the window, then releases it.
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false;
        bool released = false;
        // This runs on the analysis thread before the work begins and parks it there, so the busy
        // state lasts until the test has seen it.
        page.SetBeforeAnalysis([&] {
            std::unique_lock<std::mutex> lock(mutex);
            holding = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        });
        bool sawBusy = false;
        // The timer can fire only if ChooseSourceFile keeps the GUI event loop turning, and that
        // is the proof that the window stays alive.
        QTimer::singleShot(0, [&] {
            std::unique_lock<std::mutex> lock(mutex);
            // Waiting for the flag covers the case where the timer fires before the analysis
            // thread has started. Waiting releases the mutex, so that thread can set it.
            changed.wait_for(lock, std::chrono::seconds(60), [&] { return holding; });
            const QCursor* cursor = QApplication::overrideCursor();
            // The wait may also end by its time limit, so holding is part of the result: a look at
            // the window counts only while the analysis is parked.
            sawBusy = holding && cursor != nullptr && cursor->shape() == Qt::BusyCursor &&
                      !page.isEnabled();
            // Released whatever was seen, so that the analysis can end and a failure shows up in
            // the checks below.
            released = true;
            changed.notify_all();
        });
        page.ChooseSourceFile(Fixture("h264_aac.mp4"));
        QVERIFY(sawBusy);
        // The override cursor is put on a stack by Qt. None may be left once the file has been
        // analysed, or the whole application would keep the busy pointer.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(page.isEnabled());
    }
};

QTEST_MAIN(AddTaskDlgTest)
#include "AddTaskDlgTest.moc"
