// The task table area of the publisher's main window: one row per task (play/pause toggle, name,
// state, protocol, time added, URL), the URL of the last clicked row in a read-only field with a
// copy button, and the requests to start, pause, restart and remove tasks, which go to the main
// window as task ids. Rows go only when their task reports its removal. GUI thread.
#pragma once

#include <QWidget>

#include "IObserverBase.h"
#include "probe/PublishTypes.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidgetEx;
class QVBoxLayout;
class QPlayButton;

using mediaprobe::EPublishState;
using mediaprobe::STTASKINFO;

class WidgetDataArea : public QWidget, public IObserverBase {
    Q_OBJECT

public:
    enum Column { COL_OPERATE, COL_NAME, COL_STATE, COL_PROTOCOL, COL_TIME, COL_URL, COL_COUNT };

    explicit WidgetDataArea(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~WidgetDataArea() override;

    bool Init();
    // Asks, without a question, to stop and remove every task, last row first.
    void StopAllTasks();
    void UpdateSkin() override;

    QTableWidgetEx* Table() const { return m_pTableWidget; }
    QLineEdit* UrlField() const { return m_pLiEdSelTaskUrl; }
    QPushButton* CopyButton() const { return m_pBtnSelTaskUrl; }
    // The text of a cell label, or empty; the toggle of a row, or null.
    QString CellText(int row, int column) const;
    QPlayButton* PlayButton(int row) const;

signals:
    void SigStartTask(int taskId);
    void SigStopTask(int taskId, bool remove);
    // A failed task is asked to start again from its source.
    void SigRestartTask(int taskId);
    void SigTaskCountZero(bool empty);

public slots:
    void OnAddItem(int sourceKind, int taskId, QString taskName, int publishType, QString urlName);
    void OnUpdateTable(STTASKINFO info);
    void OnDelItem();
    void OnClear();
    void OnStateChange(int taskId, EPublishState requested);
    void OnCopyClicpBroad();
    // The context menu's Copy: the URL of the row under the menu.
    void OnCopyMenuRow();
    void OnTableItemChanged(int row, int column);

private:
    bool SetupUI();
    bool SetupTable();
    bool SetupLayout();
    bool ConnectSignals();
    void Release();
    // Emits the removal request of every row from the last to the first; a row without a toggle
    // ends the loop.
    void StopRowsFromLast();
    void SetStateCell(int row, QPlayButton* toggle, int state);

    QTableWidgetEx* m_pTableWidget = nullptr;
    QHBoxLayout* m_pHLayoutTable = nullptr;
    QLabel* m_pLabSelTaskUrl = nullptr;
    QLineEdit* m_pLiEdSelTaskUrl = nullptr;
    QPushButton* m_pBtnSelTaskUrl = nullptr;
    QHBoxLayout* m_pHLayoutUrl = nullptr;
    QVBoxLayout* m_pVLayoutMain = nullptr;
};
