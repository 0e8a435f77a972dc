// The two-step wizard that adds tasks and edits target parameters. Mode 0 adds one file, mode 1 a
// folder or a list of paths, mode 2 a device stream (each: its add page, then the target
// parameter panel); mode 3 edits the target parameters of one task (the panel alone). The
// finished records are handed out once exec() has accepted; the main window's hidden batch
// wizard (mode 1, never shown) reports each finished import through FinishedAddTask(). GUI thread.
#pragma once

#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

#include "ConvertTaskRecords.h"
#include "QuintarDialog.h"
#include "StreamPageSlot.h"

class AddFolderItemDlg;
class AddSingleItemDlg;
class CSkinButton;
class FilePreviewProbe;
class FolderImportWorker;
class ParaSetWidget;
class QStackedWidget;

class AddTaskDlg : public QuintarDialog {
    Q_OBJECT

public:
    enum Mode { MODE_FILE = 0, MODE_FOLDER = 1, MODE_STREAM = 2, MODE_MODIFY = 3 };
    // All file tasks of the converter, those in the table and those being added.
    static constexpr int kMaxFileTasks = 500;

    AddTaskDlg(int mode, QWidget* parent = nullptr);
    ~AddTaskDlg() override;

    // What the add pages work with, handed over before InitDialog: the playback probe of the
    // single-file page, the import worker of the folder page, the device-stream page.
    void SetPreviewProbe(std::unique_ptr<FilePreviewProbe> probe);
    void SetImportWorker(std::unique_ptr<FolderImportWorker> worker);
    void SetStreamPage(StreamPageSlot page);

    bool InitDialog();
    // The tasks the new ones are checked against and may copy from. `pendingFileTasks` are file
    // tasks on their way into the table that are not rows yet: they take free slots as well.
    void SetExistingTasks(std::vector<ITEM_INFO>* fileTasks,
                          std::vector<STREAM_ITEM_INFO>* streamTasks, int pendingFileTasks = 0);
    void SetModifyPara(const MEDIA_PARA* source, const MEDIA_PARA* target);
    // A batch that arrives while one is importing waits for it and follows on its own.
    void ImportFiles(const QStringList& paths);
    void GetFileItemInfo(ITEM_INFO* out);
    void GetStreamItemInfo(STREAM_ITEM_INFO* out);
    void GetFolderItemList(std::vector<ITEM_INFO>* out);
    // The files the last folder or file-list import left out, each with the reason.
    QStringList GetRefusedFiles() const;
    void GetTargetPara(MEDIA_PARA* out);

    int GetStep() const { return m_nStep; }
    AddSingleItemDlg* SingleFilePage() const { return m_pSingleItemDlg; }
    AddFolderItemDlg* FolderPage() const { return m_pFolderItemDlg; }
    ParaSetWidget* ParameterPanel() const { return m_pParaSetWidget; }

signals:
    void FinishedAddTask();

public slots:
    void OnBtnBackClicked();
    void OnBtnNextClicked();
    void OnBtnCancelClicked();

private:
    bool BuildPages();
    bool StyleButtons();
    void ReleaseWidgets();
    bool CheckAddPage();
    bool CheckFilePage();
    bool CheckFolderPage();
    bool CheckStreamPage();
    // Gives the panel `source` when it differs from the one it was filled for.
    void FillPanelFor(const QString& identity, const MEDIA_PARA& source, const MEDIA_PARA& target);
    bool RunParameterStep();
    void OnFolderImportDone();
    // A batch import on the folder page, into the default saving folder.
    void StartBatch(const QStringList& paths);
    void CaptionNext(const char* key);

    QStackedWidget* m_pStack = nullptr;
    CSkinButton* m_pBtnBack = nullptr;
    CSkinButton* m_pBtnNext = nullptr;
    CSkinButton* m_pBtnCancel = nullptr;
    AddFolderItemDlg* m_pFolderItemDlg = nullptr;
    AddSingleItemDlg* m_pSingleItemDlg = nullptr;
    QWidget* m_pStreamItemDlg = nullptr;
    ParaSetWidget* m_pParaSetWidget = nullptr;
    int m_nStep = 0;
    const int m_nMode;
    ITEM_INFO m_stFileItem;
    STREAM_ITEM_INFO m_stStreamItem;
    std::vector<ITEM_INFO> m_vecFolderItems;
    QString m_strSourceIdentity;
    MEDIA_PARA m_stTargetPara;

    std::unique_ptr<FilePreviewProbe> m_pPreview;
    std::unique_ptr<FolderImportWorker> m_pWorker;
    StreamPageSlot m_streamPage;
    QList<QStringList> m_queuedImports;
    // The free task slots as the window last counted them, and the records the batch imports have
    // handed over since, which that count did not see yet.
    int m_nFreeSlots = kMaxFileTasks;
    int m_nHandedOver = 0;
};
