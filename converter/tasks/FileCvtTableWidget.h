// The table of file tasks: one row per ITEM_INFO with its state cell, a paced loader for large
// batches, and the queue that converts the rows one at a time in table order. GUI thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <QList>
#include <QTableWidget>

#include "ConvertTaskRecords.h"
#include "FileTaskRows.h"

class BatchAddThread;
class FileCvtStateWidget;
class FileTaskQueue;

class FileCvtTableWidget : public QTableWidget, private FileTaskRows {
    Q_OBJECT

public:
    enum { COL_SOURCE = 0, COL_SIZE = 1, COL_STATE = 2, COL_OUTPUT = 3, COLUMN_COUNT = 4 };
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

    // The queue that converts the rows; made by Init.
    FileTaskQueue* Queue() const { return m_pQueue.get(); }

    void SetRowState(int row, int32_t state) override;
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

    ITEM_INFO GetRowItem(int row) const override;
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
    void OnLoadIndex(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int RowCount() const override { return rowCount(); }
    void SetRowItem(int row, const ITEM_INFO& item) override;
    void SetRowProgress(int row, int32_t percent) override;
    void SetRowReason(int row, const QString& text) override;
    void SetRowSourceSize(int row, qint64 bytes) override;
    // Its tool tip gives the whole path and the parts the row kept from runs cut short.
    void SetOutputText(int row, const QString& path) override;
    void AddKeptPart(int row, const QString& part) override;
    void ShowRow(int row) override;
    void StartNextBatch();
    void MoveRow(int from, int to);
    bool RemoveFinishedItems();
    bool CleanAllItems();
    bool DeleteCurrentItem();

    // A child, so its tick is found among the table's; deleted before the rows it runs.
    std::unique_ptr<FileTaskQueue> m_pQueue;
    std::unique_ptr<BatchAddThread> m_pBatchAddThread;
    std::vector<ITEM_INFO> m_vecLoadItems;
    // Batches given while one loads, in the order given.
    std::deque<std::vector<ITEM_INFO>> m_queuedBatches;
    int m_nLoadedCount = 0;
    bool m_bLoading = false;
};
