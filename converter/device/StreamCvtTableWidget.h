// The stream tab's list of device-stream tasks: one row per task with its address, a state cell and
// its output folder; the row's column-0 item holds the task's only record. Not a queue: the user
// starts and stops the current row, and one task converts at a time through the table's own
// session. A start answers later (the session waits for the stream off the GUI thread); a stream
// that dies while converting turns its row offline, and a conversion that fails turns it to its
// error state with the reason in its tool tip. Owned by the main window; GUI thread.
#pragma once

#include <memory>
#include <vector>

#include <QTableWidget>

#include "ConvertTaskRecords.h"
#include "DeviceSessionPtr.h"

class QTimer;
class StreamCvtStateWidget;

class StreamCvtTableWidget : public QTableWidget {
    Q_OBJECT

public:
    StreamCvtTableWidget();
    ~StreamCvtTableWidget() override;

    // Creates the session and the elapsed-time timer once each and sets the table up.
    bool Init();
    // Appends a row for `item`, whose output path (the target's extension) and state (0) are
    // updated as it is stored.
    void AddItem(STREAM_ITEM_INFO& item);
    // Starts the current row's task; refused with a tip while another converts or starts.
    void StartCurrentItem();
    // Stops the running task and ends its device session.
    void StopCurrentItem();
    void ReTranslateUI();
    // 0 every row, 1 the current row; true for any other mode.
    bool CleanItems(int mode);
    void GetAllItems(std::vector<STREAM_ITEM_INFO>* items);
    // The current row's record when it is not converting; a tip otherwise.
    bool GetCurrentItemForModify(STREAM_ITEM_INFO* out);
    // New parameters for the current row, which starts over as not started.
    void UpdateCurrentItem(STREAM_ITEM_INFO info);
    void OpenOutputFolder();
    // A task converts or is being started.
    bool IsConverting() const { return m_nConvertState == STREAM_TASK_CONVERTING; }
    DeviceStreamSession* GetSession() const { return m_pSession.get(); }

signals:
    // A start failed, the converting row was deleted or its stream died.
    void SigStreamCvtError();
    // The running row failed or went offline: its address and the state text with the reason,
    // for the window's status line.
    void SigTaskFailed(const QString& source, const QString& text);
    void SigShowStreamTableRightMenu();

public slots:
    void OnTimeOut();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnConvertStarted(bool started);
    void OnStreamDead();
    void OnConvertFailed();
    // Ends the running task with `state` (error or offline), the reason of an error on show.
    void EndRunningTask(int state);
    bool CleanAllItems();
    bool DeleteCurrentItem();
    void SetRowState(int row, int state);
    bool ReadRecord(int row, STREAM_ITEM_INFO* out) const;
    void WriteRecord(int row, const STREAM_ITEM_INFO& record);
    void ShowOutputFolder(int row, const STREAM_ITEM_INFO& record);
    StreamCvtStateWidget* StateCell(int row) const;
    void ShowTip(const char* key);

    int m_nConvertState = STREAM_TASK_NOT_STARTED;
    DeviceSessionPtr m_pSession;
    int m_nElapsedSeconds = 0;
    int m_nRunningRow = 0;
    QTimer* m_pTimer = nullptr;
};
