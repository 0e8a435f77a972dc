// The publisher's main window: a frameless skinned window with the toolbar above the task table.
// It owns the three new-task dialogs and the tasks' source threads, turns a dialog's request into
// a numbered task with a thread and a table row, routes the table's start, pause and remove
// requests to the threads and their reports back to the table, shows the threads' result codes,
// allows one desktop task at a time, and stops every task and the stream server when it closes.
// GUI thread.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "CustomDialog.h"
#include "GlobalCfgHelper.h"
#include <QString>

#include "probe/PublishTypes.h"

class CDeskTopFileDlg;
class CLocalFileDlg;
class CStreamFileDlg;
class CThread;
class QVBoxLayout;
class WidgetCtrlArea;
class WidgetDataArea;

using mediaprobe::EFILEITEMTYPE;
using mediaprobe::STTASKINFO;

class Sendaro : public CustomDialog {
    Q_OBJECT

public:
    explicit Sendaro(QWidget* parent = nullptr);
    ~Sendaro() override;

    bool Init(bool languageGiven, int language, int skin);
    void ReTranslateUI(QDialog* dialog) override;
    bool InitBkgs() override;
    void UpdateSkin() override;

    WidgetCtrlArea* CtrlArea() const { return m_pCtrlArea; }
    WidgetDataArea* DataArea() const { return m_pDataArea; }
    CLocalFileDlg* LocalFileDlg() const { return m_pLocalFileDlg; }
    CStreamFileDlg* StreamFileDlg() const { return m_pStreamFileDlg; }
    CDeskTopFileDlg* DeskTopFileDlg() const { return m_pDeskTopFileDlg; }
    const AllGlobalConfig& GlobalConfig() const { return m_globalCfg; }
    // How many tasks of a kind run or are still ending.
    int TaskCount(int kind) const;

signals:
    void SigUpdateTaskState(STTASKINFO info);
    void SigAddItem(int kind, int taskId, QString taskName, int publishType, QString urlName);
    void SigDelDeskTask();

public slots:
    void OnShowDlg(EFILEITEMTYPE kind);
    void OnUpdateTaskTable(STTASKINFO info);
    void OnStartTask(int taskId);
    void OnStopTask(int taskId, bool remove);
    // A failed task starts again from its source, with its name and URL, once its old thread
    // has ended (so its publish name is free again); the row says "Starting" until then.
    void OnRestartTask(int taskId);
    void OnPublic(int kind, int publishType, QString taskName, QString source, QString urlName);
    void OnDetRet(int code);
    void On_ScreenResized(int screen);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override { CustomDialog::mouseReleaseEvent(event); }
    void closeEvent(QCloseEvent* event) override;

private:
    struct Task {
        std::unique_ptr<CThread> thread;
        int kind = 0;
    };
    // What a dialog asked for: a task starts, and starts again, from it.
    struct TaskSource {
        int kind = 0;
        int publishType = 0;
        QString taskName;
        QString source;
        QString urlName;
    };

    bool ReadGlobalConfig();
    // The window's own frame, beside the base's that takes the dialog.
    using CustomDialog::SetupUI;
    bool SetupUI();
    bool CreateLayout();
    bool ConnectSignals() override;
    void Release();
    // Asks a removed task's thread to end, silent from then on; it is deleted once it has finished.
    void EndInBackground(int taskId, Task task);
    void ForgetEndedTask(int taskId);
    // Makes and starts the thread of a row's task; a task that cannot start marks its row failed.
    void StartTaskThread(int taskId);
    // Once the window is closed and the last task has ended, the server goes.
    void StopServerAfterTasks();
    // Runs the new-task dialog unless it is already shown.
    template <typename Dialog>
    void RunDialog(Dialog* dialog);

    WidgetCtrlArea* m_pCtrlArea = nullptr;
    WidgetDataArea* m_pDataArea = nullptr;
    QVBoxLayout* m_pWindowLayout = nullptr;  // on the client area; the frame has its own
    AllGlobalConfig m_globalCfg;
    CLocalFileDlg* m_pLocalFileDlg = nullptr;
    CStreamFileDlg* m_pStreamFileDlg = nullptr;
    CDeskTopFileDlg* m_pDeskTopFileDlg = nullptr;
    std::map<int, Task> m_mapTask;
    // Removed tasks whose threads have not finished yet, by task id.
    std::map<int, Task> m_endingTasks;
    // Every row's source, by task id, until the row goes.
    std::map<int, TaskSource> m_taskSources;
    // Restarted tasks waiting for their old thread to end.
    std::set<int> m_pendingRestarts;
    bool m_closing = false;
};
