// The publisher's main window: a frameless skinned window with the toolbar above the task table.
// It owns the three new-task dialogs, turns a dialog's request into a numbered task and a table
// row, hands the table's start, pause, restart and remove requests to the task supervisor and its
// reports back to the table, shows the tasks' result codes, allows one desktop task at a time,
// and ends every task and the stream server when it closes. GUI thread.
#pragma once

#include <memory>

#include <QString>
#include "CustomDialog.h"
#include "GlobalCfgHelper.h"

#include "engine/TaskSupervisor.h"
#include "probe/PublishTypes.h"

class CDeskTopFileDlg;
class CLocalFileDlg;
class CStreamFileDlg;
class ResultBoxQueue;
class QVBoxLayout;
class WidgetCtrlArea;
class WidgetDataArea;

using mediaprobe::EFILEITEMTYPE;
using mediaprobe::STTASKINFO;

class Sendaro : public CustomDialog {
    Q_OBJECT

public:
    // `makeThread` makes each task's source thread.
    explicit Sendaro(QWidget* parent = nullptr,
                     TaskSupervisor::ThreadFactory makeThread = &TaskSupervisor::NewSourceThread);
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
    const TaskSupervisor& Tasks() const { return *m_tasks; }

signals:
    void SigUpdateTaskState(STTASKINFO info);
    void SigAddItem(int kind, int taskId, QString taskName, int publishType, QString urlName);
    void SigDelDeskTask();

public slots:
    void OnShowDlg(EFILEITEMTYPE kind);
    void OnUpdateTaskTable(STTASKINFO info);
    void OnStartTask(int taskId);
    void OnStopTask(int taskId, bool remove);
    // A failed task starts again from its source, with its name and URL.
    void OnRestartTask(int taskId);
    void OnPublic(int kind, int publishType, QString taskName, QString source, QString urlName);
    void OnDetRet(int code);
    void On_ScreenResized(int screen);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override { CustomDialog::mouseReleaseEvent(event); }
    void closeEvent(QCloseEvent* event) override;

private:
    bool ReadGlobalConfig();
    // The window's own frame, beside the base's that takes the dialog.
    using CustomDialog::SetupUI;
    bool SetupUI();
    bool CreateLayout();
    bool ConnectSignals() override;
    void Release();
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
    ResultBoxQueue* const m_resultBoxes;  // a child of the window
    const std::unique_ptr<TaskSupervisor> m_tasks;
};
