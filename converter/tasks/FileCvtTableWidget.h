// The table of file tasks and the queue that converts them one at a time in table order: one row
// per ITEM_INFO with its state cell, a paced loader for large batches, a 1000 ms tick that shows
// the running row's progress, and the runner's end signal that starts the next waiting row.
// GUI thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QTableWidget>

#include "ConvertTaskRecords.h"

class BatchAddThread;
class FileConvertProcess;
class FileCvtStateWidget;
class QTimer;

class FileCvtTableWidget : public QTableWidget {
    Q_OBJECT

public:
    enum { COL_SOURCE = 0, COL_SIZE = 1, COL_STATE = 2, COL_OUTPUT = 3, COLUMN_COUNT = 4 };
    // StartNextTask results.
    enum { NEXT_NONE = 0, NEXT_FAILED = 1, NEXT_STARTED = 2 };
    enum { CLEAN_FINISHED = 0, CLEAN_ALL = 1, CLEAN_CURRENT = 2 };

    FileCvtTableWidget();
    ~FileCvtTableWidget() override;

    bool Init();
    void AddItem(ITEM_INFO& item);
    // Inserts the records one every 20 ms; a batch given while one loads follows it.
    void LoadItems(const std::vector<ITEM_INFO>& items);
    bool IsLoading() const { return m_bLoading; }
    // Records handed to LoadItems that are not rows yet: they count against the task limit.
    int GetPendingItemCount() const;

    void StartAllTasks();
    void TogglePause();
    bool IsPaused() const { return m_bPaused; }
    void StopAllTasks();
    bool IsRunning() const { return m_nRunFlag != 0; }
    // The clock that stamps output names; the local time unless replaced.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    void SetRowState(int row, int32_t state);
    void MoveItemUp();
    void MoveItemDown();
    bool CleanItems(int kind);

    bool GetCurrentItemForModify(ITEM_INFO* item);
    // The selected rows that can take a key: encrypted, not converting and not finished (a tip
    // when there is none).
    bool GetSelectedItemsForKey(QList<ITEM_INFO>* items);
    bool TakesKey(int row) const;
    // Gives the key to the selected encrypted rows that are not converting and not finished.
    void SetSelectedItemsSecretKey(const char key[32]);
    void UpdateCurrentItem(const ITEM_INFO& item);
    void GetAllItems(std::vector<ITEM_INFO>* items) const;
    QString GetCurrentOutputPath() const;
    void OpenOutputFolder();
    void ReTranslateUI();

    // The record stored in `row`; a zero record when the row has none.
    ITEM_INFO GetRowItem(int row) const;
    FileCvtStateWidget* GetStateWidget(int row) const;

signals:
    void SigFileCvtFinished();
    void SigShowFileTableRightMenu();
    void SigDeleteConvertingFile();
    // A row failed: its source and the state text with the reason, for the window's status line.
    void SigTaskFailed(const QString& source, const QString& text);
    // The running row was stopped: its source and what was kept of its output.
    void SigTaskStopped(const QString& source, const QString& text);

public slots:
    void OnTimeOut();
    void OnConvertEnded();
    void OnLoadIndex(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SetRowItem(int row, const ITEM_INFO& item);
    // Column 3 names `path`'s file, or the folder for a path without one; its tool tip gives the
    // whole path and the parts the row kept from runs cut short.
    void SetOutputText(int row, const QString& path);
    void AddKeptPart(int row, const QString& part);
    // Stops the conversion; what it wrote is kept as a part. The part's path, empty when nothing
    // was written.
    QString StopAndKeepPart();
    bool PickNextWaitingRow(int* row);
    int StartNextTask();
    void PollCurrentTask();
    // `failure`: the conversion layer's code of why the task failed, read before its stop;
    // `reached`: the fraction of the source it had converted.
    void FinishCurrentTask(int32_t state, uint32_t failure, float reached = 0.0f);
    QString FailureText(uint32_t failure, bool endedEarly, bool kept, float reached) const;
    void ShowStoppedTask(const QString& part);
    void StartNextBatch();
    void MoveRow(int from, int to);
    bool RemoveFinishedItems();
    bool CleanAllItems();
    bool DeleteCurrentItem();
    bool IsConverting(int row) const;

    int32_t m_nRunFlag = 0;
    std::unique_ptr<FileConvertProcess> m_pConvertProcess;
    int32_t m_nProgress = 1;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    QString m_claimedPath;  // the running task's output, claimed empty until written
    qint64 m_nSourceSizeAtStart = 0;
    int32_t m_nCurTaskRow = 0;
    ITEM_INFO m_curTaskItem{};
    bool m_bNeedNextTask = true;
    QTimer* m_pTimer = nullptr;  // a child, "FileQueueTick"
    bool m_bPaused = false;
    std::unique_ptr<BatchAddThread> m_pBatchAddThread;
    std::vector<ITEM_INFO> m_vecLoadItems;
    // Batches given while one loads, in the order given.
    std::deque<std::vector<ITEM_INFO>> m_queuedBatches;
    int m_nLoadedCount = 0;
    bool m_bLoading = false;
};
