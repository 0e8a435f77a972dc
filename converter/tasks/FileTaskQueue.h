// The file task queue: one conversion at a time, rows in table order. A one-second tick shows the
// running row's progress; the runner's end signal starts the next waiting row at once, so a short
// file costs little more than its conversion. It owns the file runner. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QDateTime>
#include <QObject>
#include <QString>

#include "ConvertFailure.h"
#include "ConvertTaskRecords.h"

class FileConvertProcess;
class FileTaskRows;
class QTimer;

class FileTaskQueue : public QObject {
    Q_OBJECT

public:
    explicit FileTaskQueue(FileTaskRows& rows);
    // Stops a running conversion; what it wrote is kept as a part.
    ~FileTaskQueue() override;

    // The extension the runner gives outputs of `format`, dot included.
    QString TargetExtension(int32_t format) const;

    void StartAll();
    void TogglePause();
    bool IsPaused() const { return m_bPaused; }
    void StopAll();
    bool IsRunning() const { return m_nRunFlag != 0; }
    // The state a row added or given its key takes now: waiting while the queue runs.
    int32_t NewRowState() const { return m_nRunFlag; }
    bool IsConverting(int row) const;
    // The clock that stamps output names; the local time unless replaced.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The running row is being removed: its conversion stops, what it wrote stays as a part, and
    // the next tick starts the next waiting row.
    void StopForRemoval();
    // The table moved, removed or cleared rows; the queue follows its running row.
    void RowsSwapped(int from, int to);
    void RowRemoved(int row);
    void RowsCleared();

signals:
    void SigFinished();
    // A row failed: its source and the state text with the reason.
    void SigTaskFailed(const QString& source, const QString& text);
    // The running row was stopped: its source and what was kept of its output.
    void SigTaskStopped(const QString& source, const QString& text);

private:
    enum NextTask { NEXT_NONE, NEXT_FAILED, NEXT_STARTED };

    void OnTimeOut();
    void OnConvertEnded();
    // Stops the conversion; what it wrote is kept as a part. The part's path, empty when nothing
    // was written.
    QString StopAndKeepPart();
    bool PickNextWaitingRow(int* row);
    NextTask StartNextTask();
    void PollCurrentTask();
    // `failure`: the conversion layer's code of why the task failed, read before its stop;
    // `reached`: the fraction of the source it had converted.
    // `writtenMs`: the length of the media a failed conversion wrote.
    void FinishCurrentTask(int32_t state, const LayerFailure& failure, int64_t writtenMs = 0);
    QString FailureText(const LayerFailure& failure, bool endedEarly, bool kept,
                        int64_t writtenMs) const;
    void ShowStoppedTask(const QString& part);

    FileTaskRows& m_rows;
    std::unique_ptr<FileConvertProcess> m_pConvertProcess;
    QTimer* m_pTimer;  // a child, "FileQueueTick"
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    int32_t m_nRunFlag = 0;
    bool m_bPaused = false;
    bool m_bNeedNextTask = true;
    int32_t m_nProgress = 1;
    QString m_claimedPath;  // the running task's output, claimed empty until written
    qint64 m_nSourceSizeAtStart = 0;
    int32_t m_nCurTaskRow = 0;
    ITEM_INFO m_curTaskItem{};
};
