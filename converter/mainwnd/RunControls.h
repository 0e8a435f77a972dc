// The run controls at the bottom of the main window's left column: start/pause and stop of the
// file queue, start/stop of the chosen stream task with its auto-stop countdown, and the state of
// both queues. Drives the two tables it is given; reports when a run starts. Its widgets live in
// the window's body. GUI thread.
#pragma once

#include <QObject>

class FileCvtTableWidget;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimeEdit;
class QVBoxLayout;
class QWidget;
class StreamCvtTableWidget;

class RunControls : public QObject {
    Q_OBJECT

public:
    enum { QUEUE_IDLE = 0, QUEUE_RUNNING = 1, QUEUE_PAUSED = 2 };

    // Builds the row into `body` and appends it to `column`.
    RunControls(QWidget* body, QVBoxLayout* column, FileCvtTableWidget* files,
                StreamCvtTableWidget* streams, QObject* parent);

    int FileQueueState() const { return m_nFileQueueState; }
    int StreamState() const { return m_nStreamState; }
    QPushButton* StartButton() const { return m_pBtnStart; }
    QPushButton* StartStreamButton() const { return m_pBtnStartStream; }

    // The file tab shows start and stop of the queue; the stream tab the task's start and the
    // countdown.
    void ShowTab(bool fileTab);
    void Retranslate();

    // Starts the file queue, or pauses or resumes a started one.
    void ToggleFileQueue();
    // Stops the file queue where the file tab is shown.
    void StopFileQueue();
    // Stops every file task and shows the queue idle, whatever tab is shown.
    void ResetFileQueue();
    // A converting row was deleted: a paused queue has nothing left to resume.
    void OnConvertingRowDeleted();
    // Starts the chosen stream task, or stops a started one.
    void ToggleStream();
    void StopStream();
    // The stream table ended its task on its own.
    void OnStreamEnded();
    // The countdown starts from the time shown when checked and stops the stream task at zero.
    void ToggleCountdown();
    void StopCountdown();
    // Something converts in either table.
    bool Busy() const;
    // Stops every conversion through its table, so each output is finalised.
    void StopAllNow();

signals:
    // A run starts: what went wrong in the last one no longer applies.
    void SigRunStarted();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    FileCvtTableWidget* m_pFileTable;
    StreamCvtTableWidget* m_pStreamTable;
    QCheckBox* m_pCheckConvertTime = nullptr;
    QLabel* m_pLabelConvertTime = nullptr;
    QTimeEdit* m_pSpinConvertTime = nullptr;
    QPushButton* m_pBtnStartStream = nullptr;
    QPushButton* m_pBtnStart = nullptr;
    QPushButton* m_pBtnStop = nullptr;
    bool m_bFileTab = true;
    int m_nFileQueueState = QUEUE_IDLE;
    int m_nStreamState = 0;
    int m_nCountdownSeconds = 0;
    int m_nCountdownTimerId = 0;
};
