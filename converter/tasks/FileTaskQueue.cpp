#include "FileTaskQueue.h"

#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "ConvertFailure.h"
#include "ConvertUtils.h"
#include "FileConvertProcess.h"
#include "FileTaskLook.h"
#include "FileTaskRows.h"
#include "LanguageTables.h"
#include "OutputPathClaim.h"
#include "Trevox.h"

namespace {

constexpr int kTickMs = 1000;
constexpr int64_t kSecondMs = 1000;

}  // namespace

FileTaskQueue::FileTaskQueue(FileTaskRows& rows)
    : m_rows(rows),
      m_pConvertProcess(std::make_unique<FileConvertProcess>()),
      m_pTimer(new QTimer(this))
{
    connect(m_pConvertProcess.get(), &FileConvertProcess::SigConvertEnded, this,
            &FileTaskQueue::OnConvertEnded);
    m_pTimer->setObjectName(QStringLiteral("FileQueueTick"));
    connect(m_pTimer, &QTimer::timeout, this, &FileTaskQueue::OnTimeOut);
}

FileTaskQueue::~FileTaskQueue()
{
    m_pTimer->stop();
    StopAndKeepPart();
}

QString FileTaskQueue::TargetExtension(int32_t format) const
{
    return m_pConvertProcess->GetTargetExtension(format);
}

void FileTaskQueue::StartAll()
{
    m_bPaused = false;
    m_nRunFlag = 1;
    for (int row = 0; row < m_rows.RowCount(); ++row) {
        ITEM_INFO record = m_rows.GetRowItem(row);
        if (record.nState == FILE_TASK_NOT_STARTED) {
            m_rows.SetRowState(row, FILE_TASK_WAITING);
            record.nState = FILE_TASK_WAITING;
            m_rows.SetRowItem(row, record);
        }
    }
    m_bNeedNextTask = true;
    if (StartNextTask() != NEXT_NONE) {
        m_pTimer->start(kTickMs);
        return;
    }
    m_nRunFlag = 0;
    emit SigFinished();
}

void FileTaskQueue::TogglePause()
{
    m_bPaused = !m_bPaused;
    m_pConvertProcess->PauseConvert(m_bPaused);
}

void FileTaskQueue::StopAll()
{
    m_pTimer->stop();
    const bool converting = m_nRunFlag != 0 && !m_bNeedNextTask;
    const QString part = StopAndKeepPart();
    m_nRunFlag = 0;
    m_bNeedNextTask = true;
    for (int row = 0; row < m_rows.RowCount(); ++row) {
        ITEM_INFO record = m_rows.GetRowItem(row);
        if (record.nState != FILE_TASK_WAITING) {
            continue;
        }
        record.nState = FILE_TASK_NOT_STARTED;
        m_rows.SetRowItem(row, record);
        m_rows.SetRowState(row, ShownStateOf(record));
    }
    if (converting) {
        ShowStoppedTask(part);
    }
}

QString FileTaskQueue::StopAndKeepPart()
{
    m_pConvertProcess->StopConvert();
    const QString output = m_claimedPath;
    m_claimedPath.clear();
    ReleaseEmptyClaim(output);
    // The layer has closed what it converted under the task's output name, which would pass for
    // a whole conversion.
    if (QFileInfo(output).size() > 0) {
        return KeepAsPart(output, sizeof(m_curTaskItem.szDstPath));
    }
    return QString();
}

void FileTaskQueue::ShowStoppedTask(const QString& part)
{
    // The row starts anew, under a new name, on the next start; it keeps naming this stop's part.
    const int row = m_nCurTaskRow;
    m_rows.SetRowState(row, FILE_TASK_MANUALLY_STOPPED);
    QString text;
    if (!part.isEmpty()) {
        text = GetLanguageText(QStringLiteral("FMT_StoppedPartKept")).arg(m_nProgress).arg(part);
        m_rows.AddKeptPart(row, part);
        m_rows.SetOutputText(row, part);
    } else {
        text = GetLanguageText(QStringLiteral("FMT_StoppedNothingKept"));
        m_rows.SetOutputText(row, GetFileDir(QString::fromUtf8(m_curTaskItem.szDstPath)));
    }
    m_rows.SetRowReason(row, text);
    emit SigTaskStopped(QString::fromUtf8(m_curTaskItem.szSrcName), text);
}

void FileTaskQueue::OnTimeOut()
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
        emit SigFinished();
    }
}

void FileTaskQueue::OnConvertEnded()
{
    // A late report of a task that was stopped or deleted meanwhile finds the queue elsewhere.
    if (m_nRunFlag != 0 && !m_bNeedNextTask) {
        OnTimeOut();
    }
}

bool FileTaskQueue::PickNextWaitingRow(int* row)
{
    for (int r = 0; r < m_rows.RowCount(); ++r) {
        const ITEM_INFO record = m_rows.GetRowItem(r);
        // An encrypted source without its key waits until the key is given.
        if (record.nState == FILE_TASK_WAITING && record.nEncryptFlag != 1) {
            m_curTaskItem = record;
            *row = r;
            return true;
        }
    }
    return false;
}

bool FileTaskQueue::IsConverting(int row) const
{
    return m_nRunFlag != 0 && !m_bNeedNextTask && row == m_nCurTaskRow;
}

void FileTaskQueue::StopForRemoval()
{
    if (IsRunning() && !m_bNeedNextTask) {
        StopAndKeepPart();
        m_bNeedNextTask = true;
    }
}

void FileTaskQueue::RowsSwapped(int from, int to)
{
    if (m_nCurTaskRow == from) {
        m_nCurTaskRow = to;
    } else if (m_nCurTaskRow == to) {
        m_nCurTaskRow = from;
    }
}

void FileTaskQueue::RowRemoved(int row)
{
    if (m_nCurTaskRow > row) {
        --m_nCurTaskRow;
    }
}

void FileTaskQueue::RowsCleared()
{
    m_nCurTaskRow = 0;
}

FileTaskQueue::NextTask FileTaskQueue::StartNextTask()
{
    m_bNeedNextTask = true;
    int row = 0;
    if (!PickNextWaitingRow(&row)) {
        return NEXT_NONE;
    }
    m_nCurTaskRow = row;
    // The output is named after the source and the moment it starts, in the row's output folder,
    // with a counter when another task or file has that name already.
    const QString stem =
        RemoveFileExtension(GetFileDir(QString::fromUtf8(m_curTaskItem.szDstPath)) +
                            QString::fromUtf8(m_curTaskItem.szSrcName)) +
        m_clock().toString("_yyyyMMddHHmmss");
    const QString folder = GetFileDir(stem);
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
    }
    m_claimedPath = ClaimOutputPath(
        stem, m_pConvertProcess->GetTargetExtension(m_curTaskItem.stDstPara.nFormat),
        sizeof(m_curTaskItem.szDstPath));
    // A name that cannot be claimed fails the row and leaves its record as it was.
    const bool claimed = !m_claimedPath.isEmpty();
    if (claimed) {
        CopyRecordText(m_curTaskItem.szDstPath, sizeof(m_curTaskItem.szDstPath),
                       m_claimedPath.toUtf8());
    }
    m_nSourceSizeAtStart = QFileInfo(QString::fromUtf8(m_curTaskItem.szSrcPath)).size();
    // The table follows the queue, so the running row is on show.
    m_rows.ShowRow(row);
    if (claimed && m_pConvertProcess->StartConvert(m_curTaskItem)) {
        m_rows.SetOutputText(row, m_claimedPath);
        m_nProgress = 0;
        m_bNeedNextTask = false;
        return NEXT_STARTED;
    }
    // Read before the stop, whose success clears the layer's last error.
    FinishCurrentTask(FILE_TASK_CONVERT_ERROR,
                      claimed ? LastLayerFailure() : LayerFailure{TVX_ERR_OPEN_TARGET, {}});
    return NEXT_FAILED;
}

void FileTaskQueue::PollCurrentTask()
{
    float progress = 0.0f;
    // A failed conversion still tells the length of what it wrote.
    if (!m_pConvertProcess->GetConvertProgress(&progress)) {
        const LayerFailure failure = LastLayerFailure();
        FinishCurrentTask(FILE_TASK_CONVERT_ERROR, failure, m_pConvertProcess->GetWrittenLength());
        return;
    }
    m_nProgress = static_cast<int32_t>(progress * 100);
    m_rows.SetRowProgress(m_nCurTaskRow, m_nProgress);
    if (m_nProgress == 100) {
        FinishCurrentTask(FILE_TASK_FINISHED, LayerFailure{});
    }
}

void FileTaskQueue::FinishCurrentTask(int32_t state, const LayerFailure& failure, int64_t writtenMs)
{
    m_pConvertProcess->StopConvert();
    QString output = m_claimedPath;
    m_claimedPath.clear();
    ReleaseEmptyClaim(output);
    // A source cut short while it converted ends where it was cut, which the layer cannot tell
    // from a source that is that short.
    const qint64 sourceSize = QFileInfo(QString::fromUtf8(m_curTaskItem.szSrcPath)).size();
    const bool endedEarly = sourceSize < m_nSourceSizeAtStart;
    const bool kept = QFileInfo(output).size() > 0;
    if (endedEarly) {
        state = FILE_TASK_CONVERT_ERROR;
    }
    if (state == FILE_TASK_CONVERT_ERROR) {
        // The row tells the source as it was when it failed.
        m_curTaskItem.llFileSize = sourceSize;
        m_rows.SetRowSourceSize(m_nCurTaskRow, sourceSize);
        if (kept) {
            // What a failed conversion kept is a part of its source, and its name says so.
            output = KeepAsPart(output, sizeof(m_curTaskItem.szDstPath));
            CopyRecordText(m_curTaskItem.szDstPath, sizeof(m_curTaskItem.szDstPath),
                           output.toUtf8());
        }
    }
    if (!kept) {
        // A row names no output that does not exist: it keeps the name it had before the start.
        const ITEM_INFO stored = m_rows.GetRowItem(m_nCurTaskRow);
        std::memcpy(m_curTaskItem.szDstPath, stored.szDstPath, sizeof(stored.szDstPath));
    }
    m_curTaskItem.nState = state;
    m_rows.SetRowItem(m_nCurTaskRow, m_curTaskItem);
    m_rows.SetRowState(m_nCurTaskRow, state);
    m_bNeedNextTask = true;
    if (state != FILE_TASK_CONVERT_ERROR) {
        return;
    }
    QString text = FailureText(failure, endedEarly, kept, writtenMs);
    if (kept) {
        text += QLatin1Char(' ') + GetLanguageText(QStringLiteral("FMT_PartKept")).arg(output);
        m_rows.AddKeptPart(m_nCurTaskRow, output);
        m_rows.SetOutputText(m_nCurTaskRow, output);
    } else {
        // A failed row names no file: nothing was kept.
        m_rows.SetOutputText(m_nCurTaskRow, GetFileDir(QString::fromUtf8(m_curTaskItem.szDstPath)));
    }
    m_rows.SetRowReason(m_nCurTaskRow, text);
    emit SigTaskFailed(QString::fromUtf8(m_curTaskItem.szSrcName), text);
}

QString FileTaskQueue::FailureText(const LayerFailure& failure, bool endedEarly, bool kept,
                                   int64_t writtenMs) const
{
    const QString error = GetLanguageText(QStringLiteral("FMT_ConvertError")) + QLatin1Char(' ');
    if (endedEarly) {
        return error + GetLanguageText(QStringLiteral("FMT_ErrSourceEndedEarly"));
    }
    // A source that cannot be read on after some of it was converted (a file cut short by a
    // recorder that lost power) ends where its part ends: at the length of the media kept, to
    // the nearest second, beside the source's length counted alike, so that a part that reaches
    // the source's end is never told as ending past it.
    const int64_t length = m_curTaskItem.llDurationMs;
    if (kept && failure.code == TVX_ERR_READ && length > 0 && writtenMs > 0) {
        const auto nearestSecond = [](int64_t ms) {
            return (ms + kSecondMs / 2) / kSecondMs * kSecondMs;
        };
        return error + GetLanguageText(QStringLiteral("FMT_ErrSourceEndsAt"))
                           .arg(FormatDuration(nearestSecond(writtenMs)),
                                FormatDuration(nearestSecond(length)));
    }
    return ConvertErrorText(failure);
}
