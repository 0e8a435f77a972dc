// The file task queue of FileCvtTableWidget: one conversion at a time, rows in table order, on a
// short tick that polls the running row and, as soon as it has ended, starts the next waiting
// one in the same tick, so a short file costs little more than its conversion.
#include <algorithm>

#include <QDateTime>
#include <QTimer>

#include "ConvertFailure.h"
#include "ConvertUtils.h"
#include "FileConvertProcess.h"
#include "FileCvtStateWidget.h"
#include "FileCvtTableWidget.h"
#include "FileTaskLook.h"
#include "Trevox.h"

namespace {

// A poll costs a lock and a float. A task that has just started may end any moment (a short clip
// copies in a few milliseconds), so it is polled every millisecond; the longer it has run, the
// longer the ticks, up to 50 ms, so that a task waits for the poll that sees its end about a
// twentieth of its own time at most and a long conversion is not polled needlessly often.
constexpr qint64 kFirstTickMs = 1;
constexpr qint64 kLongestTickMs = 50;
constexpr qint64 kTicksPerRun = 20;

int TickFor(qint64 runningMs)
{
    return static_cast<int>(std::clamp(runningMs / kTicksPerRun, kFirstTickMs, kLongestTickMs));
}

}  // namespace

void FileCvtTableWidget::StartAllTasks()
{
    m_bPaused = false;
    m_nRunFlag = 1;
    for (int row = 0; row < rowCount(); ++row) {
        ITEM_INFO record = GetRowItem(row);
        if (record.nState == FILE_TASK_NOT_STARTED) {
            SetRowState(row, FILE_TASK_WAITING);
            record.nState = FILE_TASK_WAITING;
            SetRowItem(row, record);
        }
    }
    m_bNeedNextTask = true;
    if (StartNextTask() != NEXT_NONE) {
        m_pTimer->start(TickFor(0));
        return;
    }
    m_nRunFlag = 0;
    emit SigFileCvtFinished();
}

void FileCvtTableWidget::TogglePause()
{
    if (m_pConvertProcess == nullptr) {
        return;
    }
    m_bPaused = !m_bPaused;
    m_pConvertProcess->PauseConvert(m_bPaused);
}

void FileCvtTableWidget::StopAllTasks()
{
    if (m_pConvertProcess == nullptr || m_pTimer == nullptr) {
        return;
    }
    m_pTimer->stop();
    m_pConvertProcess->StopConvert();
    m_nRunFlag = 0;
    m_bNeedNextTask = true;
    for (int row = 0; row < rowCount(); ++row) {
        ITEM_INFO record = GetRowItem(row);
        if (record.nState != FILE_TASK_WAITING) {
            continue;
        }
        record.nState = FILE_TASK_NOT_STARTED;
        SetRowItem(row, record);
        SetRowState(row, ShownStateOf(record));
    }
}

void FileCvtTableWidget::OnTimeOut()
{
    if (m_bPaused) {
        return;
    }
    if (!m_bNeedNextTask) {
        PollCurrentTask();
    }
    if (m_bNeedNextTask && StartNextTask() == NEXT_NONE) {
        m_pTimer->stop();
        m_nRunFlag = 0;
        emit SigFileCvtFinished();
        return;
    }
    const int tick = TickFor(m_taskClock.isValid() ? m_taskClock.elapsed() : 0);
    if (m_pTimer->interval() != tick) {
        m_pTimer->setInterval(tick);
    }
}

bool FileCvtTableWidget::PickNextWaitingRow(int* row)
{
    for (int r = 0; r < rowCount(); ++r) {
        const ITEM_INFO record = GetRowItem(r);
        // An encrypted source without its key waits until the key is given.
        if (record.nState == FILE_TASK_WAITING && record.nEncryptFlag != 1) {
            m_curTaskItem = record;
            *row = r;
            return true;
        }
    }
    return false;
}

bool FileCvtTableWidget::IsConverting(int row) const
{
    return m_nRunFlag != 0 && !m_bNeedNextTask && row == m_nCurTaskRow;
}

int FileCvtTableWidget::StartNextTask()
{
    m_bNeedNextTask = true;
    int row = 0;
    if (m_pConvertProcess == nullptr || !PickNextWaitingRow(&row)) {
        return NEXT_NONE;
    }
    m_nCurTaskRow = row;
    // The output is named after the source and the moment it starts, in the row's output folder.
    const QString base =
        RemoveFileExtension(GetFileDir(QString::fromUtf8(m_curTaskItem.szDstPath)) +
                            QString::fromUtf8(m_curTaskItem.szSrcName));
    const QString target = base + QDateTime::currentDateTime().toString("_yyyyMMddHHmmss") +
                           m_pConvertProcess->GetTargetExtension(m_curTaskItem.stDstPara.nFormat);
    // A name that does not fit its field whole fails the row and leaves its record as it was.
    ITEM_INFO named = m_curTaskItem;
    const bool fits = CopyRecordText(named.szDstPath, sizeof(named.szDstPath), target.toUtf8());
    if (fits) {
        m_curTaskItem = named;
    }
    // The table follows the queue, so the running row is on show.
    scrollToItem(item(row, COL_SOURCE));
    if (fits && m_pConvertProcess->StartConvert(m_curTaskItem)) {
        SetOutputText(row, QString::fromUtf8(m_curTaskItem.szDstPath));
        m_nProgress = 0;
        m_bNeedNextTask = false;
        m_taskClock.start();
        return NEXT_STARTED;
    }
    FinishCurrentTask(FILE_TASK_CONVERT_ERROR);
    return NEXT_FAILED;
}

void FileCvtTableWidget::PollCurrentTask()
{
    if (m_pConvertProcess == nullptr) {
        return;
    }
    float progress = 0.0f;
    if (!m_pConvertProcess->GetConvertProgress(&progress)) {
        FinishCurrentTask(FILE_TASK_CONVERT_ERROR);
        return;
    }
    m_nProgress = static_cast<int32_t>(progress * 100);
    if (FileCvtStateWidget* cell = GetStateWidget(m_nCurTaskRow)) {
        cell->SetProgress(m_nProgress);
    }
    if (m_nProgress == 100) {
        FinishCurrentTask(FILE_TASK_FINISHED);
    }
}

void FileCvtTableWidget::FinishCurrentTask(int32_t state)
{
    // Read before the stop, whose success clears the layer's last error.
    const uint32_t failure = TVX_GetLastError();
    m_pConvertProcess->StopConvert();
    m_curTaskItem.nState = state;
    SetRowItem(m_nCurTaskRow, m_curTaskItem);
    SetRowState(m_nCurTaskRow, state);
    m_bNeedNextTask = true;
    if (state != FILE_TASK_CONVERT_ERROR) {
        return;
    }
    const QString text = ConvertErrorText(failure);
    if (FileCvtStateWidget* cell = GetStateWidget(m_nCurTaskRow)) {
        cell->setToolTip(text);
    }
    emit SigTaskFailed(QString::fromUtf8(m_curTaskItem.szSrcName), text);
}
