/*
 * Keeps a copy of the chosen row of each table, so that panels and edits need not read the tables
 * again. A Pick call fills the copy after the selection changes; Fetch hands out the row for an
 * edit and WriteBack stores the result in both the table and the copy. Which table and copy apply
 * is decided by the current tab. The tables are used through plain pointers and must outlive this
 * object.
 */
#include "CurrentTask.h"

#include <algorithm>
#include <vector>

#include "ConvertUtils.h"
#include "FileCvtTableWidget.h"
#include "LanguageTables.h"
#include "StreamCvtTableWidget.h"

CurrentTask::CurrentTask(FileCvtTableWidget* files, StreamCvtTableWidget* streams)
    : m_pFileTable(files), m_pStreamTable(streams)
{
}

bool CurrentTask::PickFileRow()
{
    const int row = m_pFileTable->currentRow();
    // The current row is -1 when there is none. On false the earlier copy stays; ForgetFileItem
    // clears it.
    if (row < 0 || row >= m_pFileTable->rowCount()) {
        return false;
    }
    m_fileItem = m_pFileTable->GetRowItem(row);
    return true;
}

bool CurrentTask::PickStreamRow()
{
    if (m_pStreamTable->currentRow() < 0) {
        return false;
    }
    std::vector<STREAM_ITEM_INFO> all;
    m_pStreamTable->GetAllItems(&all);
    // The list is indexed by table row, so GetAllItems has to deliver the items in row order.
    const auto row = static_cast<size_t>(m_pStreamTable->currentRow());
    if (row < all.size()) {
        m_streamItem = all[row];
    }
    return true;
}

QList<int> CurrentTask::SelectedFileRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_pFileTable->selectionModel()->selectedRows()) {
        rows.append(index.row());
    }
    // The selection model promises no order; rows may come in the order they were clicked.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool CurrentTask::Fetch(ITEM_INFO* fileItem, STREAM_ITEM_INFO* streamItem)
{
    if (OnFileTab()) {
        // With several rows selected the table is not even asked, so it shows no message. The
        // argument of the other tab is left untouched.
        return SelectedFileRows().size() <= 1 && m_pFileTable->GetCurrentItemForModify(fileItem);
    }
    return m_pStreamTable->GetCurrentItemForModify(streamItem);
}

void CurrentTask::WriteBack(ITEM_INFO& fileItem, const STREAM_ITEM_INFO& streamItem)
{
    if (OnFileTab()) {
        // The state is reset in the row and in the item, so that the item written next does not
        // bring back a finished or failed state. The caller's item changes too.
        m_pFileTable->SetRowState(m_pFileTable->currentRow(), FILE_TASK_NOT_STARTED);
        fileItem.nState = FILE_TASK_NOT_STARTED;
        m_pFileTable->UpdateCurrentItem(fileItem);
        m_fileItem = fileItem;
    } else {
        m_pStreamTable->UpdateCurrentItem(streamItem);
        m_streamItem = streamItem;
    }
}

int CurrentTask::TargetFormat() const
{
    return OnFileTab() ? m_fileItem.stDstPara.nFormat : m_streamItem.stDstPara.nFormat;
}

// Describes the copy, not the table row, so the matching Pick call must have run first. The file
// tab takes its output path from the table, the stream tab from the copied item.
std::optional<TaskSummary> CurrentTask::Summary(const FileConvertProcess& engine) const
{
    if (OnFileTab()) {
        const QString outputPath = m_pFileTable->GetCurrentOutputPath();
        if (m_pFileTable->rowCount() == 0 || outputPath.isEmpty()) {
            return std::nullopt;
        }
        TaskSummary summary =
            SummarizeTask(QString::fromLocal8Bit(m_fileItem.szSrcPath), outputPath,
                          m_fileItem.stSrcPara, m_fileItem.stDstPara, engine);
        // A length of 0 means it is unknown; the duration text then stays as SummarizeTask left
        // it.
        if (m_fileItem.llDurationMs > 0) {
            summary.durationText = GetLanguageText(QStringLiteral("FMT_Duration"))
                                       .arg(FormatDuration(m_fileItem.llDurationMs));
        }
        return summary;
    }
    if (m_pStreamTable->rowCount() == 0 || m_pStreamTable->currentRow() < 0) {
        return std::nullopt;
    }
    // Port 8000 and channel 2 give the address followed by ":8000 Channel 2".
    const QString sourceText = QStringLiteral("%1:%2 Channel %3")
                                   .arg(QString::fromLocal8Bit(m_streamItem.szIpAddress))
                                   .arg(m_streamItem.nPort)
                                   .arg(m_streamItem.nChannel);
    return SummarizeTask(sourceText, QString::fromLocal8Bit(m_streamItem.szDstPath),
                         m_streamItem.stSrcPara, m_streamItem.stDstPara, engine);
}
