// The converter's main window: a frameless window with its own title bar, the file-task and
// stream-task tabs with their tool buttons and tables, the target output panel, the media
// information panel with a small preview, and the run controls of both queues. The tables keep
// and run the tasks; the window drives them and shows what they report. GUI thread.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QStringList>
#include <memory>

#include "ConvertTaskRecords.h"
#include "DeviceSessionPtr.h"

class AddTaskDlg;
class CPUDetectThread;
class CSkinButton;
class FileConvertProcess;
class FileCvtTableWidget;
class PreviewSurface;
class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTimeEdit;
class QVBoxLayout;
class StreamCvtTableWidget;

class QuintarDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr char kExitConvertingText[] = "Tasks are being converted. Stop them and exit?";
    static constexpr char kPathTooLongText[] = "The saving path is too long.";
    enum { TAB_FILE = 0, TAB_STREAM = 1 };
    enum { QUEUE_IDLE = 0, QUEUE_RUNNING = 1, QUEUE_PAUSED = 2 };
    static constexpr int kOutputFormatCount = 8;

    explicit QuintarDlg(QWidget* parent = nullptr);
    ~QuintarDlg() override;

    bool Init();
    // Imports the paths as file tasks through the hidden batch wizard.
    void AddFiles(QStringList paths);

    // What the tests and the status display read.
    int CurrentTab() const { return m_nCurTab; }
    int FileQueueState() const { return m_nFileQueueState; }
    int StreamState() const { return m_nStreamState; }
    FileCvtTableWidget* FileTable() const { return m_pFileTable; }
    StreamCvtTableWidget* StreamTable() const { return m_pStreamTable; }
    QPushButton* StartButton() const { return m_pBtnStart; }
    QPushButton* StartStreamButton() const { return m_pBtnStartStream; }
    QComboBox* OutFormatCombo() const { return m_pComboOutFormat; }
    PreviewSurface* DisplayPage() const { return m_pDisplayPage; }
    bool IsPreviewPlaying() const { return m_bPreviewPlaying; }
    DeviceStreamSession* PreviewSession() const { return m_pDeviceSession.get(); }
    bool IsPreviewPaused() const { return m_bPreviewPaused; }
    QLabel* ValueLabel(int row) const;
    const int* FormatAudioDefaults(int format) const;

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

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool SetupUI();
    bool SetupTitleBar();
    bool SetupTaskPanel();
    void SetupOutputPanel();
    void SetupBottomRow();
    bool SetupInfoPanel();
    bool SetupMenus();
    bool ConnectSignals();
    bool InitStyleSheets();
    void ReTranslateUI();
    void RefreshLanguage();
    void TranslateMenus();
    void SetWidgetSizes();
    void ReleaseWidgets();

    void UpdateCommandStates();
    void UpdateTableMenu();
    void UpdateTabLayout();
    void UpdateTabButtons();
    void ResetOutputPanel();
    void InitFormatAudioDefaults();
    QList<int> SelectedFileRows() const;

    void ResetFileQueue();
    void StopStreamConvert();
    void SetStartLook(QPushButton* button, const char* icon, const char* key);
    bool CollectExistingTasks(AddTaskDlg* dlg, std::vector<ITEM_INFO>* files,
                              std::vector<STREAM_ITEM_INFO>* streams, int pendingFiles = 0);
    void ApplyFormatPreset(MEDIA_PARA* para, int index) const;
    void RestoreFormatCombo(int format);
    void WriteBackFileItem(ITEM_INFO& item);
    // The current task of the tab for an edit; false (possibly after the table's message) when
    // it may not be edited or more than one file row is selected.
    bool FetchCurrentTask(ITEM_INFO* fileItem, STREAM_ITEM_INFO* streamItem);
    // Writes an edited current task back and shows it.
    void WriteBackCurrentTask(ITEM_INFO& fileItem, const STREAM_ITEM_INFO& streamItem);
    // False, after a message, while the file table loads or is full.
    bool FileListAcceptsMore();
    // A message box with the text of `key`, or `builtIn` where the tables have none.
    void ShowTip(const char* key, const char* builtIn = nullptr);
    static QString TextOr(const char* key, const char* builtIn);

    // A task's failure, or why the preview cannot play, in the status line.
    void ShowStatus(const QString& text);
    void OnTaskFailed(const QString& source, const QString& text);

    void ShowMediaInfo();
    void ClearMediaInfo();
    void ShowParaValues(const MEDIA_PARA& para, bool target);
    void RefreshCpuDisplay();
    bool StartFilePreview();
    bool PauseFilePreview(bool pause);
    void StopFilePreview();
    // Asks the device session for the selected stream task's live picture; the answer comes
    // later through OnStreamPreviewStarted.
    bool StartStreamPreview();
    void OnStreamPreviewStarted(bool started);
    // The live picture is shown or still being asked for.
    bool StreamPreviewOn() const;
    void StopStreamPreview();
    void RefreshPreviewTime();
    void SetPlayLook(const char* image, const char* tipKey);
    void FillPreviewButtonRow();
    void StopCountdown();

    // Owned objects.
    std::unique_ptr<FileConvertProcess> m_pHelperProcess;
    std::unique_ptr<FileConvertProcess> m_pPreviewProcess;
    std::unique_ptr<CPUDetectThread> m_pCpuThread;
    DeviceSessionPtr m_pDeviceSession;
    AddTaskDlg* m_pAddTaskDlg = nullptr;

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

    // Title bar.
    QWidget* m_pTitleBar = nullptr;
    QLabel* m_pLabelIcon = nullptr;
    QLabel* m_pLabelTitle = nullptr;
    QProgressBar* m_pCpuBar = nullptr;
    QLabel* m_pLabelTitleDivide = nullptr;
    CSkinButton* m_pBtnMainMenu = nullptr;
    CSkinButton* m_pBtnMini = nullptr;
    CSkinButton* m_pBtnExit = nullptr;

    // Left column.
    QHBoxLayout* m_pToolLayout = nullptr;
    QPushButton* m_pBtnLocalFile = nullptr;
    QPushButton* m_pBtnRealStream = nullptr;
    CSkinButton* m_pBtnAddFile = nullptr;
    CSkinButton* m_pBtnAddStream = nullptr;
    CSkinButton* m_pBtnUpItem = nullptr;
    CSkinButton* m_pBtnDownItem = nullptr;
    CSkinButton* m_pBtnModifyItem = nullptr;
    CSkinButton* m_pBtnDeleteItem = nullptr;
    CSkinButton* m_pBtnCleanFile = nullptr;
    CSkinButton* m_pBtnCleanStream = nullptr;
    QStackedWidget* m_pTableStack = nullptr;
    FileCvtTableWidget* m_pFileTable = nullptr;
    StreamCvtTableWidget* m_pStreamTable = nullptr;
    QLabel* m_pLabelOutSetting = nullptr;
    QPushButton* m_pBtnParaSetting = nullptr;
    QLabel* m_pLabelTargetFormat = nullptr;
    QComboBox* m_pComboOutFormat = nullptr;
    QLabel* m_pParaLabels[7] = {};
    QLabel* m_pLabelOutDir = nullptr;
    QLineEdit* m_pEditOutDir = nullptr;
    QPushButton* m_pBtnOutDir = nullptr;
    QCheckBox* m_pCheckConvertTime = nullptr;
    QLabel* m_pLabelConvertTime = nullptr;
    QTimeEdit* m_pSpinConvertTime = nullptr;
    QPushButton* m_pBtnStartStream = nullptr;
    QPushButton* m_pBtnStart = nullptr;
    QPushButton* m_pBtnStop = nullptr;

    // Right column.
    QPushButton* m_pBtnResourceView = nullptr;
    QLabel* m_pLabelMiddleArrow = nullptr;
    QPushButton* m_pBtnTargetView = nullptr;
    QLabel* m_pLabelPointArrow = nullptr;
    QLabel* m_pLabelFilePath = nullptr;
    QLabel* m_pInfoCaptions[7] = {};
    QLabel* m_pInfoValues[7] = {};
    QLabel* m_pLabelDivideRight = nullptr;
    PreviewSurface* m_pDisplayPage = nullptr;
    QSlider* m_pSliderPlayProgress = nullptr;
    QHBoxLayout* m_pPreviewButtonLayout = nullptr;
    CSkinButton* m_pBtnPlay = nullptr;
    CSkinButton* m_pBtnStopPlay = nullptr;
    QLabel* m_pLabelPlayTime = nullptr;

    // Menus.
    QMenu* m_pMainMenu = nullptr;
    QMenu* m_pCleanMenu = nullptr;
    QMenu* m_pAddMenu = nullptr;
    QMenu* m_pTableMenu = nullptr;
    QAction* m_pActSystemSet = nullptr;
    QAction* m_pActUserManual = nullptr;
    QAction* m_pActAbout = nullptr;
    QAction* m_pActCleanAll = nullptr;
    QAction* m_pActCleanFinished = nullptr;
    QAction* m_pActSingleAdd = nullptr;
    QAction* m_pActFolderAdd = nullptr;
    QAction* m_pActAddItem = nullptr;
    QAction* m_pActMenuAdd = nullptr;
    QAction* m_pActMenuInputPassword = nullptr;
    QAction* m_pActMenuModify = nullptr;
    QAction* m_pActMenuUp = nullptr;
    QAction* m_pActMenuDown = nullptr;
    QAction* m_pActMenuDelete = nullptr;
    QAction* m_pActMenuClean = nullptr;
    QAction* m_pActMenuOpenFolder = nullptr;

    // State.
    int m_nCurTab = TAB_FILE;
    int m_nFileQueueState = QUEUE_IDLE;
    int m_nStreamState = 0;
    bool m_bPreviewPlaying = false;
    bool m_bPreviewPaused = false;
    int m_nPreviewTimerId = 0;
    int m_nInfoView = 0;
    int m_nCpuTimerId = 0;
    bool m_bCountdownOn = false;
    int m_nCountdownSeconds = 0;
    int m_nCountdownTimerId = 0;
    ITEM_INFO m_curFileItem{};
    STREAM_ITEM_INFO m_curStreamItem{};
    bool m_bMediaInfoShown = false;
    int m_formatAudioDefaults[12][5] = {};
    int m_nPreviewLength = 0;
    QString m_strLastOpenDir;
    // The tasks a command-line import counts against the free slots; the wizard keeps pointers to
    // them while it imports.
    std::vector<ITEM_INFO> m_importFileTasks;
    std::vector<STREAM_ITEM_INFO> m_importStreamTasks;
    QPoint m_ptDragOffset;
    bool m_bDragging = false;
};
