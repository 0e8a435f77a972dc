/*
 * Turns the window's commands into changes of the task tables. Adding and editing go through an
 * AddTaskDlg that is initialised, given a snapshot of the listed tasks, run, and read only once it
 * is accepted. Files that are dropped or picked take another path: one hidden wizard, made in
 * Init, imports them and signals when it has finished, and its result is loaded by the same
 * function as that of the folder wizard. Edits work on a copy of the current task's record, and
 * the table sees them only through the final WriteBack.
 */
#include "TaskCommands.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>

#include "AddFolderItemDlg.h"
#include "AddTaskDlg.h"
#include "ConvertUtils.h"
#include "CurrentTask.h"
#include "FileConvertProcess.h"
#include "FileCvtTableWidget.h"
#include "ImportFolderAdapter.h"
#include "LanguageTables.h"
#include "OutputFormats.h"
#include "PreviewProbeAdapter.h"
#include "QuintarTips.h"
#include "SecrytKeyDlg.h"
#include "StreamCvtTableWidget.h"
#include "StreamPageFactory.h"

namespace {

// Taken from the file record but used for stream records too, so the output path field of
// STREAM_ITEM_INFO must be at least as long.
constexpr int kOutputPathField = sizeof(ITEM_INFO::szDstPath);
// GetKeyValue is given no length, so this size has to cover everything the key dialog writes.
constexpr int kKeyField = 32;

// A task added to a list without a current row becomes the current one, so that Edit, Play
// and the media panel act on it at once.
void MakeFirstRowCurrent(QTableWidget* table)
{
    // currentRow() is -1 when no row is current; a choice the user has already made is left alone.
    if (table->currentRow() < 0) {
        table->setCurrentCell(0, 0);
    }
}

}  // namespace

TaskCommands::TaskCommands(CurrentTask& current, const FileConvertProcess& engine, QWidget* host)
    : QObject(host), m_current(current), m_engine(engine), m_pHost(host)
{
}

bool TaskCommands::Init()
{
    auto* wizard = new AddTaskDlg(AddTaskDlg::MODE_FOLDER, m_pHost);
    wizard->SetImportWorker(std::make_unique<ImportFolderAdapter>());
    if (!wizard->InitDialog()) {
        delete wizard;
        return false;
    }
    // Set only after a successful start, so a null pointer means that importing is not available
    // and ImportFiles returns at once.
    m_pImportWizard = wizard;
    connect(m_pImportWizard, &AddTaskDlg::FinishedAddTask, this, &TaskCommands::LoadImportedFiles);
    return true;
}

void TaskCommands::EndImport()
{
    // The wizard's import thread is waited for by its worker.
    delete m_pImportWizard;
    // ImportFiles and LoadImportedFiles test for null, so a call that comes after this point does
    // nothing.
    m_pImportWizard = nullptr;
}

void TaskCommands::CollectExistingTasks(AddTaskDlg* dlg, std::vector<ITEM_INFO>* files,
                                        std::vector<STREAM_ITEM_INFO>* streams, int pendingFiles)
{
    m_current.FileTable()->GetAllItems(files);
    m_current.StreamTable()->GetAllItems(streams);
    dlg->SetExistingTasks(files, streams, pendingFiles);
}

// False stands for a dialog that could not start as well as for a cancelled one; callers treat
// both alike and leave the tables as they are.
bool TaskCommands::RunWizard(AddTaskDlg& dialog, ExistingTasks* existing,
                             const std::function<void()>& prepare)
{
    if (!dialog.InitDialog()) {
        return false;
    }
    // This runs between InitDialog and exec, so the parameters from ModifyCurrent reach a dialog
    // that is built but not yet shown.
    if (prepare) {
        prepare();
    }
    // No pending count is passed: AddSingleFile and AddFolder have already turned the user away if
    // the file table was still loading.
    CollectExistingTasks(&dialog, &existing->files, &existing->streams);
    return dialog.exec() == QDialog::Accepted;
}

void TaskCommands::ImportFiles(const QStringList& paths)
{
    if (paths.isEmpty() || m_pImportWizard == nullptr) {
        return;
    }
    // These members still hold the tasks collected for the previous import.
    m_importFileTasks.clear();
    m_importStreamTasks.clear();
    // Rows that the table still has to insert count against the free slots as well.
    CollectExistingTasks(m_pImportWizard, &m_importFileTasks, &m_importStreamTasks,
                         m_current.FileTable()->GetPendingItemCount());
    m_pImportWizard->ImportFiles(paths);
    // Becomes the start folder of the next AskForFiles, so dropped files move it too. Only the
    // first path counts.
    m_strLastOpenDir = GetFileDir(paths.first());
}

void TaskCommands::AskForFiles()
{
    if (m_strLastOpenDir.isEmpty()) {
        m_strLastOpenDir = QDir::currentPath();
    }
    // Cancelling gives an empty list, which ImportFiles ignores, so the remembered folder stays as
    // it was.
    const QStringList paths = QFileDialog::getOpenFileNames(
        m_pHost, GetLanguageText(QStringLiteral("FMT_Open")), m_strLastOpenDir,
        tr("ALL File (*.*);;Media File (*.mp4 *.avi)"));
    ImportFiles(paths);
}

void TaskCommands::LoadImportedFiles()
{
    if (m_pImportWizard != nullptr) {
        LoadFolderTasks(*m_pImportWizard);
    }
}

void TaskCommands::LoadFolderTasks(AddTaskDlg& wizard)
{
    std::vector<ITEM_INFO> items;
    wizard.GetFolderItemList(&items);
    m_current.FileTable()->LoadItems(items);
    // The files taken are shown as rows; those left out are named, with the reason, in the
    // status line (an import that takes none says so in its own box). Every way of adding
    // files comes here, so a file is never left out without a word.
    const QStringList refused = wizard.GetRefusedFiles();
    if (!items.empty() && !refused.isEmpty()) {
        // The plural text has a place for the number and the singular has none: three refused
        // files put 3 into it, while one uses its text unchanged.
        const QString count =
            refused.size() == 1
                ? GetLanguageText(QStringLiteral("FMT_FileNotAdded"))
                : GetLanguageText(QStringLiteral("FMT_FilesNotAdded")).arg(refused.size());
        emit SigReport(count + QLatin1Char(' ') +
                       AddFolderItemDlg::ShownRefusedFiles(refused).join(QStringLiteral("; ")));
    }
    // The status line names the first few; the log keeps them all.
    for (const QString& file : refused) {
        qDebug().noquote() << "TaskCommands::LoadFolderTasks not added:" << file;
    }
}

bool TaskCommands::FileListAcceptsMore()
{
    FileCvtTableWidget* table = m_current.FileTable();
    // Must come before the size test: while rows are still being inserted, rowCount() is lower
    // than the number of tasks the table will hold.
    if (table->IsLoading()) {
        quintar_tips::ShowTip(m_pHost, "FMT_ListBusyTip");
        return false;
    }
    if (table->rowCount() >= AddTaskDlg::kMaxFileTasks) {
        quintar_tips::ShowTip(m_pHost, "FMT_FileListOverflow");
        return false;
    }
    return true;
}

void TaskCommands::AddSingleFile()
{
    if (!FileListAcceptsMore()) {
        return;
    }
    AddTaskDlg dialog(AddTaskDlg::MODE_FILE, m_pHost);
    dialog.SetPreviewProbe(std::make_unique<PreviewProbeAdapter>());
    ExistingTasks existing;
    if (!RunWizard(dialog, &existing)) {
        return;
    }
    ITEM_INFO item{};
    dialog.GetFileItemInfo(&item);
    m_current.FileTable()->AddItem(item);
    MakeFirstRowCurrent(m_current.FileTable());
}

void TaskCommands::AddFolder()
{
    if (!FileListAcceptsMore()) {
        return;
    }
    AddTaskDlg dialog(AddTaskDlg::MODE_FOLDER, m_pHost);
    dialog.SetImportWorker(std::make_unique<ImportFolderAdapter>());
    ExistingTasks existing;
    if (RunWizard(dialog, &existing)) {
        LoadFolderTasks(dialog);
    }
}

void TaskCommands::AddStream()
{
    AddTaskDlg dialog(AddTaskDlg::MODE_STREAM, m_pHost);
    dialog.SetStreamPage(MakeStreamPage());
    ExistingTasks existing;
    if (!RunWizard(dialog, &existing)) {
        return;
    }
    STREAM_ITEM_INFO item{};
    dialog.GetStreamItemInfo(&item);
    m_current.StreamTable()->AddItem(item);
    MakeFirstRowCurrent(m_current.StreamTable());
}

bool TaskCommands::ModifyCurrent()
{
    const bool file = m_current.OnFileTab();
    ITEM_INFO fileItem{};
    STREAM_ITEM_INFO streamItem{};
    if (!m_current.Fetch(&fileItem, &streamItem)) {
        return false;
    }
    // From here on these references alone say which record is edited, so one body serves both
    // tables.
    MEDIA_PARA& source = file ? fileItem.stSrcPara : streamItem.stSrcPara;
    MEDIA_PARA& target = file ? fileItem.stDstPara : streamItem.stDstPara;
    char* outputPath = file ? fileItem.szDstPath : streamItem.szDstPath;

    AddTaskDlg dialog(AddTaskDlg::MODE_MODIFY, m_pHost);
    ExistingTasks existing;
    if (!RunWizard(dialog, &existing, [&] { dialog.SetModifyPara(&source, &target); })) {
        return false;
    }
    // The result goes into a separate record first, because the path check below can still turn
    // the edit down.
    MEDIA_PARA edited{};
    dialog.GetTargetPara(&edited);
    // Only the extension follows the new format: an output clip.avi changed to a format with the
    // extension mp4 becomes clip.mp4 in the same folder.
    const QString path = RemoveFileExtension(QString::fromLocal8Bit(outputPath)) +
                         m_engine.GetTargetExtension(edited.nFormat);
    // A path that no longer fits keeps the task as it was instead of pointing elsewhere.
    char newPath[kOutputPathField];
    if (!WideToAnsi(&path, newPath, kOutputPathField)) {
        quintar_tips::ShowTip(m_pHost, "FMT_PathTooLong", quintar_tips::kPathTooLong);
        return false;
    }
    target = edited;
    std::copy(std::begin(newPath), std::end(newPath), outputPath);
    m_current.WriteBack(fileItem, streamItem);
    return true;
}

bool TaskCommands::ChangeFormat(int format)
{
    ITEM_INFO fileItem{};
    STREAM_ITEM_INFO streamItem{};
    if (!m_current.Fetch(&fileItem, &streamItem)) {
        return false;
    }
    output_formats::ApplyPreset(m_current.OnFileTab() ? &fileItem.stDstPara : &streamItem.stDstPara,
                                format);
    m_current.WriteBack(fileItem, streamItem);
    return true;
}

bool TaskCommands::ChangeOutputFolder(const std::function<QString()>& askFolder)
{
    ITEM_INFO fileItem{};
    STREAM_ITEM_INFO streamItem{};
    if (!m_current.Fetch(&fileItem, &streamItem)) {
        return false;
    }
    // Asked only after Fetch has succeeded, so the user never picks a folder when there is no task
    // to change.
    const QString folder = askFolder();
    if (folder.isEmpty()) {
        return false;
    }
    char* field = m_current.OnFileTab() ? fileItem.szDstPath : streamItem.szDstPath;
    // The file name is kept and only the folder replaced: D:/a/clip.mp4 moved to E:/b becomes
    // E:/b/clip.mp4.
    const QString name = GetFileName(QString::fromLocal8Bit(field));
    const QString path = QDir(folder).filePath(name);
    // A path that does not fit the record's field is refused rather than cut, so a task never
    // writes to a truncated place.
    if (!WideToAnsi(&path, field, kOutputPathField)) {
        // The conversion wrote straight into `field`, but that belongs to the local copy, which is
        // dropped here without a WriteBack.
        quintar_tips::ShowTip(m_pHost, "FMT_PathTooLong", quintar_tips::kPathTooLong);
        return false;
    }
    m_current.WriteBack(fileItem, streamItem);
    return true;
}

bool TaskCommands::DeleteSelected()
{
    if (!m_current.OnFileTab()) {
        // The stream table takes plain numbers as modes: 1 here for the selection, 0 in
        // CleanStreams for the whole table.
        return m_current.StreamTable()->CleanItems(1);
    }
    FileCvtTableWidget* table = m_current.FileTable();
    QList<int> rows = m_current.SelectedFileRows();
    for (int i = 0; i < rows.size(); ++i) {
        // CLEAN_CURRENT works on the current row, so each row is made current in turn. This
        // changes the selection, which is why the rows were collected beforehand.
        table->setCurrentCell(rows[i], 0);
        if (!table->CleanItems(FileCvtTableWidget::CLEAN_CURRENT)) {
            // Rows deleted before the refusal stay deleted, so false does not mean that the table
            // is unchanged.
            return false;
        }
        // Each deletion moves the rows below it up by one. Rows 1, 3, 4 become 2, 3 after the
        // first step and 2 after the second, so the calls delete 1, 2, 2. This relies on the rows
        // being in ascending order.
        for (int j = i + 1; j < rows.size(); ++j) {
            --rows[j];
        }
    }
    return true;
}

bool TaskCommands::CleanAll()
{
    return m_current.FileTable()->CleanItems(FileCvtTableWidget::CLEAN_ALL);
}

void TaskCommands::CleanFinished()
{
    m_current.FileTable()->CleanItems(FileCvtTableWidget::CLEAN_FINISHED);
}

bool TaskCommands::CleanStreams()
{
    return m_current.StreamTable()->CleanItems(0);
}

void TaskCommands::MoveUp()
{
    m_current.FileTable()->MoveItemUp();
}

void TaskCommands::MoveDown()
{
    m_current.FileTable()->MoveItemDown();
}

void TaskCommands::AskKeyForCurrentRow()
{
    // A double-click on an encrypted row asks for its key, as the context menu does.
    FileCvtTableWidget* table = m_current.FileTable();
    // The row is tested first, since without a current row there is no record to read.
    if (table->currentRow() >= 0 && table->GetRowItem(table->currentRow()).nEncryptFlag != 0) {
        AskKeyForSelected();
    }
}

void TaskCommands::AskKeyForSelected()
{
    QList<ITEM_INFO> items;
    // A true result must mean at least one item, because first() is called on the list below.
    if (!m_current.FileTable()->GetSelectedItemsForKey(&items)) {
        return;
    }
    SecrytKeyDlg dialog(m_pHost);
    // One name stands for the whole selection. Source names are read as UTF-8, while output paths
    // elsewhere here use the local 8-bit encoding.
    dialog.SetFileName(QString::fromUtf8(items.first().szSrcName));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    char key[kKeyField] = {};
    dialog.GetKeyValue(key);
    // The same key goes to the whole selection, not just to the file named in the dialog.
    m_current.FileTable()->SetSelectedItemsSecretKey(key);
}

void TaskCommands::OpenOutputFolder()
{
    if (m_current.OnFileTab()) {
        m_current.FileTable()->OpenOutputFolder();
    } else {
        m_current.StreamTable()->OpenOutputFolder();
    }
}
