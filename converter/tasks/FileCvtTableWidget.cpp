// The file task table's rows: construction, adding and loading rows, their look, moving and
// removing them, and reading and writing their records.
#include "FileCvtTableWidget.h"

#include <cstring>

#include <QDesktopServices>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStringList>
#include <QUrl>

#include "BatchAddThread.h"
#include "ConvertUtils.h"
#include "CustomMessageBox.h"
#include "FileCvtStateWidget.h"
#include "FileTaskLook.h"
#include "FileTaskQueue.h"
#include "LanguageTables.h"

namespace {

// Indexed by the COL_ values, so these keys and the widths below must keep the order of that enum.
const char* const kHeaderKeys[FileCvtTableWidget::COLUMN_COUNT] = {
    "FMT_SourceFile", "FMT_FileSize", "FMT_ConvertState", "FMT_OutputFile"};
const int kColumnWidths[FileCvtTableWidget::COLUMN_COUNT] = {190, 80, 150, 190};
// Data of the output item: the whole path it names, and the parts the row kept.
constexpr int kOutputPathRole = Qt::UserRole;
constexpr int kKeptPartsRole = Qt::UserRole + 1;

bool ConfirmTip(QWidget* parent, const char* textKey)
{
    return CustomMessageBox::MsgBox(parent, GetLanguageText("FMT_Tip"), GetLanguageText(textKey),
                                    CustomMessageBox::MSGBOX_CONFIRM) == 1;
}

// A new state cell showing what `from` shows.
FileCvtStateWidget* CopyStateCell(const FileCvtStateWidget* from)
{
    auto* cell = new FileCvtStateWidget();
    cell->Init();
    // SetState would hide the bar, so a converting cell is rebuilt through SetProgress with the
    // percentage it had.
    if (from != nullptr && from->GetState() == FILE_TASK_CONVERTING) {
        cell->SetProgress(from->GetProgress());
    } else {
        cell->SetState(from != nullptr ? from->GetState() : FILE_TASK_NOT_STARTED);
    }
    if (from != nullptr) {
        cell->setToolTip(from->toolTip());
    }
    return cell;
}

}  // namespace

FileCvtTableWidget::FileCvtTableWidget() : QTableWidget(nullptr)
{
    RegisterTaskRecordTypes();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

FileCvtTableWidget::~FileCvtTableWidget()
{
    // Both go while the table is still whole, since the queue was given a reference to its
    // FileTaskRows base. Deleting the queue here also takes it off the table's children, so
    // QObject's destructor does not delete it again.
    m_pBatchAddThread.reset();
    m_pQueue.reset();
}

// Has to run before the table is used: AddItem and LoadItems do nothing without the queue and the
// loader.
bool FileCvtTableWidget::Init()
{
    m_pBatchAddThread = std::make_unique<BatchAddThread>();
    connect(m_pBatchAddThread.get(), &BatchAddThread::SigLoadIndex, this,
            &FileCvtTableWidget::OnLoadIndex);
    // FileTaskRows is a private base, so the conversion is made here, inside the class;
    // make_unique would have no access to it.
    m_pQueue = std::make_unique<FileTaskQueue>(static_cast<FileTaskRows&>(*this));
    m_pQueue->setParent(this);
    connect(m_pQueue.get(), &FileTaskQueue::SigFinished, this,
            &FileCvtTableWidget::SigFileCvtFinished);
    connect(m_pQueue.get(), &FileTaskQueue::SigTaskFailed, this,
            &FileCvtTableWidget::SigTaskFailed);
    connect(m_pQueue.get(), &FileTaskQueue::SigTaskStopped, this,
            &FileCvtTableWidget::SigTaskStopped);

    setObjectName("sdfsd");
    horizontalHeader()->setStretchLastSection(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The ends of names tell outputs apart: their counter and extension.
    setTextElideMode(Qt::ElideMiddle);
    setColumnCount(COLUMN_COUNT);
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        setHorizontalHeaderItem(column, new QTableWidgetItem(GetLanguageText(kHeaderKeys[column])));
        setColumnWidth(column, kColumnWidths[column]);
    }
    verticalHeader()->hide();
    return true;
}

// Appends a row and also changes the caller's record: szDstPath gets the extension for its target
// format and nState the state the queue gives new rows.
void FileCvtTableWidget::AddItem(ITEM_INFO& item)
{
    if (m_pQueue == nullptr) {
        return;
    }
    const int row = rowCount();
    insertRow(row);
    // A path that would not fit with its new extension keeps the old one whole.
    const QByteArray dst = (RemoveFileExtension(QString::fromUtf8(item.szDstPath)) +
                            m_pQueue->TargetExtension(item.stDstPara.nFormat))
                               .toUtf8();
    // The size counts UTF-8 bytes, not characters, and the strict comparison leaves one for the
    // closing zero: an array of 10 bytes takes at most 9.
    if (dst.size() < static_cast<int>(sizeof(item.szDstPath))) {
        CopyRecordText(item.szDstPath, sizeof(item.szDstPath), dst);
    }
    const int32_t state = m_pQueue->NewRowState();
    item.nState = state;

    auto* source = new QTableWidgetItem(QString::fromUtf8(item.szSrcName));
    // Sources of one name from different folders differ by their folder.
    source->setToolTip(QString::fromUtf8(item.szSrcPath));
    setItem(row, COL_SOURCE, source);
    // The record is stored in the source item, so that item has to be set first; without it
    // SetRowItem does nothing.
    SetRowItem(row, item);
    setItem(row, COL_SIZE, new QTableWidgetItem(FormatFileSize(item.llFileSize)));
    setItem(row, COL_OUTPUT, new QTableWidgetItem());
    SetOutputText(row, GetFileDir(QString::fromUtf8(item.szDstPath)));

    auto* cell = new FileCvtStateWidget();
    cell->Init();
    cell->SetState(state);
    setCellWidget(row, COL_STATE, cell);
    // Comes last because SetRowState does nothing until all four cells exist. The encryption flag
    // changes only what is shown: with flag 1 the row shows FILE_TASK_ENCRYPTED while its record
    // keeps the state from NewRowState.
    SetRowState(row, item.nEncryptFlag == 1   ? FILE_TASK_ENCRYPTED
                     : item.nEncryptFlag == 2 ? FILE_TASK_DECRYPTED
                                              : state);
}

void FileCvtTableWidget::LoadItems(const std::vector<ITEM_INFO>& items)
{
    if (m_pBatchAddThread == nullptr) {
        return;
    }
    // One batch loads at a time. Later ones are copied, so the caller may drop its vector, and
    // OnLoadIndex starts them in turn.
    if (m_bLoading) {
        if (!items.empty()) {
            m_queuedBatches.push_back(items);
        }
        return;
    }
    m_queuedBatches.push_back(items);
    StartNextBatch();
}

void FileCvtTableWidget::StartNextBatch()
{
    m_vecLoadItems.clear();
    m_nLoadedCount = 0;
    // Empty batches are skipped, since no index could pass OnLoadIndex to finish them and
    // IsLoading would stay true.
    while (!m_queuedBatches.empty() && m_queuedBatches.front().empty()) {
        m_queuedBatches.pop_front();
    }
    if (m_queuedBatches.empty()) {
        m_bLoading = false;
        return;
    }
    m_bLoading = true;
    m_vecLoadItems = std::move(m_queuedBatches.front());
    m_queuedBatches.pop_front();
    // The previous run may still be about to emit its closing index; indices are taken only in
    // order, so a late one of an earlier batch is ignored.
    m_pBatchAddThread->Stop();
    m_pBatchAddThread->SetCount(static_cast<int32_t>(m_vecLoadItems.size()));
    m_pBatchAddThread->Start();
}

int FileCvtTableWidget::GetPendingItemCount() const
{
    // Example: 2 of 5 records are rows and batches of 3 and 4 wait, so 5 - 2 + 3 + 4 = 10 are
    // pending.
    int pending = static_cast<int>(m_vecLoadItems.size()) - m_nLoadedCount;
    for (const std::vector<ITEM_INFO>& batch : m_queuedBatches) {
        pending += static_cast<int>(batch.size());
    }
    return pending;
}

void FileCvtTableWidget::OnLoadIndex(int index)
{
    const int count = static_cast<int>(m_vecLoadItems.size());
    // Accepts only the next index in order. With two rows loaded, index 2 passes, while a repeated
    // 1 or a late 4 from the batch before is ignored.
    if (!m_bLoading || index != m_nLoadedCount || index >= count) {
        return;
    }
    // A copy, because AddItem writes the new path and state into its argument.
    ITEM_INFO item = m_vecLoadItems[static_cast<size_t>(index)];
    AddItem(item);
    ++m_nLoadedCount;
    if (index == 0 && currentRow() < 0) {
        selectRow(0);
    }
    if (index == count - 1) {
        StartNextBatch();
    }
}

// Replaces the stored record and nothing visible. Callers edit a copy from GetRowItem, store it
// here and then refresh the cells themselves.
void FileCvtTableWidget::SetRowItem(int row, const ITEM_INFO& item)
{
    if (QTableWidgetItem* source = this->item(row, COL_SOURCE)) {
        source->setData(Qt::UserRole, QVariant::fromValue(item));
    }
}

ITEM_INFO FileCvtTableWidget::GetRowItem(int row) const
{
    const QTableWidgetItem* source = item(row, COL_SOURCE);
    return source != nullptr ? source->data(Qt::UserRole).value<ITEM_INFO>() : ITEM_INFO{};
}

FileCvtStateWidget* FileCvtTableWidget::GetStateWidget(int row) const
{
    return qobject_cast<FileCvtStateWidget*>(cellWidget(row, COL_STATE));
}

void FileCvtTableWidget::SetOutputText(int row, const QString& path)
{
    QTableWidgetItem* output = item(row, COL_OUTPUT);
    if (output == nullptr) {
        return;
    }
    const QString name = GetFileName(path);
    // The cell shows only the name, so the whole path is kept in the item's data for
    // GetCurrentOutputPath and ReTranslateUI.
    output->setText(name.isEmpty() ? path : name);
    output->setData(kOutputPathRole, path);
    QStringList tip{path};
    // A kept part that is the shown path itself is not repeated: path b with kept parts a and b
    // gives two lines, b and the note for a.
    for (const QString& part : output->data(kKeptPartsRole).toStringList()) {
        if (part != path) {
            tip << GetLanguageText(QStringLiteral("FMT_PartKept")).arg(part);
        }
    }
    output->setToolTip(tip.join(QLatin1Char('\n')));
}

void FileCvtTableWidget::SetRowProgress(int row, int32_t percent)
{
    if (FileCvtStateWidget* cell = GetStateWidget(row)) {
        cell->SetProgress(percent);
    }
}

void FileCvtTableWidget::SetRowReason(int row, const QString& text)
{
    if (FileCvtStateWidget* cell = GetStateWidget(row)) {
        cell->setToolTip(text);
    }
}

void FileCvtTableWidget::SetRowSourceSize(int row, qint64 bytes)
{
    if (QTableWidgetItem* size = item(row, COL_SIZE)) {
        size->setText(FormatFileSize(bytes));
    }
}

void FileCvtTableWidget::ShowRow(int row)
{
    scrollToItem(item(row, COL_SOURCE));
}

void FileCvtTableWidget::AddKeptPart(int row, const QString& part)
{
    if (QTableWidgetItem* output = item(row, COL_OUTPUT)) {
        // Only stores the part; the tool tip lists it after the next SetOutputText for the row.
        output->setData(kKeptPartsRole, output->data(kKeptPartsRole).toStringList() << part);
    }
}

// Changes the look, not the record. All cells are checked before the first change, so a row is
// either updated whole or left as it was.
void FileCvtTableWidget::SetRowState(int row, int32_t state)
{
    const FileTaskLook* look = LookOfFileTaskState(state);
    FileCvtStateWidget* cell = GetStateWidget(row);
    if (look == nullptr || cell == nullptr || item(row, COL_SOURCE) == nullptr ||
        item(row, COL_SIZE) == nullptr || item(row, COL_OUTPUT) == nullptr) {
        return;
    }
    for (int column : {COL_SOURCE, COL_SIZE, COL_OUTPUT}) {
        item(row, column)->setForeground(look->rowColor);
    }
    cell->SetState(state);
    // A new state drops the reason of the last one; a failure or a stop gives its own after this.
    cell->setToolTip(QString());
}

// Works for neighbouring rows with `from` above `to`, as both callers pass them. `to` counts after
// the removal: moving 1 to 2 in A B C takes B out, leaves A C and puts B in at 2. Over a longer
// distance the rows between would shift too, and RowsSwapped would not describe that.
void FileCvtTableWidget::MoveRow(int from, int to)
{
    QTableWidgetItem* taken[COLUMN_COUNT] = {};
    for (int column : {COL_SOURCE, COL_SIZE, COL_OUTPUT}) {
        // takeItem hands over ownership, so removeRow does not delete these items and they keep
        // their record, path and colours.
        taken[column] = takeItem(from, column);
    }
    // The table owns its cell widgets and deletes them with the row, so the state cell is copied
    // instead of moved.
    FileCvtStateWidget* cell = CopyStateCell(GetStateWidget(from));
    removeRow(from);
    insertRow(to);
    for (int column : {COL_SOURCE, COL_SIZE, COL_OUTPUT}) {
        setItem(to, column, taken[column]);
    }
    setCellWidget(to, COL_STATE, cell);
    m_pQueue->RowsSwapped(from, to);
}

void FileCvtTableWidget::MoveItemUp()
{
    const int current = currentRow();
    if (current > 0) {
        // The row above is moved down past the current one: with current 2, row 1 goes to 2 and
        // the current row ends up at 1.
        MoveRow(current - 1, current);
        selectRow(current - 1);
    }
}

void FileCvtTableWidget::MoveItemDown()
{
    const int current = currentRow();
    if (current >= 0 && current + 1 < rowCount()) {
        MoveRow(current, current + 1);
        selectRow(current + 1);
    }
}

// False means the user declined a question; having nothing to remove, or an unknown kind, counts
// as done.
bool FileCvtTableWidget::CleanItems(int kind)
{
    switch (kind) {
        case CLEAN_FINISHED:
            return RemoveFinishedItems();
        case CLEAN_ALL:
            return CleanAllItems();
        case CLEAN_CURRENT:
            return DeleteCurrentItem();
        default:
            return true;
    }
}

bool FileCvtTableWidget::RemoveFinishedItems()
{
    // The index stays put after a removal, because the next row slides into it: for finished,
    // finished, waiting, row 0 is removed twice. The queue is told each time, as the later rows
    // have new numbers.
    for (int row = 0; row < rowCount();) {
        if (GetRowItem(row).nState != FILE_TASK_FINISHED) {
            ++row;
            continue;
        }
        removeRow(row);
        m_pQueue->RowRemoved(row);
    }
    return true;
}

bool FileCvtTableWidget::CleanAllItems()
{
    if (m_pQueue->IsRunning()) {
        if (!ConfirmTip(this, "FMT_CleanAllTip")) {
            return false;
        }
        m_pQueue->StopAll();
    }
    setRowCount(0);
    m_pQueue->RowsCleared();
    return true;
}

bool FileCvtTableWidget::DeleteCurrentItem()
{
    const int current = currentRow();
    if (current < 0) {
        return true;
    }
    if (m_pQueue->IsConverting(current)) {
        if (!ConfirmTip(this, "FMT_DeleteFileTip")) {
            return false;
        }
        // What was converted before the delete stays, as a part.
        m_pQueue->StopForRemoval();
        // Emitted before the row goes, so a directly connected slot still finds it in the table.
        emit SigDeleteConvertingFile();
    }
    removeRow(current);
    m_pQueue->RowRemoved(current);
    // The row below has moved up into this index; after the last row was deleted the index is past
    // the end and the call selects nothing.
    selectRow(current);
    setColumnWidth(COL_OUTPUT, columnWidth(COL_OUTPUT) + 1);
    setColumnWidth(COL_OUTPUT, columnWidth(COL_OUTPUT) - 1);
    return true;
}

bool FileCvtTableWidget::GetCurrentItemForModify(ITEM_INFO* item)
{
    const int current = currentRow();
    if (item == nullptr || current < 0 || this->item(current, COL_SOURCE) == nullptr) {
        return false;
    }
    *item = GetRowItem(current);
    // The test reads the record, not the cell, so an encrypted row that has not started passes
    // although it shows another state. *item is already filled even when the state leads to false.
    if (item->nState == FILE_TASK_NOT_STARTED || item->nState == FILE_TASK_FINISHED) {
        return true;
    }
    CustomMessageBox::MsgBox(this, GetLanguageText("FMT_Tip"),
                             GetLanguageText("FMT_OpenModifyParaTip"),
                             CustomMessageBox::MSGBOX_INFORMATION);
    return false;
}

bool FileCvtTableWidget::TakesKey(int row) const
{
    // A waiting row can take its key while the queue runs, and a failed one a new key.
    const ITEM_INFO record = GetRowItem(row);
    return record.nEncryptFlag != 0 && record.nState != FILE_TASK_FINISHED &&
           !m_pQueue->IsConverting(row);
}

bool FileCvtTableWidget::GetSelectedItemsForKey(QList<ITEM_INFO>* items)
{
    // Matches are appended and the list is not cleared, so the caller passes an empty one;
    // otherwise old entries would count as matches. No selection returns false without a tip.
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (items == nullptr || rows.isEmpty()) {
        return false;
    }
    for (const QModelIndex& index : rows) {
        if (TakesKey(index.row())) {
            items->append(GetRowItem(index.row()));
        }
    }
    if (!items->isEmpty()) {
        return true;
    }
    CustomMessageBox::MsgBox(this, GetLanguageText("FMT_Tip"),
                             GetLanguageText("FMT_OpenModifyParaTip"),
                             CustomMessageBox::MSGBOX_INFORMATION);
    return false;
}

void FileCvtTableWidget::SetSelectedItemsSecretKey(const char key[32])
{
    if (key == nullptr) {
        return;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const int row = index.row();
        // A key belongs to an encrypted source; a finished or converting row keeps its state.
        if (!TakesKey(row)) {
            continue;
        }
        ITEM_INFO record = GetRowItem(row);
        record.nEncryptFlag = 2;
        // Copies a fixed number of bytes without stopping at a zero, so `key` must point to at
        // least that many, even for a short key. A 32-byte field would take 31 and a closing zero.
        std::memcpy(record.szSecretKey, key, sizeof(record.szSecretKey) - 1);
        record.szSecretKey[sizeof(record.szSecretKey) - 1] = '\0';
        // While the queue runs the row waits again, so the queue takes it up with its key.
        record.nState = m_pQueue->NewRowState();
        SetRowItem(row, record);
        // Shows the row as decrypted whatever the record's new state is, and clears the reason of
        // an earlier failure.
        SetRowState(row, FILE_TASK_DECRYPTED);
    }
}

void FileCvtTableWidget::UpdateCurrentItem(const ITEM_INFO& item)
{
    const int current = currentRow();
    if (current < 0 || this->item(current, COL_SOURCE) == nullptr) {
        return;
    }
    // The record is replaced whole, nState included, but the state cell is not refreshed.
    SetRowItem(current, item);
    SetOutputText(current, GetFileDir(QString::fromUtf8(item.szDstPath)));
}

void FileCvtTableWidget::GetAllItems(std::vector<ITEM_INFO>* items) const
{
    if (items == nullptr) {
        return;
    }
    items->clear();
    for (int row = 0; row < rowCount(); ++row) {
        items->push_back(GetRowItem(row));
    }
}

QString FileCvtTableWidget::GetCurrentOutputPath() const
{
    const QTableWidgetItem* output = item(currentRow(), COL_OUTPUT);
    return output != nullptr ? output->data(kOutputPathRole).toString() : QString();
}

void FileCvtTableWidget::OpenOutputFolder()
{
    const int current = currentRow();
    if (current < 0) {
        return;
    }
    const QString folder = GetFileDir(QString::fromUtf8(GetRowItem(current).szDstPath));
    if (!folder.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
}

void FileCvtTableWidget::ReTranslateUI()
{
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        if (QTableWidgetItem* header = horizontalHeaderItem(column)) {
            header->setText(GetLanguageText(kHeaderKeys[column]));
        }
    }
    for (int row = 0; row < rowCount(); ++row) {
        if (const QTableWidgetItem* output = item(row, COL_OUTPUT)) {
            // Setting the same path again rebuilds the tool tip, whose notes on kept parts are
            // translated.
            SetOutputText(row, output->data(kOutputPathRole).toString());
        }
        if (FileCvtStateWidget* cell = GetStateWidget(row)) {
            // The converting code has no text of its own, and ShowStateText would return at once;
            // the hidden label gets the text for the record's state instead.
            cell->ShowStateText(cell->GetState() == FILE_TASK_CONVERTING
                                    ? ShownStateOf(GetRowItem(row))
                                    : cell->GetState());
        }
    }
}

void FileCvtTableWidget::mousePressEvent(QMouseEvent* event)
{
    // The base class handles the press first, so a click on a row has already made it current when
    // the menu signal goes out.
    QTableWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        emit SigShowFileTableRightMenu();
    }
}
