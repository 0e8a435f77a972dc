// The main window's commands that open dialogs or take input from outside, over the real tables
// and import: Browse for a task's output folder, editing a task's target parameters in the wizard,
// the key dialog from a double click and from the context menu, the context menu's entries, files
// and folders dropped on the window, Batch Add naming the files it leaves out as the command line
// does (of many, the first few, the rest counted and logged), encrypted recordings told through
// the wizard (also when the playback layer tells late) and the drop, and switching the language in
// the settings.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include "AddFolderItemDlg.h"
#include "AddSingleItemDlg.h"
#include "AddTaskDlg.h"
#include "FfmpegClip.h"
#include "FileCvtStateWidget.h"
#include "FileCvtTableWidget.h"
#include "FileTaskQueue.h"
#include "MainWindowKit.h"
#include "MessageBoxCatcher.h"
#include "ModalAnswer.h"
#include "ModalDriver.h"
#include "ParaSetWidget.h"
#include "SecretKeyTyping.h"
#include "SystemSettingDlg.h"

using devicetest::MessageBoxCatcher;
using filetaskkit::Fixture;
using filetaskkit::MakeItem;

namespace {

constexpr int kBoundMs = 120000;

// The parameter panel's list captioned with `key`'s text.
QComboBox* PanelList(QWidget* panel, const char* key)
{
    const QString caption = GetLanguageText(QString::fromLatin1(key));
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->text() == caption) {
            return qobject_cast<QComboBox*>(label->buddy());
        }
    }
    return nullptr;
}

// A popup menu as text: one entry per action ("-" for a separator, "(off)" after a disabled one).
QStringList MenuEntries(const QMenu& menu)
{
    QStringList entries;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            entries << QStringLiteral("-");
        } else {
            entries << action->text() + (action->isEnabled() ? QString() : QStringLiteral("(off)"));
        }
    }
    return entries;
}

// Entries given by language key; a key ending in '!' is expected disabled.
QStringList Expected(std::initializer_list<const char*> keys)
{
    QStringList entries;
    for (const char* key : keys) {
        QString name = QString::fromLatin1(key);
        if (name == QLatin1String("-")) {
            entries << name;
            continue;
        }
        const bool off = name.endsWith(QLatin1Char('!'));
        name.remove(QLatin1Char('!'));
        entries << GetLanguageText(name) + (off ? QStringLiteral("(off)") : QString());
    }
    return entries;
}

// Answers the folder dialog with `folder`.
std::function<bool(QWidget*)> ChooseFolder(const QString& folder)
{
    return [folder](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog != nullptr) {
            dialog->setDirectory(folder);
            static_cast<QDialog*>(dialog)->accept();
        }
        return dialog != nullptr;
    };
}

// The page's clock for the playback library's verdict jumps 5 s on once the wait has set its bound,
// and the verdict is held until the wait has looked at that clock twice since: the verdict always
// comes well past where a bound shorter than 5 s would have ended the wait.
void MakeVerdictLate(AddSingleItemDlg* page)
{
    auto reads = std::make_shared<std::atomic<int>>(0);
    page->SetVerdictClock([reads] {
        const auto now = std::chrono::steady_clock::now();
        return reads->fetch_add(1) == 0 ? now : now + std::chrono::seconds(5);
    });
    page->SetBeforeVerdict([reads] {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reads->load() < 3 && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
}

// How long a queue of small fixtures may take on a loaded machine.
constexpr int kQueueBoundMs = 120000;

// Collects what the program logs while it lives, from any thread.
class LogCatcher {
public:
    LogCatcher() : m_previous(qInstallMessageHandler(&LogCatcher::Catch)) {}
    ~LogCatcher() { qInstallMessageHandler(m_previous); }
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;

    static QStringList Lines()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }

private:
    static void Catch(QtMsgType /*type*/, const QMessageLogContext& /*context*/,
                      const QString& text)
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_lines << text;
    }

    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

}  // namespace

class QuintarCommandsTest : public MainWindowTest {
    Q_OBJECT

    ITEM_INFO Row(int row) const { return m_dlg->FileTable()->GetRowItem(row); }

    // The output panel's folder, the window's one read-only edit.
    QString OutDirText() const
    {
        for (const QLineEdit* edit : m_dlg->findChildren<QLineEdit*>()) {
            if (edit->isReadOnly()) {
                return edit->text();
            }
        }
        return {};
    }

    void AddEncryptedRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            ITEM_INFO item = MakeItem(Fixture("recording_h264_enc.rec"), OutFolder(), 1);
            m_dlg->FileTable()->AddItem(item);
        }
    }

    // Double-clicks the row as a user does, on its source cell.
    void DoubleClickRow(int row)
    {
        FileCvtTableWidget* table = m_dlg->FileTable();
        table->scrollToItem(table->item(row, 0));
        const QPoint at = table->visualItemRect(table->item(row, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    }

    // The window's menu entry whose text is that of `key`.
    QAction* MenuAction(const char* key) const
    {
        for (QAction* action : m_dlg->findChildren<QAction*>()) {
            if (action->text() == GetLanguageText(QString::fromLatin1(key))) {
                return action;
            }
        }
        return nullptr;
    }

    void SelectRows(std::initializer_list<int> rows)
    {
        QItemSelectionModel* selection = m_dlg->FileTable()->selectionModel();
        selection->clearSelection();
        for (int row : rows) {
            selection->select(m_dlg->FileTable()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // The context menu the window pops up now, as text; closed again.
    QStringList PoppedMenu()
    {
        m_dlg->OnShowFileTableRightMenu();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return {QStringLiteral("no menu")};
        }
        const QStringList entries = MenuEntries(*menu);
        menu->close();
        return entries;
    }

    // Batch Add from the Add menu: the user picks `folder`, waits for its import, then goes on
    // until the wizard closes.
    void AddFolderFromMenu(const QString& folder)
    {
        bool chosen = false;
        ModalDriver user([&](QWidget* modal) {
            auto* wizard = qobject_cast<AddTaskDlg*>(modal);
            if (wizard == nullptr) {
                return false;
            }
            if (!chosen) {
                chosen = wizard->FolderPage()->ChooseSourceFolder(folder);
            } else if (!wizard->FolderPage()->IsImporting()) {
                wizard->OnBtnNextClicked();
            }
            return false;
        });
        QAction* addFolder = MenuAction("FMT_FolderAdd");
        QVERIFY(addFolder != nullptr);
        addFolder->trigger();
        QVERIFY(chosen);
    }

    // Imports the fixture through the window's batch import and selects its row.
    void ImportOne(const char* fixture)
    {
        m_dlg->AddFiles({Fixture(fixture)});
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 1, kBoundMs);
        m_dlg->FileTable()->setCurrentCell(0, 0);
    }

private slots:
    void browsePutsTheOutputFileIntoTheChosenFolder()
    {
        AddRows({Fixture("converter/clip_h264_aac.mp4")});
        m_dlg->FileTable()->setCurrentCell(0, 0);
        const QString name = GetFileName(QString::fromUtf8(Row(0).szDstPath));
        const QString chosen = m_dir->filePath("chosen");
        QVERIFY(QDir().mkpath(chosen));
        ModalDriver user(ChooseFolder(chosen));
        Click("BtnOutDir");
        QVERIFY(user.Done());
        const QString path = QDir(chosen).filePath(name);
        QCOMPARE(QString::fromUtf8(Row(0).szDstPath), path);
        // The panel shows the task's output folder.
        QCOMPARE(OutDirText(), chosen + QLatin1Char('/'));

        // A folder whose path no longer fits the record is refused with a tip.
        // A folder of 245 characters: short enough itself, too long with the file's name.
        const QString deep =
            m_dir->filePath(QString(100, QLatin1Char('d')) + QLatin1Char('/') +
                            QString(245 - 102 - m_dir->path().size(), QLatin1Char('e')));
        QVERIFY(QDir().mkpath(deep));
        ModalDriver deepUser(ChooseFolder(deep));
        MessageBoxCatcher catcher;
        Click("BtnOutDir");
        QVERIFY(deepUser.Done());
        QCOMPARE(catcher.Texts(), QStringList{QuintarDlg::kPathTooLongText});
        QCOMPARE(QString::fromUtf8(Row(0).szDstPath), path);
    }

    void editingTargetParametersChangesFormatAndExtension()
    {
        ImportOne("converter/clip_h264_aac.mp4");
        const ITEM_INFO before = Row(0);
        QCOMPARE(before.stDstPara.nFormat, int(FORMAT_PS));

        // Cancelled: nothing changes.
        ModalDriver canceller(RejectModal<AddTaskDlg>);
        Click("BtnModifyItem");
        QVERIFY(canceller.Done());
        QCOMPARE(QByteArray(Row(0).szDstPath), QByteArray(before.szDstPath));

        ModalDriver user([](QWidget* modal) {
            auto* wizard = qobject_cast<AddTaskDlg*>(modal);
            if (wizard == nullptr) {
                return false;
            }
            QComboBox* formats = PanelList(wizard->ParameterPanel(), "FMT_TargetFormat");
            formats->setCurrentIndex(formats->findText(QStringLiteral("MP4")));
            wizard->OnBtnNextClicked();
            return true;
        });
        Click("BtnModifyItem");
        QVERIFY(user.Done());
        const ITEM_INFO after = Row(0);
        QCOMPARE(after.stDstPara.nFormat, int(FORMAT_MP4));
        QCOMPARE(after.nState, int(FILE_TASK_NOT_STARTED));
        const QString path = QString::fromUtf8(after.szDstPath);
        QVERIFY2(path.endsWith(QStringLiteral(".mp4")), qPrintable(path));
        QCOMPARE(RemoveFileExtension(path),
                 RemoveFileExtension(QString::fromUtf8(before.szDstPath)));
        QCOMPARE(m_dlg->OutFormatCombo()->currentText(), QStringLiteral("MP4"));
    }

    // The file added through the wizard into an empty list is the current task: Edit and Play
    // act on it at once.
    void aSingleAddedTaskIsCurrentAndOpensInTheEditWizard()
    {
        ModalDriver adder([](QWidget* modal) {
            auto* wizard = qobject_cast<AddTaskDlg*>(modal);
            if (wizard == nullptr) {
                return false;
            }
            wizard->SingleFilePage()->ChooseSourceFile(Fixture("converter/clip_h264_aac.mp4"));
            wizard->OnBtnNextClicked();
            wizard->OnBtnNextClicked();
            return true;
        });
        MenuAction("FMT_SingleAdd")->trigger();
        QVERIFY(adder.Done());
        QCOMPARE(m_dlg->FileTable()->rowCount(), 1);
        QCOMPARE(m_dlg->FileTable()->currentRow(), 0);
        ModalDriver editor(RejectModal<AddTaskDlg>);
        Click("BtnModifyItem");
        QVERIFY(editor.Done());
    }

    void aConvertingTaskIsNotEdited()
    {
        ITEM_INFO slow = filetaskkit::MakeSlowItem(OutFolder());
        m_dlg->FileTable()->AddItem(slow);
        m_dlg->FileTable()->setCurrentCell(0, 0);
        m_dlg->StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->FileTable()->Queue()->IsRunning(), kBoundMs);
        ModalDriver wizardWatch([](QWidget* modal) { return qobject_cast<AddTaskDlg*>(modal); });
        MessageBoxCatcher catcher;
        Click("BtnModifyItem");
        QVERIFY(catcher.ShowedOnly("FMT_OpenModifyParaTip"));
        QCOMPARE(wizardWatch.Calls(), 0);
        Click("BtnStop");
    }

    void aDoubleClickAsksForTheKeyOfAnEncryptedTaskOnly()
    {
        AddRows({Fixture("converter/clip_h264_aac.mp4")});
        AddEncryptedRows(1);
        const QString key = QStringLiteral("fixture-key-0123");
        ModalDriver user([&](QWidget* modal) { return TypeKey(modal, key); });

        m_dlg->FileTable()->setCurrentCell(0, 0);
        m_dlg->OnTableFileItemDoubleClicked();
        QCOMPARE(user.Calls(), 0);

        m_dlg->FileTable()->setCurrentCell(1, 0);
        m_dlg->OnTableFileItemDoubleClicked();
        QVERIFY(user.Done());
        const ITEM_INFO row = Row(1);
        QCOMPARE(QByteArray(row.szSecretKey), key.toUtf8());
        QCOMPARE(row.nEncryptFlag, 2);
        QCOMPARE(row.nState, int(FILE_TASK_NOT_STARTED));
    }

    // A wrong key fails the row and says so; the failed row takes a new key and converts.
    void aFailedKeyIsToldAndTheRowTakesANewOne()
    {
        AddEncryptedRows(1);
        {
            ModalDriver user(
                [](QWidget* modal) { return TypeKey(modal, QStringLiteral("wrong")); });
            DoubleClickRow(0);
            QVERIFY(user.Done());
        }
        m_dlg->StartButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(Row(0).nState, int(FILE_TASK_CONVERT_ERROR), kQueueBoundMs);
        const QString tip = m_dlg->FileTable()->GetStateWidget(0)->toolTip();
        QVERIFY2(tip.contains(GetLanguageText(QStringLiteral("FMT_ErrWrongKey"))), qPrintable(tip));
        // The status line says it too, naming the file, without a hover.
        auto* status = m_dlg->findChild<QLabel*>(QStringLiteral("LabelStatus"));
        QVERIFY(status != nullptr && status->isVisible());
        QCOMPARE(status->text(), QString::fromUtf8(Row(0).szSrcName) + QStringLiteral(": ") + tip);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileQueueState(), int(QuintarDlg::QUEUE_IDLE),
                                  kQueueBoundMs);

        {
            ModalDriver user(
                [](QWidget* modal) { return TypeKey(modal, QStringLiteral("fixture-key-0123")); });
            DoubleClickRow(0);
            QVERIFY(user.Done());
        }
        QCOMPARE(Row(0).nState, int(FILE_TASK_NOT_STARTED));
        QVERIFY(m_dlg->FileTable()->GetStateWidget(0)->toolTip().isEmpty());
        m_dlg->StartButton()->click();
        QVERIFY(status->text().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(Row(0).nState, int(FILE_TASK_FINISHED), kQueueBoundMs);
        QVERIFY(QFileInfo(QString::fromUtf8(Row(0).szDstPath)).size() > 0);
    }

    // While the queue runs (paused here, so it cannot end meanwhile) a waiting encrypted row takes
    // its key from a double-click or the context menu, stays waiting and converts.
    void aWaitingEncryptedRowTakesItsKeyWhileTheQueueRuns()
    {
        AddRows({Fixture("converter/clip_h264_aac.mp4")});
        AddEncryptedRows(2);
        m_dlg->StartButton()->click();
        m_dlg->StartButton()->click();
        QCOMPARE(m_dlg->FileQueueState(), int(QuintarDlg::QUEUE_PAUSED));
        QCOMPARE(Row(1).nState, int(FILE_TASK_WAITING));
        const QString key = QStringLiteral("fixture-key-0123");
        {
            ModalDriver user([&](QWidget* modal) { return TypeKey(modal, key); });
            DoubleClickRow(1);
            QVERIFY(user.Done());
        }
        {
            SelectRows({2});
            ModalDriver user([&](QWidget* modal) { return TypeKey(modal, key); });
            m_dlg->OnTableFileItemsInputPassword();
            QVERIFY(user.Done());
        }
        for (int row : {1, 2}) {
            QCOMPARE(Row(row).nState, int(FILE_TASK_WAITING));
            QCOMPARE(Row(row).nEncryptFlag, 2);
        }
        m_dlg->StartButton()->click();
        for (int row : {0, 1, 2}) {
            QTRY_COMPARE_WITH_TIMEOUT(Row(row).nState, int(FILE_TASK_FINISHED), kQueueBoundMs);
        }
    }

    void theContextMenuKeyEntryGivesEverySelectedTaskTheKey()
    {
        AddEncryptedRows(3);
        SelectRows({0, 2});
        const QString key = QStringLiteral("another key");
        ModalDriver user([&](QWidget* modal) { return TypeKey(modal, key); });
        m_dlg->OnTableFileItemsInputPassword();
        QVERIFY(user.Done());
        for (int row : {0, 2}) {
            QCOMPARE(QByteArray(Row(row).szSecretKey), key.toUtf8());
            QCOMPARE(Row(row).nEncryptFlag, 2);
        }
        QCOMPARE(QByteArray(Row(1).szSecretKey), QByteArray());
        QCOMPARE(Row(1).nEncryptFlag, 1);
    }

    void theContextMenuFollowsTheSelection()
    {
        AddRows({Fixture("converter/clip_h264_aac.mp4")});
        AddEncryptedRows(2);
        SelectRows({});
        QCOMPARE(PoppedMenu(), Expected({"FMT_AddItem", "-", "FMT_Clean"}));
        SelectRows({1});
        QCOMPARE(PoppedMenu(),
                 Expected({"FMT_AddItem", "-", "FMT_InputPassword", "-", "FMT_ModifyItem", "-",
                           "FMT_UpItem", "-", "FMT_DownItem", "-", "FMT_DeleteItem", "-",
                           "FMT_Clean", "-", "FMT_OpenOutputFolder"}));
        SelectRows({0});
        QCOMPARE(PoppedMenu().value(2), Expected({"FMT_InputPassword!"}).first());
        SelectRows({1, 2});
        QCOMPARE(PoppedMenu(),
                 Expected({"FMT_AddItem", "-", "FMT_InputPassword", "-", "FMT_DeleteItem"}));
        // One plain row among the selected: the key entry is offered but disabled.
        SelectRows({0, 2});
        QCOMPARE(PoppedMenu(),
                 Expected({"FMT_AddItem", "-", "FMT_InputPassword!", "-", "FMT_DeleteItem"}));
        // The stream tab's menu, whatever table asked.
        Click("BtnRealStream");
        QCOMPARE(PoppedMenu(),
                 Expected({"FMT_AddItem", "-", "FMT_ModifyItem!", "-", "FMT_DeleteItem!", "-",
                           "FMT_Clean!", "-", "FMT_OpenOutputFolder!"}));
    }

    void droppedFilesBecomeTasksAndTheRestIsSkipped()
    {
        // A folder, a file the engine cannot read, two media files and a web link: the folder, the
        // text and the link's empty path are skipped by the import.
        const QString folder = m_dir->filePath("dropped");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(Fixture("converter/clip_h264_aac.mp4"), folder + "/inside.mp4"));
        QFile text(m_dir->filePath("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not media\n");
        text.close();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(text.fileName()),
                      QUrl::fromLocalFile(Fixture("converter/clip_h264_aac.mp4")),
                      QUrl::fromLocalFile(Fixture("h264.ts")),
                      QUrl(QStringLiteral("http://example.com/clip.mp4"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(m_dlg.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_dlg.get(), &drop);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 2, kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->FileTable()->IsLoading(), kBoundMs);
        QStringList names;
        for (int row = 0; row < m_dlg->FileTable()->rowCount(); ++row) {
            names << QString::fromUtf8(Row(row).szSrcName);
        }
        QCOMPARE(names, (QStringList{"clip_h264_aac.mp4", "h264.ts"}));
    }

    // The settings' default folder holds for the next files added, without a restart.
    void aNewDefaultFolderTakesTheNextFilesAdded()
    {
        ImportOne("converter/clip_h264_aac.mp4");
        const QString chosen = m_dir->filePath(QStringLiteral("new default"));
        QVERIFY(QDir().mkpath(chosen));
        ModalDriver user([&](QWidget* modal) {
            auto* settings = qobject_cast<SystemSettingDlg*>(modal);
            if (settings != nullptr) {
                // The read-only edit beside Browse, which the folder dialog fills.
                for (QLineEdit* edit : settings->findChildren<QLineEdit*>()) {
                    if (edit->isReadOnly()) {
                        edit->setText(chosen);
                    }
                }
                settings->OnBtnOKClicked();
            }
            return settings != nullptr;
        });
        m_dlg->OnActionOpenSystemSetClicked();
        QVERIFY(user.Done());
        m_dlg->AddFiles({Fixture("h264.ts")});
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 2, kBoundMs);
        QCOMPARE(GetFileDir(QString::fromUtf8(Row(1).szDstPath)), chosen + QLatin1Char('/'));
        QVERIFY(GetFileDir(QString::fromUtf8(Row(0).szDstPath)) != chosen + QLatin1Char('/'));
    }

    // A folder added from the Add menu arrives in name order, numbers by value.
    void aFoldersFilesArriveInNameOrder()
    {
        const QString folder = m_dir->filePath(QStringLiteral("clips"));
        QVERIFY(QDir().mkpath(folder));
        const QStringList names{"clip_13.mp4", "Clip_2.mp4", "clip_01.mp4", "clip_100.mp4"};
        for (const QString& name : names) {
            QVERIFY(QFile::copy(Fixture("converter/clip_h264_aac.mp4"), folder + '/' + name));
        }
        AddFolderFromMenu(folder);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 4, kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->FileTable()->IsLoading(), kBoundMs);
        QStringList order;
        for (int row = 0; row < 4; ++row) {
            order << QString::fromUtf8(Row(row).szSrcName);
        }
        QCOMPARE(order, (QStringList{"clip_01.mp4", "Clip_2.mp4", "clip_13.mp4", "clip_100.mp4"}));
    }

    // Batch Add of a mixed folder names each file it leaves out, with its reason, in the status
    // line, just as the command line does with the same files.
    void batchAddNamesTheFilesLeftOutAsTheCommandLineDoes()
    {
        const QString folder = m_dir->filePath(QStringLiteral("mixed"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(Fixture("converter/clip_h264_aac.mp4"), folder + "/a_clip.mp4"));
        QVERIFY(QFile::copy(Fixture("h264.ts"), folder + "/b_clip.ts"));
        QVERIFY(QFile::copy(Fixture("h264.flv"), folder + "/c_flash.flv"));
        QVERIFY(MakeClip({"-i", Fixture("converter/clip_h264_aac.mp4"), "-vn", "-c:a", "copy"},
                         folder + "/d_sound.m4a"));
        // Files named without an extension are met like the others.
        QVERIFY(QFile::copy(Fixture("h264.ts"), folder + "/f_camera_clip"));
        for (const char* name : {"/e_notes.mp4", "/g_notes"}) {
            QFile text(folder + name);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not media at all\n");
        }
        const QStringList refused{"c_flash.flv", "d_sound.m4a", "e_notes.mp4", "g_notes"};
        auto* status = m_dlg->findChild<QLabel*>(QStringLiteral("LabelStatus"));
        QVERIFY(status != nullptr);

        AddFolderFromMenu(folder);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 3, kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->FileTable()->IsLoading(), kBoundMs);
        const QString fromBatchAdd = status->text();
        for (const QString& name : refused) {
            QVERIFY2(fromBatchAdd.contains(name + QStringLiteral(": ")), qPrintable(fromBatchAdd));
        }

        m_dlg->OnActionCleanAllClicked();
        QStringList files;
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            files << folder + QLatin1Char('/') + name;
        }
        m_dlg->AddFiles(files);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 3, kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->FileTable()->IsLoading(), kBoundMs);
        QCOMPARE(status->text(), fromBatchAdd);
    }

    // Many files left out: the status line, which its tool tip shows whole, names the first few
    // and counts the rest; the log names every one.
    void manyFilesLeftOutAreCountedAfterTheFirstFew()
    {
        const QString folder = m_dir->filePath(QStringLiteral("notes"));
        QVERIFY(QDir().mkpath(folder));
        QStringList files{Fixture("converter/clip_h264_aac.mp4")};
        constexpr int kLeftOut = 67;
        for (int i = 1; i <= kLeftOut; ++i) {
            QFile note(folder + QStringLiteral("/note_%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write("not media at all\n");
            files << note.fileName();
        }
        const LogCatcher log;
        m_dlg->AddFiles(files);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 1, kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->FileTable()->IsLoading(), kBoundMs);
        const QString status = m_dlg->findChild<QLabel*>(QStringLiteral("LabelStatus"))->text();
        QVERIFY2(status.startsWith(GetLanguageText("FMT_FilesNotAdded").arg(kLeftOut) + ' '),
                 qPrintable(status));
        QCOMPARE(status.count(QStringLiteral(".mp4: ")), 5);
        QVERIFY2(status.endsWith(GetLanguageText("FMT_MoreRefusedFiles").arg(kLeftOut - 5)),
                 qPrintable(status));
        const QString logged = LogCatcher::Lines().join(QLatin1Char('\n'));
        for (int i = 1; i <= kLeftOut; ++i) {
            const QString name = QStringLiteral("note_%1.mp4: ").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY2(logged.contains(name), qPrintable(name));
        }
    }

    // The table scrolls to the row the queue runs, here the last of many.
    void theTableFollowsTheRunningRow()
    {
        const QString clip = Fixture("converter/clip_h264_aac.mp4");
        FileCvtTableWidget* table = m_dlg->FileTable();
        constexpr int kRows = 40;
        for (int row = 0; row < kRows; ++row) {
            AddRows({clip});
            if (row < kRows - 1) {
                table->setCurrentCell(row, 0);
                ITEM_INFO item = Row(row);
                item.nState = FILE_TASK_FINISHED;
                table->UpdateCurrentItem(item);
            }
        }
        table->scrollToTop();
        const auto shown = [table](int row) {
            return table->viewport()->rect().intersects(table->visualItemRect(table->item(row, 0)));
        };
        QVERIFY(!shown(kRows - 1));
        m_dlg->StartButton()->click();
        QVERIFY(shown(kRows - 1));
        QTRY_COMPARE_WITH_TIMEOUT(Row(kRows - 1).nState, int(FILE_TASK_FINISHED), kQueueBoundMs);
    }

    // The add-file page's hint bar tells the user what to do.
    void theAddFilePageSaysWhatToDo()
    {
        QString hint;
        ModalDriver user([&](QWidget* modal) {
            auto* wizard = qobject_cast<AddTaskDlg*>(modal);
            if (wizard == nullptr) {
                return false;
            }
            for (const QLabel* label : wizard->findChildren<QLabel*>()) {
                if (label->text() == GetLanguageText(QStringLiteral("FMT_AddSingleFileTip")) &&
                    label->isVisible()) {
                    hint = label->text();
                }
            }
            wizard->reject();
            return true;
        });
        QAction* addFile = MenuAction("FMT_SingleAdd");
        QVERIFY(addFile != nullptr);
        addFile->trigger();
        QVERIFY(user.Done());
        QVERIFY(!hint.isEmpty());
    }

    // Two batches dropped one right after the other onto a nearly full list: the second waits
    // for the first, and together they never pass the cap.
    void queuedBatchesKeepTheTaskCap()
    {
        const QString clip = Fixture("converter/clip_h264_aac.mp4");
        for (int row = 0; row < AddTaskDlg::kMaxFileTasks - 3; ++row) {
            AddRows({clip});
        }
        const QString folder = m_dir->filePath(QStringLiteral("batch"));
        QVERIFY(QDir().mkpath(folder));
        QStringList first;
        QStringList second;
        for (int i = 0; i < 4; ++i) {
            first << folder + QStringLiteral("/a%1.mp4").arg(i);
            second << folder + QStringLiteral("/b%1.mp4").arg(i);
            QVERIFY(QFile::copy(clip, first.last()));
            QVERIFY(QFile::copy(clip, second.last()));
        }
        ModalAnswer answer;
        m_dlg->AddFiles(first);
        m_dlg->AddFiles(second);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), AddTaskDlg::kMaxFileTasks,
                                  kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->FileTable()->IsLoading(), kBoundMs);
        // The queued batch has finished too: nothing more arrives.
        QTRY_VERIFY_WITH_TIMEOUT(answer.Seen().size() >= 2, kBoundMs);
        QCOMPARE(m_dlg->FileTable()->rowCount(), AddTaskDlg::kMaxFileTasks);
    }

    // A source whose path is longer than a task record holds is refused as too long, not as a
    // file that cannot be converted.
    void aSourcePathOverTheLimitIsToldAsTooLong()
    {
        const QString folder = m_dir->filePath(QString(200, QLatin1Char('d')));
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + QLatin1Char('/') + QString(80, QLatin1Char('f')) + ".mp4";
        QVERIFY(source.toUtf8().size() > 255);
        QVERIFY(QFile::copy(Fixture("converter/clip_h264_aac.mp4"), source));
        MessageBoxCatcher boxes;
        ModalDriver user([&](QWidget* modal) {
            auto* wizard = qobject_cast<AddTaskDlg*>(modal);
            if (wizard == nullptr) {
                return false;
            }
            wizard->SingleFilePage()->ChooseSourceFile(source);
            wizard->reject();
            return true;
        });
        MenuAction("FMT_SingleAdd")->trigger();
        QVERIFY(user.Done());
        QVERIFY2(boxes.ShowedOnly("FMT_SourcePathTooLong"), qPrintable(boxes.Texts().join('|')));
    }

    // Added through the wizard or dropped onto the list, the encrypted recording waits for its
    // key and the clear one does not, also when the playback layer tells late in the wizard.
    void encryptedRecordingsWaitForTheirKey()
    {
        const QStringList sources = {Fixture("recording_h264_enc.rec"),
                                     Fixture("recording_h264_ext.rec")};
        for (const QString& source : sources) {
            ModalDriver user([&](QWidget* modal) {
                auto* wizard = qobject_cast<AddTaskDlg*>(modal);
                if (wizard == nullptr) {
                    return false;
                }
                MakeVerdictLate(wizard->SingleFilePage());
                wizard->SingleFilePage()->ChooseSourceFile(source);
                wizard->OnBtnNextClicked();
                wizard->OnBtnNextClicked();
                return true;
            });
            MenuAction("FMT_SingleAdd")->trigger();
            QVERIFY(user.Done());
        }
        m_dlg->AddFiles(sources);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->FileTable()->rowCount(), 4, kBoundMs);
        for (int row = 0; row < 4; ++row) {
            const bool encrypted = row % 2 == 0;
            QCOMPARE(QString::fromUtf8(Row(row).szSrcPath), sources.at(row % 2));
            QCOMPARE(Row(row).nEncryptFlag, encrypted ? 1 : 0);
            QCOMPARE(m_dlg->FileTable()->GetStateWidget(row)->GetState() == FILE_TASK_ENCRYPTED,
                     encrypted);
        }
    }

    void switchingTheLanguageTranslatesTheWindow()
    {
        AddRows({Fixture("converter/clip_h264_aac.mp4")});
        const QString englishStart = m_dlg->StartButton()->text();
        ModalDriver user([](QWidget* modal) {
            auto* settings = qobject_cast<SystemSettingDlg*>(modal);
            if (settings != nullptr) {
                settings->OnRadioChineseClicked();
                settings->OnBtnOKClicked();
            }
            return settings != nullptr;
        });
        m_dlg->OnActionOpenSystemSetClicked();
        QVERIFY(user.Done());
        QCOMPARE(LocalConfig::GetInstance()->GetLanguage(), 0);
        const QString chineseStart = GetLanguageText("FMT_Start");
        QVERIFY(chineseStart != englishStart);
        QCOMPARE(m_dlg->StartButton()->text(), chineseStart);
        QCOMPARE(m_dlg->windowTitle(), GetLanguageText("FMT_Quintar"));
        QCOMPARE(m_dlg->findChild<QPushButton*>("BtnLocalFile")->text(),
                 GetLanguageText("FMT_LocalFile"));
        SelectRows({});
        QCOMPARE(PoppedMenu().first(), GetLanguageText("FMT_AddItem"));
    }
};

QTEST_MAIN(QuintarCommandsTest)
#include "QuintarCommandsTest.moc"
