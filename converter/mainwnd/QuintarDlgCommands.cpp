// The main window's task commands: adding, editing, deleting, clearing and reordering tasks,
// running both queues, decryption keys, and what the tables report back.
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QTimeEdit>
#include <QUrl>

#include "AddTaskDlg.h"
#include "ConvertUtils.h"
#include "CustomMessageBox.h"
#include "FileConvertProcess.h"
#include "FileCvtTableWidget.h"
#include "ImportFolderAdapter.h"
#include "LanguageTables.h"
#include "PreviewProbeAdapter.h"
#include "QuintarDlg.h"
#include "QuintarStyle.h"
#include "SecrytKeyDlg.h"
#include "StreamCvtTableWidget.h"
#include "StreamPageFactory.h"

namespace {

// OnBtnModifyParaClicked copies a buffer of this full length into the task, so it must not exceed
// the size of szDstPath in either task structure.
constexpr int kOutputPathField = 256;
// GetKeyValue receives only a pointer and no length, so this size has to cover all that the dialog
// writes.
constexpr int kKeyField = 32;

}  // namespace

// The dialog is given pointers to the caller's lists. The modal commands keep the lists as locals
// around exec, while AddFiles uses members, because its import reports back by signal after the
// call. pendingFiles counts rows that are accepted but not yet in the table.
bool QuintarDlg::CollectExistingTasks(AddTaskDlg* dlg, std::vector<ITEM_INFO>* files,
                                      std::vector<STREAM_ITEM_INFO>* streams, int pendingFiles)
{
    if (m_pFileTable == nullptr || m_pStreamTable == nullptr) {
        return false;
    }
    m_pFileTable->GetAllItems(files);
    m_pStreamTable->GetAllItems(streams);
    dlg->SetExistingTasks(files, streams, pendingFiles);
    return true;
}

// Common path for the file dialog and for dropped files. An empty list, as a cancelled dialog
// returns, ends here, which also makes paths.first() valid below.
void QuintarDlg::AddFiles(QStringList paths)
{
    if (paths.isEmpty() || m_pAddTaskDlg == nullptr) {
        return;
    }
    // Being members, the lists still hold the tasks of the previous import and are emptied before
    // they are filled again.
    m_importFileTasks.clear();
    m_importStreamTasks.clear();
    // Rows that the table still has to insert count against the free slots as well.
    if (m_pFileTable == nullptr ||
        !CollectExistingTasks(m_pAddTaskDlg, &m_importFileTasks, &m_importStreamTasks,
                              m_pFileTable->GetPendingItemCount())) {
        return;
    }
    m_pAddTaskDlg->ImportFiles(paths);
    m_strLastOpenDir = GetFileDir(paths.first());
}

void QuintarDlg::OnAddFileItem()
{
    if (m_strLastOpenDir.isEmpty()) {
        m_strLastOpenDir = QDir::currentPath();
    }
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, GetLanguageText(QStringLiteral("FMT_Open")), m_strLastOpenDir,
        tr("ALL File (*.*);;Media File (*.mp4 *.avi)"));
    AddFiles(paths);
}

// LoadItems inserts the rows in a paced way, so the table may still be loading after this returns.
// The command states follow through the rowsInserted connection.
void QuintarDlg::OnFinishedAddFileItem()
{
    if (m_pAddTaskDlg == nullptr || m_pFileTable == nullptr) {
        return;
    }
    std::vector<ITEM_INFO> items;
    m_pAddTaskDlg->GetFolderItemList(&items);
    m_pFileTable->LoadItems(items);
}

void QuintarDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // Every drag is accepted on entry; dropEvent then ignores data that carries no URLs.
    event->acceptProposedAction();
}

void QuintarDlg::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        return;
    }
    QStringList paths;
    for (const QUrl& url : urls) {
        paths.append(url.toLocalFile());
    }
    AddFiles(paths);
}

// While rows are still being loaded, rowCount is lower than it will be, so the limit cannot be
// judged and the request is refused. A true result also tells the callers that m_pFileTable is not
// null.
bool QuintarDlg::FileListAcceptsMore()
{
    if (m_pFileTable == nullptr) {
        return false;
    }
    if (m_pFileTable->IsLoading()) {
        ShowTip("FMT_ListBusyTip");
        return false;
    }
    if (m_pFileTable->rowCount() >= AddTaskDlg::kMaxFileTasks) {
        ShowTip("FMT_FileListOverflow");
        return false;
    }
    return true;
}

void QuintarDlg::OnActionAddSingleFileClicked()
{
    if (!FileListAcceptsMore()) {
        return;
    }
    AddTaskDlg dialog(AddTaskDlg::MODE_FILE, this);
    dialog.SetPreviewProbe(std::make_unique<PreviewProbeAdapter>());
    std::vector<ITEM_INFO> files;
    std::vector<STREAM_ITEM_INFO> streams;
    // The tests run from left to right, so the dialog opens only after it was initialised and
    // knows the existing tasks. Cancelling leaves the table as it was.
    if (!dialog.InitDialog() || !CollectExistingTasks(&dialog, &files, &streams) ||
        dialog.exec() != QDialog::Accepted) {
        return;
    }
    ITEM_INFO item{};
    dialog.GetFileItemInfo(&item);
    m_pFileTable->AddItem(item);
    UpdateCommandStates();
}

void QuintarDlg::OnActionAddFolderClicked()
{
    if (!FileListAcceptsMore()) {
        return;
    }
    AddTaskDlg dialog(AddTaskDlg::MODE_FOLDER, this);
    dialog.SetImportWorker(std::make_unique<ImportFolderAdapter>());
    std::vector<ITEM_INFO> files;
    std::vector<STREAM_ITEM_INFO> streams;
    if (!dialog.InitDialog() || !CollectExistingTasks(&dialog, &files, &streams) ||
        dialog.exec() != QDialog::Accepted) {
        return;
    }
    std::vector<ITEM_INFO> items;
    dialog.GetFolderItemList(&items);
    // A folder can yield many items, so they go through the paced loader as one batch, unlike the
    // single AddItem of the file command.
    m_pFileTable->LoadItems(items);
    UpdateCommandStates();
}

void QuintarDlg::OnBtnAddStreamItemClicked()
{
    AddTaskDlg dialog(AddTaskDlg::MODE_STREAM, this);
    dialog.SetStreamPage(MakeStreamPage());
    std::vector<ITEM_INFO> files;
    std::vector<STREAM_ITEM_INFO> streams;
    if (!dialog.InitDialog() || !CollectExistingTasks(&dialog, &files, &streams)) {
        return;
    }
    if (dialog.exec() == QDialog::Accepted) {
        STREAM_ITEM_INFO item{};
        dialog.GetStreamItemInfo(&item);
        m_pStreamTable->AddItem(item);
        // Starting a stream works on the current row. The first task added to an empty table is
        // therefore selected, or there would be no current row to start.
        if (m_pStreamTable->currentRow() < 0) {
            m_pStreamTable->setCurrentCell(0, 0);
        }
    }
    UpdateCommandStates();
}

// Edits copies of the task and writes them back only at the end, so each early return leaves the
// table unchanged. The references below choose the file or stream copy once, and the remaining
// steps are the same for both tabs.
void QuintarDlg::OnBtnModifyParaClicked()
{
    if (m_pFileTable == nullptr || m_pStreamTable == nullptr) {
        return;
    }
    const bool file = m_nCurTab == TAB_FILE;
    ITEM_INFO fileItem{};
    STREAM_ITEM_INFO streamItem{};
    if (!FetchCurrentTask(&fileItem, &streamItem)) {
        return;
    }
    MEDIA_PARA& source = file ? fileItem.stSrcPara : streamItem.stSrcPara;
    MEDIA_PARA& target = file ? fileItem.stDstPara : streamItem.stDstPara;
    char* outputPath = file ? fileItem.szDstPath : streamItem.szDstPath;

    AddTaskDlg dialog(AddTaskDlg::MODE_MODIFY, this);
    std::vector<ITEM_INFO> files;
    std::vector<STREAM_ITEM_INFO> streams;
    if (!dialog.InitDialog()) {
        return;
    }
    dialog.SetModifyPara(&source, &target);
    CollectExistingTasks(&dialog, &files, &streams);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    MEDIA_PARA edited{};
    dialog.GetTargetPara(&edited);
    // The extension follows the edited format, so the file name and the container format stay in
    // agreement when the user picks another one.
    const QString path = RemoveFileExtension(QString::fromLocal8Bit(outputPath)) +
                         m_pHelperProcess->GetTargetExtension(edited.nFormat);
    // A path that no longer fits keeps the task as it was instead of pointing elsewhere.
    char newPath[kOutputPathField];
    if (!WideToAnsi(&path, newPath, kOutputPathField)) {
        ShowTip("FMT_PathTooLong", kPathTooLongText);
        return;
    }
    // Parameters and path are changed only after the path has been converted successfully, so a
    // task never gets the new format with the old file name.
    target = edited;
    std::copy(std::begin(newPath), std::end(newPath), outputPath);
    WriteBackCurrentTask(fileItem, streamItem);
}

void QuintarDlg::OnBtnDeleteItemClicked()
{
    if (m_nCurTab == TAB_STREAM) {
        if (m_pStreamTable == nullptr || !m_pStreamTable->CleanItems(1)) {
            return;
        }
        if (StreamPreviewOn()) {
            StopStreamPreview();
        }
        if (m_pStreamTable->rowCount() == 0) {
            ClearMediaInfo();
            ResetOutputPanel();
        }
        UpdateCommandStates();
        return;
    }
    if (m_pFileTable == nullptr) {
        return;
    }
    QList<int> rows = SelectedFileRows();
    // Rows are removed one at a time by making each the current one. Every removal moves the rows
    // below up by one, so the remaining indexes are lowered: 2, 4, 5 becomes 3, 4 after the first
    // step and 3 after the second. This relies on the rows being distinct and in ascending order.
    for (int i = 0; i < rows.size(); ++i) {
        m_pFileTable->setCurrentCell(rows[i], 0);
        if (!m_pFileTable->CleanItems(FileCvtTableWidget::CLEAN_CURRENT)) {
            return;
        }
        for (int j = i + 1; j < rows.size(); ++j) {
            --rows[j];
        }
    }
    if (m_bPreviewPlaying) {
        StopFilePreview();
    }
    if (m_pFileTable->rowCount() == 0) {
        ClearMediaInfo();
        ResetOutputPanel();
    }
    UpdateCommandStates();
}

void QuintarDlg::OnActionCleanAllClicked()
{
    // If the table refuses to clear, nothing else may be reset, since the panel and the queue
    // state still describe existing rows.
    if (m_pFileTable == nullptr || !m_pFileTable->CleanItems(FileCvtTableWidget::CLEAN_ALL)) {
        return;
    }
    ClearMediaInfo();
    ResetOutputPanel();
    m_curFileItem = ITEM_INFO{};
    ResetFileQueue();
    if (m_bPreviewPlaying) {
        StopFilePreview();
    }
    UpdateCommandStates();
}

void QuintarDlg::OnActionCleanFinishClicked()
{
    if (m_pFileTable == nullptr) {
        return;
    }
    m_pFileTable->CleanItems(FileCvtTableWidget::CLEAN_FINISHED);
    // Unfinished rows may remain, so the panels are cleared only when the table is empty, and the
    // queue state is left alone.
    if (m_pFileTable->rowCount() == 0) {
        ClearMediaInfo();
        ResetOutputPanel();
    }
    UpdateCommandStates();
}

void QuintarDlg::OnBtnCleanStreamItemClicked()
{
    if (m_pStreamTable == nullptr || !m_pStreamTable->CleanItems(0)) {
        return;
    }
    ClearMediaInfo();
    ResetOutputPanel();
    m_curStreamItem = STREAM_ITEM_INFO{};
    // Also ends the countdown and returns the button to Start, so no automatic stop is left
    // waiting for a stream that is gone.
    StopStreamConvert();
    if (StreamPreviewOn()) {
        StopStreamPreview();
    }
    UpdateCommandStates();
}

void QuintarDlg::OnBtnUpItemClicked()
{
    if (m_pFileTable != nullptr) {
        m_pFileTable->MoveItemUp();
        UpdateCommandStates();
    }
}

void QuintarDlg::OnBtnDownItemClicked()
{
    if (m_pFileTable != nullptr) {
        m_pFileTable->MoveItemDown();
        UpdateCommandStates();
    }
}

// Sets icon and caption together. The key has to be the one RefreshLanguage would choose for the
// same state, or a change of language would alter the caption.
void QuintarDlg::SetStartLook(QPushButton* button, const char* icon, const char* key)
{
    button->setIcon(QIcon(quintar_style::Image(icon)));
    button->setText(GetLanguageText(QString::fromLatin1(key)));
}

// One button drives three states: idle starts a run, running pauses it, and paused resumes it. On
// the stream tab or with an empty table the click does nothing.
void QuintarDlg::OnBtnStartClicked()
{
    if (m_nCurTab != TAB_FILE || m_pFileTable == nullptr || m_pBtnStart == nullptr ||
        m_pFileTable->rowCount() == 0) {
        return;
    }
    if (m_nFileQueueState == QUEUE_IDLE) {
        // What went wrong in the last run no longer applies; a row failing now says so anew.
        ShowStatus(QString());
        // The state is set before the tasks start. Should the table report the end during that
        // call, ResetFileQueue puts it back to idle and nothing here overwrites that.
        m_nFileQueueState = QUEUE_RUNNING;
        SetStartLook(m_pBtnStart, "realstream/convert_pause_light.png", "FMT_Pause");
        m_pFileTable->StartAllTasks();
        return;
    }
    m_pFileTable->TogglePause();
    // The new state is read from the table instead of being assumed, so button and queue agree
    // even if the toggle had no effect.
    if (m_pFileTable->IsPaused()) {
        m_nFileQueueState = QUEUE_PAUSED;
        SetStartLook(m_pBtnStart, "realstream/convert_play_light.png", "FMT_Start");
    } else {
        m_nFileQueueState = QUEUE_RUNNING;
        SetStartLook(m_pBtnStart, "realstream/convert_pause_light.png", "FMT_Pause");
    }
}

void QuintarDlg::OnBtnStopClicked()
{
    if (m_nCurTab == TAB_FILE) {
        ResetFileQueue();
    }
}

void QuintarDlg::ResetFileQueue()
{
    // Whatever tab is shown: a queue that ended on the stream tab must not leave the button
    // saying Pause over an idle queue.
    if (m_pFileTable == nullptr) {
        return;
    }
    m_pFileTable->StopAllTasks();
    m_nFileQueueState = QUEUE_IDLE;
    if (m_pBtnStart != nullptr) {
        SetStartLook(m_pBtnStart, "realstream/convert_play_light.png", "FMT_Start");
    }
}

void QuintarDlg::OnFileCvtTableFinished()
{
    ResetFileQueue();
}

void QuintarDlg::OnDeleteConvertingFile()
{
    // With the paused conversion deleted there is nothing to resume, so the queue returns to idle
    // and the next click starts a new run. In the other states it is left as it is.
    if (m_nFileQueueState == QUEUE_PAUSED) {
        ResetFileQueue();
    }
}

void QuintarDlg::OnBtnStartStreamClicked()
{
    if (m_pStreamTable == nullptr || m_pStreamTable->rowCount() == 0) {
        return;
    }
    if (m_nStreamState == 1) {
        StopStreamConvert();
        return;
    }
    // Set before the start because a failure can be signalled during StartCurrentItem, and
    // OnStreamCvtTableFinished then sets it back to 0. The second test of the state below keeps
    // the automatic stop disabled in that case.
    m_nStreamState = 1;
    ShowStatus(QString());
    SetStartLook(m_pBtnStartStream, "realstream/convert_stop_light.png", "FMT_Stop");
    m_pStreamTable->StartCurrentItem();
    if (m_pCheckConvertTime != nullptr && m_nStreamState == 1) {
        m_pCheckConvertTime->setEnabled(true);
    }
}

// Callers use this without checking whether a stream is running. The countdown ends first, then
// the button and the table are brought back to the stopped state.
void QuintarDlg::StopStreamConvert()
{
    if (m_pCheckConvertTime == nullptr) {
        return;
    }
    StopCountdown();
    m_pCheckConvertTime->setEnabled(false);
    if (m_pStreamTable != nullptr) {
        SetStartLook(m_pBtnStartStream, "realstream/convert_play_light.png", "FMT_Start");
        m_pStreamTable->StopCurrentItem();
        m_nStreamState = 0;
    }
}

void QuintarDlg::OnStreamCvtTableFinished()
{
    if (m_pCheckConvertTime == nullptr) {
        return;
    }
    SetStartLook(m_pBtnStartStream, "realstream/convert_play_light.png", "FMT_Start");
    m_nStreamState = 0;
    StopStreamConvert();
}

void QuintarDlg::OnTableFileItemDoubleClicked()
{
    // A double-click on an encrypted row asks for its key, as the context menu does.
    if (m_pFileTable != nullptr && m_pFileTable->currentRow() >= 0 &&
        m_pFileTable->GetRowItem(m_pFileTable->currentRow()).nEncryptFlag != 0) {
        OnTableFileItemsInputPassword();
    }
}

void QuintarDlg::OnTableFileItemsInputPassword()
{
    QList<ITEM_INFO> items;
    // A true result has to mean at least one item, because first() is called on the list without
    // another test. The dialog names only the first file, but the key entered is set for all
    // selected rows.
    if (m_pFileTable == nullptr || !m_pFileTable->GetSelectedItemsForKey(&items)) {
        return;
    }
    SecrytKeyDlg dialog(this);
    dialog.SetFileName(QString::fromUtf8(items.first().szSrcName));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The buffer is zeroed so that the bytes the dialog does not write are 0 and not left-over
    // stack contents.
    char key[kKeyField] = {};
    dialog.GetKeyValue(key);
    m_pFileTable->SetSelectedItemsSecretKey(key);
}

// Returns true when the window may close: either nothing is converting, or the user agreed and
// both conversions were stopped. Only the answer 1 counts as agreement; any other result keeps
// everything running.
bool QuintarDlg::StopAllForExit()
{
    const bool fileBusy = m_pFileTable != nullptr && m_pFileTable->IsRunning();
    const bool streamBusy = m_pStreamTable != nullptr && m_pStreamTable->IsConverting();
    if (!fileBusy && !streamBusy) {
        return true;
    }
    if (CustomMessageBox::MsgBox(this, GetLanguageText(QStringLiteral("FMT_Tip")),
                                 TextOr("FMT_ExitConvertingTip", kExitConvertingText), 2) != 1) {
        return false;
    }
    // Each conversion is stopped through its table so the output is finalised (indexes and
    // trailers written) before anything is destroyed.
    if (fileBusy) {
        m_pFileTable->StopAllTasks();
        m_nFileQueueState = QUEUE_IDLE;
    }
    if (streamBusy) {
        m_pStreamTable->StopCurrentItem();
        m_nStreamState = 0;
    }
    return true;
}

// An empty text clears the strip, which both start commands use to remove the message of an
// earlier run.
void QuintarDlg::ShowStatus(const QString& text)
{
    if (m_pLabelStatus != nullptr) {
        m_pLabelStatus->setText(text);
    }
}

void QuintarDlg::OnTaskFailed(const QString& source, const QString& text)
{
    // Source and message are joined as "source: message"; without a source the separator is left
    // out as well. Each failure replaces the one shown before.
    ShowStatus(source.isEmpty() ? text : source + QStringLiteral(": ") + text);
}
