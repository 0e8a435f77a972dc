// The converter's main window: a frameless window with its own title bar and a status line around
// the parts it assembles: the task list with its tabs, the output panel, the run controls, the
// media information panel and the preview. The parts report what the user does; the window
// carries it out through the task commands and tells every part what to show. GUI thread.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QStringList>
#include <memory>

#include "CurrentTask.h"
#include "MediaInfoPanel.h"
#include "OutputFormats.h"
#include "OutputPanel.h"
#include "PreviewPanel.h"
#include "QuintarTips.h"
#include "RunControls.h"
#include "TaskListPanel.h"

class FileConvertProcess;
class QHBoxLayout;
class QLabel;
class QTableWidget;
class QVBoxLayout;
class QuintarTitleBar;
class TaskCommands;

class QuintarDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kExitConvertingText = quintar_tips::kExitConverting;
    static constexpr const char* kPathTooLongText = quintar_tips::kPathTooLong;
    enum { TAB_FILE = CurrentTask::TAB_FILE, TAB_STREAM = CurrentTask::TAB_STREAM };
    enum {
        QUEUE_IDLE = RunControls::QUEUE_IDLE,
        QUEUE_RUNNING = RunControls::QUEUE_RUNNING,
        QUEUE_PAUSED = RunControls::QUEUE_PAUSED
    };
    static constexpr int kOutputFormatCount = output_formats::kCount;

    explicit QuintarDlg(QWidget* parent = nullptr);
    ~QuintarDlg() override;

    bool Init();
    // Imports the paths as file tasks through the hidden batch wizard.
    void AddFiles(QStringList paths);

    // What the tests and the status display read.
    int CurrentTab() const { return m_pTasks->Current().Tab(); }
    int FileQueueState() const { return m_pRun->FileQueueState(); }
    int StreamState() const { return m_pRun->StreamState(); }
    FileCvtTableWidget* FileTable() const { return m_pTasks->FileTable(); }
    StreamCvtTableWidget* StreamTable() const { return m_pTasks->StreamTable(); }
    QPushButton* StartButton() const { return m_pRun->StartButton(); }
    QPushButton* StartStreamButton() const { return m_pRun->StartStreamButton(); }
    QComboBox* OutFormatCombo() const { return m_pOutput->FormatCombo(); }
    PreviewSurface* DisplayPage() const { return m_pPreview->DisplayPage(); }
    bool IsPreviewPlaying() const { return m_pPreview->IsPlaying(); }
    DeviceStreamSession* PreviewSession() const { return m_pPreview->Session(); }
    bool IsPreviewPaused() const { return m_pPreview->IsPaused(); }
    QLabel* ValueLabel(int row) const { return m_pInfo->ValueLabel(row); }
    const int* FormatAudioDefaults(int format) const
    {
        return output_formats::AudioDefaults(format);
    }

public slots:
    void OnBtnSelLocalFileClicked();
    void OnBtnSelRealStreamClicked();
    void OnActionAddSingleFileClicked();
    void OnActionAddFolderClicked();
    void OnBtnAddStreamItemClicked();
    void OnBtnUpItemClicked();
    void OnBtnDownItemClicked();
    void OnBtnModifyParaClicked();
    void OnBtnDeleteItemClicked();
    void OnActionCleanAllClicked();
    void OnActionCleanFinishClicked();
    void OnBtnCleanStreamItemClicked();
    void OnBtnStartClicked();
    void OnBtnStopClicked();
    void OnCheckConvertTimeClicked();
    void OnBtnResourceViewClicked();
    void OnBtnTargetViewClicked();
    void OnSliderChangeValue();
    void OnBtnPlayClicked();
    void OnBtnStopPlayClicked();
    void OnExitDialog();
    void OnMiniDialog();
    void OnActionOpenSystemSetClicked();
    void OnActionOpenManualClicked();
    void OnActionOpenAboutClicked();
    void OnTableFileItemClicked();
    void OnTableFileItemDoubleClicked();
    void OnTableFileItemsInputPassword();
    void OnTableStreamItemClicked();
    void OnFileCvtTableFinished();
    void OnDeleteConvertingFile();
    void OnStreamCvtTableFinished();
    void OnBtnStartStreamClicked();
    void OnShowFileTableRightMenu();
    void OnShowStreamTableRightMenu();
    void OnActionOpenTargetFolder();
    void OnAddFileItem();
    void OnFinishedAddFileItem();
    void OnCombOutFormatIndexChanged(int index);
    void OnBtnOutDirClicked();

    // Asks while anything converts; then stops and finalises every conversion. False when the
    // user keeps the window.
    bool StopAllForExit();
    // The program is asked to end (SIGTERM): stops and finalises every conversion without asking,
    // as the user's Stop does, and closes.
    void OnTerminated();
    // Tells of the outputs that conversions cut off by an earlier end of the program left in the
    // output folder, which nothing plays, and removes them when the user agrees.
    void OfferLeftOverCleanup();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool SetupUI();
    void SetupFrame();
    bool SetupParts();
    bool ConnectSignals();
    bool ConnectParts();
    bool ConnectTables();
    bool InitStyleSheets();
    void ReTranslateUI();
    void ReleaseWidgets();

    CurrentTask& Current() const;
    // Shows the tab in every part that differs between the tabs.
    void ShowTab(int tab);
    // The chosen task in the information and output panels, or both emptied.
    void ShowCurrentTask();
    void ClearTaskViews();
    // A task's failure or stop, or why the preview cannot play, in the status line.
    void ShowStatus(const QString& text);
    void OnTaskReport(const QString& source, const QString& text);
    // A report about the rows of a table goes with the last of them.
    void OnTableRowsRemoved(QTableWidget* table);

    // Names the engine's formats and codecs for the panels and commands.
    std::unique_ptr<FileConvertProcess> m_pEngineNames;

    // The parts, children of the window.
    TaskListPanel* m_pTasks = nullptr;
    TaskCommands* m_pCommands = nullptr;
    OutputPanel* m_pOutput = nullptr;
    RunControls* m_pRun = nullptr;
    MediaInfoPanel* m_pInfo = nullptr;
    PreviewPanel* m_pPreview = nullptr;

    // Frames.
    QVBoxLayout* m_pMainLayout = nullptr;
    QWidget* m_pDialogContainer = nullptr;
    QWidget* m_pDialogSubContainer = nullptr;
    QVBoxLayout* m_pSubContainerLayout = nullptr;
    QWidget* m_pBodyWidget = nullptr;
    QHBoxLayout* m_pBodyLayout = nullptr;
    QVBoxLayout* m_pLeftLayout = nullptr;
    QVBoxLayout* m_pRightLayout = nullptr;
    QLabel* m_pLabelDivide = nullptr;
    QLabel* m_pLabelStatus = nullptr;
    // The table whose task the status line tells about; null for any other text.
    QTableWidget* m_pStatusTable = nullptr;

    QuintarTitleBar* m_pTitleBar = nullptr;
    QPoint m_ptDragOffset;
    bool m_bDragging = false;
};
