// The state cell of one row of the stream task table: an icon and a text for a task that is not
// converting (not started, conversion error, offline), or the elapsed time of the converting task.
// Owned by the table as a cell widget; GUI thread.
#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

class StreamCvtStateWidget : public QWidget {
    Q_OBJECT

public:
    StreamCvtStateWidget();
    ~StreamCvtStateWidget() override;

    // Builds the labels and the layout; false when that fails.
    bool Init();
    // Icon and text of a STREAM_TASK_STATE; 2 (converting) changes neither. Nothing before Init.
    void SetState(int state);
    // Shows the elapsed time "%02d:%02d:%02d" in place of icon and text; the state becomes 2.
    void SetConvertTime(int hours, int minutes, int seconds);
    void SetStateIcon(int state);
    void SetStateText(int state);
    int GetState() const { return m_nState; }

private:
    bool SetupUI();

    QLabel* m_pIconLabel = nullptr;
    QLabel* m_pTextLabel = nullptr;
    QLabel* m_pTimeLabel = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
    int m_nState = 0;
};
