/*
 * Builds the converter's window in Init and routes the signals of its panels and tables to slots
 * that hand the work on. A typical slot calls the task commands, the run controls or the preview,
 * then refreshes the command states or shows the chosen task again. The state they share is the
 * CurrentTask kept by the task list, which tells the tab in front and the chosen items. Init has
 * to succeed before the panel slots run, since they use the part pointers unchecked. A close
 * request ends in closeEvent, which can refuse it while conversions run.
 */
#include "QuintarDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "AboutDlg.h"
#include "CustomMessageBox.h"
#include "ElidedLabel.h"
#include "FileConvertProcess.h"
#include "FileCvtTableWidget.h"
#include "LanguageTables.h"
#include "LeftOverParts.h"
#include "LocalConfig.h"
#include "QuintarStyle.h"
#include "QuintarTitleBar.h"
#include "StreamCvtTableWidget.h"
#include "SystemSettingDlg.h"
#include "TaskCommands.h"
#include "WidgetMakers.h"

namespace {

constexpr int kWindowWidth = 875;
constexpr int kStatusHeight = 22;
// The status line adds its own height to the window: 585 + 22 = 607.
constexpr int kWindowHeight = 585 + kStatusHeight;

}  // namespace

QuintarDlg::QuintarDlg(QWidget* parent) : QDialog(parent)
{
    setAcceptDrops(true);
}

QuintarDlg::~QuintarDlg()
{
    ReleaseWidgets();
}

bool QuintarDlg::Init()
{
    // Built once; a failed start has released its widgets and builds anew.
    if (m_pMainLayout != nullptr) {
        return true;
    }
    // Made before SetupUI because SetupParts hands it to the task commands, and ShowCurrentTask,
    // first run from InitStyleSheets, needs it too.
    m_pEngineNames = std::make_unique<FileConvertProcess>();
    if (!SetupUI() || !ConnectSignals() || !InitStyleSheets()) {
        ReleaseWidgets();
        return false;
    }
    m_pTasks->UpdateCommandStates();
    if (!m_pCommands->Init()) {
        return false;
    }
    // Once the window is on show.
    QTimer::singleShot(0, this, &QuintarDlg::OfferLeftOverCleanup);
    return true;
}

bool QuintarDlg::SetupUI()
{
    // With the system frame gone, the title bar's signals and the mouse handlers below do the
    // minimising, closing and moving.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    SetupFrame();
    if (!SetupParts()) {
        return false;
    }
    // ShowTab and ReTranslateUI reach into the task list, the run controls and the preview, so
    // they can only follow a successful SetupParts.
    ShowTab(TAB_FILE);
    ReTranslateUI();
    setFixedSize(kWindowWidth, kWindowHeight);
    return true;
}

// Nests two containers, each inset by one pixel, so a thin ring of the outer one stays uncovered
// around the inner one. The inner one stacks the title bar, the body and the status line; the
// body's two columns stay empty until SetupParts fills them.
void QuintarDlg::SetupFrame()
{
    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pDialogContainer = new QWidget(this);
    m_pMainLayout->addWidget(m_pDialogContainer);
    auto* containerLayout = new QVBoxLayout(m_pDialogContainer);
    containerLayout->setContentsMargins(1, 1, 1, 1);
    m_pDialogSubContainer = new QWidget(m_pDialogContainer);
    containerLayout->addWidget(m_pDialogSubContainer);
    m_pSubContainerLayout = new QVBoxLayout(m_pDialogSubContainer);
    m_pSubContainerLayout->setContentsMargins(1, 1, 1, 1);
    m_pSubContainerLayout->setSpacing(0);
    m_pTitleBar = new QuintarTitleBar(m_pDialogSubContainer, this);
    m_pSubContainerLayout->addWidget(m_pTitleBar);

    m_pBodyWidget = new QWidget(m_pDialogSubContainer);
    m_pBodyLayout = new QHBoxLayout(m_pBodyWidget);
    m_pBodyLayout->setContentsMargins(0, 0, 0, 0);
    m_pBodyLayout->setSpacing(0);
    // The two columns are made without a parent; addLayout below gives them to the body layout,
    // which then owns them.
    m_pLeftLayout = new QVBoxLayout();
    m_pLeftLayout->setSpacing(0);
    m_pRightLayout = new QVBoxLayout();
    m_pRightLayout->setContentsMargins(0, 0, 0, 0);
    m_pRightLayout->setSpacing(0);
    m_pLabelDivide = widget_makers::Label(m_pBodyWidget, "LabelDivide");
    m_pBodyLayout->addLayout(m_pLeftLayout);
    // The stretch takes the spare width, which keeps the divider and the right column against the
    // right edge.
    m_pBodyLayout->addStretch();
    m_pBodyLayout->addWidget(m_pLabelDivide);
    m_pBodyLayout->addLayout(m_pRightLayout);
    m_pSubContainerLayout->addWidget(m_pBodyWidget);
    // The last thing that went wrong, in words, where the user looks without hovering.
    m_pLabelStatus = new ElidedLabel(Qt::ElideRight, m_pDialogSubContainer);
    m_pLabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    m_pLabelStatus->setFixedHeight(kStatusHeight);
    m_pSubContainerLayout->addWidget(m_pLabelStatus);
}

bool QuintarDlg::SetupParts()
{
    // Built in the order of the window's focus chain: the left column from the top, then the
    // right one.
    m_pTasks = new TaskListPanel(this);
    if (!m_pTasks->Build(m_pBodyWidget, m_pLeftLayout)) {
        return false;
    }
    m_pOutput = new OutputPanel(m_pBodyWidget, m_pLeftLayout, this);
    // The run controls take both tables, which is why the task list must have been built by now.
    m_pRun = new RunControls(m_pBodyWidget, m_pLeftLayout, m_pTasks->FileTable(),
                             m_pTasks->StreamTable(), this);
    m_pInfo = new MediaInfoPanel(m_pBodyWidget, m_pRightLayout, this);
    // The stretch takes the spare height and so holds the preview at the bottom of the column.
    m_pRightLayout->addStretch();
    m_pPreview = new PreviewPanel(m_pBodyWidget, m_pRightLayout, this);
    // Current() reads m_pTasks, so the commands can only be made once the task list exists.
    m_pCommands = new TaskCommands(Current(), *m_pEngineNames, this);
    return true;
}

bool QuintarDlg::ConnectSignals()
{
    bool ok = true;
    // The connection is made while the argument is evaluated, before the lambda looks at ok. One
    // failure therefore doesn't keep the later connections of this method from being tried; it
    // only makes the result false.
    auto wire = [&ok](bool made) { ok = ok && made; };
    // Pairs of one pointer type fit here because these signals and slots take no arguments. A
    // signal that carries a value needs a connect call of its own, as the chosen format does in
    // ConnectParts.
    const std::pair<void (QuintarTitleBar::*)(), void (QuintarDlg::*)()> titleBar[] = {
        {&QuintarTitleBar::SigMinimizeClicked, &QuintarDlg::OnMiniDialog},
        {&QuintarTitleBar::SigExitClicked, &QuintarDlg::OnExitDialog},
        {&QuintarTitleBar::SigSystemSetClicked, &QuintarDlg::OnActionOpenSystemSetClicked},
        {&QuintarTitleBar::SigManualClicked, &QuintarDlg::OnActionOpenManualClicked},
        {&QuintarTitleBar::SigAboutClicked, &QuintarDlg::OnActionOpenAboutClicked},
    };
    for (const auto& [signal, slot] : titleBar) {
        wire(connect(m_pTitleBar, signal, this, slot));
    }
    return ok && ConnectParts() && ConnectTables();
}

bool QuintarDlg::ConnectParts()
{
    bool ok = true;
    auto wire = [&ok](bool made) { ok = ok && made; };
    const std::pair<void (TaskListPanel::*)(), void (QuintarDlg::*)()> commands[] = {
        {&TaskListPanel::SigFileTabClicked, &QuintarDlg::OnBtnSelLocalFileClicked},
        {&TaskListPanel::SigStreamTabClicked, &QuintarDlg::OnBtnSelRealStreamClicked},
        {&TaskListPanel::SigAddFiles, &QuintarDlg::OnAddFileItem},
        {&TaskListPanel::SigAddSingleFile, &QuintarDlg::OnActionAddSingleFileClicked},
        {&TaskListPanel::SigAddFolder, &QuintarDlg::OnActionAddFolderClicked},
        {&TaskListPanel::SigAddStream, &QuintarDlg::OnBtnAddStreamItemClicked},
        {&TaskListPanel::SigMoveUp, &QuintarDlg::OnBtnUpItemClicked},
        {&TaskListPanel::SigMoveDown, &QuintarDlg::OnBtnDownItemClicked},
        {&TaskListPanel::SigModify, &QuintarDlg::OnBtnModifyParaClicked},
        {&TaskListPanel::SigDelete, &QuintarDlg::OnBtnDeleteItemClicked},
        {&TaskListPanel::SigCleanAll, &QuintarDlg::OnActionCleanAllClicked},
        {&TaskListPanel::SigCleanFinished, &QuintarDlg::OnActionCleanFinishClicked},
        {&TaskListPanel::SigCleanStreams, &QuintarDlg::OnBtnCleanStreamItemClicked},
        {&TaskListPanel::SigInputKey, &QuintarDlg::OnTableFileItemsInputPassword},
        {&TaskListPanel::SigOpenFolder, &QuintarDlg::OnActionOpenTargetFolder},
    };
    for (const auto& [signal, slot] : commands) {
        wire(connect(m_pTasks, signal, this, slot));
    }
    wire(connect(m_pOutput, &OutputPanel::SigFormatChosen, this,
                 &QuintarDlg::OnCombOutFormatIndexChanged));
    wire(connect(m_pOutput, &OutputPanel::SigParaSettingClicked, this,
                 &QuintarDlg::OnBtnModifyParaClicked));
    wire(connect(m_pOutput, &OutputPanel::SigOutDirClicked, this, &QuintarDlg::OnBtnOutDirClicked));
    // A new run wipes the message left by an earlier one.
    wire(connect(m_pRun, &RunControls::SigRunStarted, this, [this] { ShowStatus(QString()); }));
    wire(connect(m_pCommands, &TaskCommands::SigReport, this, &QuintarDlg::ShowStatus));
    wire(connect(m_pInfo, &MediaInfoPanel::SigSourceViewClicked, this,
                 &QuintarDlg::OnBtnResourceViewClicked));
    wire(connect(m_pInfo, &MediaInfoPanel::SigTargetViewClicked, this,
                 &QuintarDlg::OnBtnTargetViewClicked));
    wire(connect(m_pPreview, &PreviewPanel::SigPlayClicked, this, &QuintarDlg::OnBtnPlayClicked));
    return ok;
}

bool QuintarDlg::ConnectTables()
{
    bool ok = true;
    auto wire = [&ok](bool made) { ok = ok && made; };
    FileCvtTableWidget* files = m_pTasks->FileTable();
    StreamCvtTableWidget* streams = m_pTasks->StreamTable();
    // The slot takes none of the signal's row and column arguments; it asks CurrentTask for the
    // row instead. The signal also comes when the keyboard or code moves the current cell, not
    // just on a click.
    wire(connect(files, &QTableWidget::currentCellChanged, this,
                 &QuintarDlg::OnTableFileItemClicked));
    wire(connect(files, &QTableWidget::cellDoubleClicked, this,
                 &QuintarDlg::OnTableFileItemDoubleClicked));
    wire(connect(files, &FileCvtTableWidget::SigFileCvtFinished, this,
                 &QuintarDlg::OnFileCvtTableFinished));
    wire(connect(files, &FileCvtTableWidget::SigDeleteConvertingFile, this,
                 &QuintarDlg::OnDeleteConvertingFile));
    wire(connect(files, &FileCvtTableWidget::SigShowFileTableRightMenu, this,
                 &QuintarDlg::OnShowFileTableRightMenu));
    // OnTaskReport finds out which table is speaking through sender(), so it must be connected
    // directly as a method of this window. Called from inside a lambda without a receiver, it
    // would lose that table.
    wire(connect(files, &FileCvtTableWidget::SigTaskFailed, this, &QuintarDlg::OnTaskReport));
    wire(connect(files, &FileCvtTableWidget::SigTaskStopped, this, &QuintarDlg::OnTaskReport));
    for (QTableWidget* table :
         {static_cast<QTableWidget*>(files), static_cast<QTableWidget*>(streams)}) {
        // The signal comes from the model and doesn't name its table, so the lambda carries the
        // table along.
        wire(connect(table->model(), &QAbstractItemModel::rowsRemoved, this,
                     [this, table] { OnTableRowsRemoved(table); }));
    }
    wire(connect(streams, &QTableWidget::currentCellChanged, this,
                 &QuintarDlg::OnTableStreamItemClicked));
    wire(connect(streams, &StreamCvtTableWidget::SigStreamCvtError, this,
                 &QuintarDlg::OnStreamCvtTableFinished));
    wire(connect(streams, &StreamCvtTableWidget::SigTaskFailed, this, &QuintarDlg::OnTaskReport));
    wire(connect(streams, &StreamCvtTableWidget::SigShowStreamTableRightMenu, this,
                 &QuintarDlg::OnShowStreamTableRightMenu));
    return ok;
}

bool QuintarDlg::InitStyleSheets()
{
    setStyleSheet(quintar_style::WindowSheet(true));
    if (LocalConfig* config = LocalConfig::GetInstance()) {
        // The language fonts go on after the window's sheet is set; without a configuration this
        // step is left out.
        quintar_style::ApplyLanguageFonts(this, config->GetLanguage(), m_pTitleBar->AboutAction());
    }
    m_pDialogContainer->setObjectName(QStringLiteral("DialogContainer"));
    m_pDialogSubContainer->setObjectName(QStringLiteral("DialogSubContainer"));
    m_pTitleBar->ApplyLook();
    m_pTasks->ApplyLook();
    m_pLabelDivide->setFixedSize(1, 600);
    // Nothing is normally chosen yet, so this puts the information and output panels into their
    // empty state.
    ShowCurrentTask();
    return true;
}

void QuintarDlg::ReTranslateUI()
{
    setWindowTitle(GetLanguageText(QStringLiteral("FMT_Quintar")));
    m_pTitleBar->Retranslate();
    m_pTasks->Retranslate();
    m_pRun->Retranslate();
    m_pPreview->Retranslate();
}

// Takes down what SetupFrame built, both after a failed start and on destruction. Each step checks
// its pointer or deletes null harmlessly, so it also works when Init was not called or stopped
// halfway.
void QuintarDlg::ReleaseWidgets()
{
    // Both previews draw into the preview's surface: they end before it goes.
    if (m_pPreview != nullptr) {
        m_pPreview->Shutdown();
    }
    if (m_pCommands != nullptr) {
        m_pCommands->EndImport();
    }
    // The tables stop their conversions in their destructors.
    delete m_pMainLayout;
    // Init takes a null main layout to mean that the window is not built, so this reset is what
    // allows another attempt.
    m_pMainLayout = nullptr;
    delete m_pDialogContainer;
    // The title bar, the body and the inner container were children of this container and went
    // with it, so their pointers are only reset below, not deleted again.
    m_pDialogContainer = nullptr;
    m_pTitleBar = nullptr;
    m_pBodyWidget = nullptr;
    m_pDialogSubContainer = nullptr;
}

// Hands out the task list's own object, not a copy: a row picked or forgotten through it is seen
// by the commands and the other slots. It needs m_pTasks to be set.
CurrentTask& QuintarDlg::Current() const
{
    return m_pTasks->Current();
}

void QuintarDlg::ShowTab(int tab)
{
    m_pTasks->ShowTab(tab);
    const bool file = tab == TAB_FILE;
    m_pRun->ShowTab(file);
    m_pPreview->ShowTab(file);
}

void QuintarDlg::ShowCurrentTask()
{
    const std::optional<TaskSummary> task = Current().Summary(*m_pEngineNames);
    // The panel gets the address of a local value, or null when there is no task. The address is
    // good only during this call.
    m_pInfo->ShowTask(task ? &*task : nullptr);
    if (task) {
        m_pOutput->ShowTask(*task);
    } else {
        m_pOutput->Reset();
    }
}

void QuintarDlg::ClearTaskViews()
{
    m_pInfo->Clear();
    m_pOutput->Reset();
}

void QuintarDlg::AddFiles(QStringList paths)
{
    // Before Init has made the commands, the paths are dropped.
    if (m_pCommands != nullptr) {
        m_pCommands->ImportFiles(paths);
    }
}

// Switches from the stream tab to the file tab. A click on the tab already in front returns at
// once, so it doesn't disturb a playing file. The live picture ends before the parts change over.
void QuintarDlg::OnBtnSelLocalFileClicked()
{
    if (Current().Tab() != TAB_STREAM) {
        return;
    }
    if (m_pPreview->StreamOn()) {
        m_pPreview->StopStream();
    }
    m_pInfo->Clear();
    ShowTab(TAB_FILE);
    m_pRun->StopCountdown();
    // Comes after ShowTab because this slot returns unless the file tab is in front. It picks the
    // current row again and fills the panels just cleared.
    OnTableFileItemClicked();
}

// The same change the other way: file playback ends, and the stream table's current row is shown.
// The countdown is left alone here.
void QuintarDlg::OnBtnSelRealStreamClicked()
{
    if (Current().Tab() != TAB_FILE) {
        return;
    }
    if (m_pPreview->IsPlaying()) {
        m_pPreview->StopFile();
    }
    m_pInfo->Clear();
    ShowTab(TAB_STREAM);
    OnTableStreamItemClicked();
}

void QuintarDlg::OnTableFileItemClicked()
{
    if (Current().Tab() != TAB_FILE) {
        return;
    }
    // PickFileRow stands first so that the row is picked on every call. With the two conditions
    // swapped, nothing would be picked while no file plays. Playback ends only if the pick reports
    // true.
    if (Current().PickFileRow() && m_pPreview->IsPlaying()) {
        m_pPreview->StopFile();
    }
    m_pTasks->UpdateCommandStates();
    ShowCurrentTask();
}

void QuintarDlg::OnTableStreamItemClicked()
{
    if (Current().Tab() != TAB_STREAM) {
        return;
    }
    // The order matters here as well: the stream row has to be picked even when no live picture is
    // on.
    if (Current().PickStreamRow() && m_pPreview->StreamOn()) {
        m_pPreview->StopStream();
    }
    m_pTasks->UpdateCommandStates();
    ShowCurrentTask();
}

void QuintarDlg::OnAddFileItem()
{
    m_pCommands->AskForFiles();
}

void QuintarDlg::OnFinishedAddFileItem()
{
    m_pCommands->LoadImportedFiles();
}

void QuintarDlg::OnActionAddSingleFileClicked()
{
    m_pCommands->AddSingleFile();
    // The command states are refreshed even if the command added nothing, because its outcome
    // isn't looked at.
    m_pTasks->UpdateCommandStates();
}

void QuintarDlg::OnActionAddFolderClicked()
{
    m_pCommands->AddFolder();
    m_pTasks->UpdateCommandStates();
}

void QuintarDlg::OnBtnAddStreamItemClicked()
{
    m_pCommands->AddStream();
    m_pTasks->UpdateCommandStates();
}

void QuintarDlg::OnBtnModifyParaClicked()
{
    if (m_pCommands->ModifyCurrent()) {
        ShowCurrentTask();
    }
}

// Accepts indexes from 0 to kOutputFormatCount - 1. A combo box also reports -1 when it has no
// current entry, and that must not reach the commands as a format.
void QuintarDlg::OnCombOutFormatIndexChanged(int index)
{
    if (index < 0 || index >= kOutputFormatCount) {
        return;
    }
    if (!m_pCommands->ChangeFormat(index)) {
        // The combo box already shows the new choice, so a refused change puts the task's real
        // format back.
        m_pOutput->ShowFormat(Current().TargetFormat());
        return;
    }
    ShowCurrentTask();
}

void QuintarDlg::OnBtnOutDirClicked()
{
    // The folder question is passed in as a callback, which leaves it to the command whether and
    // when the user is asked.
    if (m_pCommands->ChangeOutputFolder([this] { return m_pOutput->AskOutputFolder(); })) {
        ShowCurrentTask();
    }
}

void QuintarDlg::OnBtnDeleteItemClicked()
{
    // Read once before deleting, so the preview to stop and the row count to check belong to the
    // list the rows were deleted from.
    const bool file = Current().OnFileTab();
    if (!m_pCommands->DeleteSelected()) {
        return;
    }
    // Whichever preview belongs to this tab ends after a deletion, even if the deleted row was not
    // the one playing.
    if (file && m_pPreview->IsPlaying()) {
        m_pPreview->StopFile();
    } else if (!file && m_pPreview->StreamOn()) {
        m_pPreview->StopStream();
    }
    const int rows = file ? FileTable()->rowCount() : StreamTable()->rowCount();
    if (rows == 0) {
        ClearTaskViews();
    }
    m_pTasks->UpdateCommandStates();
}

void QuintarDlg::OnActionCleanAllClicked()
{
    // A false result ends the slot here and leaves the views, the queue and the preview untouched.
    // After a true one, everything that referred to the removed rows is reset: the panels, the
    // chosen item, the file queue and the playback.
    if (!m_pCommands->CleanAll()) {
        return;
    }
    ClearTaskViews();
    Current().ForgetFileItem();
    m_pRun->ResetFileQueue();
    if (m_pPreview->IsPlaying()) {
        m_pPreview->StopFile();
    }
    m_pTasks->UpdateCommandStates();
}

void QuintarDlg::OnActionCleanFinishClicked()
{
    m_pCommands->CleanFinished();
    // Unfinished rows may remain, so the panels are cleared only when the table has become empty.
    if (FileTable()->rowCount() == 0) {
        ClearTaskViews();
    }
    m_pTasks->UpdateCommandStates();
}

void QuintarDlg::OnBtnCleanStreamItemClicked()
{
    if (!m_pCommands->CleanStreams()) {
        return;
    }
    ClearTaskViews();
    Current().ForgetStreamItem();
    // Unlike the file list, which resets its queue, the stream list has its run stopped here, and
    // then its live picture.
    m_pRun->StopStream();
    if (m_pPreview->StreamOn()) {
        m_pPreview->StopStream();
    }
    m_pTasks->UpdateCommandStates();
}

void QuintarDlg::OnBtnUpItemClicked()
{
    m_pCommands->MoveUp();
    m_pTasks->UpdateCommandStates();
}

void QuintarDlg::OnBtnDownItemClicked()
{
    m_pCommands->MoveDown();
    m_pTasks->UpdateCommandStates();
}

void QuintarDlg::OnTableFileItemDoubleClicked()
{
    m_pCommands->AskKeyForCurrentRow();
}

void QuintarDlg::OnTableFileItemsInputPassword()
{
    m_pCommands->AskKeyForSelected();
}

void QuintarDlg::OnActionOpenTargetFolder()
{
    m_pCommands->OpenOutputFolder();
}

void QuintarDlg::OnShowFileTableRightMenu()
{
    m_pTasks->PopupTableMenu();
}

void QuintarDlg::OnShowStreamTableRightMenu()
{
    m_pTasks->PopupTableMenu();
}

void QuintarDlg::OnBtnStartClicked()
{
    m_pRun->ToggleFileQueue();
}

void QuintarDlg::OnBtnStopClicked()
{
    m_pRun->StopFileQueue();
}

void QuintarDlg::OnFileCvtTableFinished()
{
    m_pRun->ResetFileQueue();
}

void QuintarDlg::OnDeleteConvertingFile()
{
    m_pRun->OnConvertingRowDeleted();
}

void QuintarDlg::OnBtnStartStreamClicked()
{
    m_pRun->ToggleStream();
}

void QuintarDlg::OnStreamCvtTableFinished()
{
    m_pRun->OnStreamEnded();
}

void QuintarDlg::OnCheckConvertTimeClicked()
{
    m_pRun->ToggleCountdown();
}

// One button serves both tabs. On the stream tab it switches the live picture on or off. On the
// file tab it pauses or resumes a file that is playing, and otherwise starts the current row,
// asking for a key first if one is needed.
void QuintarDlg::OnBtnPlayClicked()
{
    if (Current().Tab() == TAB_STREAM) {
        if (m_pPreview->StreamOn()) {
            m_pPreview->StopStream();
        } else if (StreamTable()->rowCount() > 0) {
            m_pPreview->StartStream(Current().StreamItem());
        }
        return;
    }
    if (m_pPreview->IsPlaying()) {
        m_pPreview->PauseFile(!m_pPreview->IsPaused());
        return;
    }
    const int current = FileTable()->currentRow();
    // The table gives -1 when it has no current row, and then there is nothing to play.
    if (current < 0) {
        return;
    }
    // The key as the row holds it now: it may have been given since the row was chosen.
    ITEM_INFO row = FileTable()->GetRowItem(current);
    // An encrypted source shows no picture without its key: ask for it before playing.
    if (row.nEncryptFlag == 1) {
        m_pCommands->AskKeyForCurrentRow();
        // The local row was filled before the question, so it must be read again to see the key
        // just given. If the flag is still not 2, the status line says why and nothing plays.
        row = FileTable()->GetRowItem(current);
        if (row.nEncryptFlag != 2) {
            ShowStatus(QString::fromUtf8(row.szSrcName) + QStringLiteral(": ") +
                       GetLanguageText(QStringLiteral("FMT_ErrNeedKey")));
            return;
        }
    }
    m_pPreview->StartFile(QString::fromUtf8(Current().FileItem().szSrcPath),
                          row.nEncryptFlag == 2 ? row.szSecretKey : nullptr);
}

void QuintarDlg::OnBtnStopPlayClicked()
{
    m_pPreview->StopFile();
}

void QuintarDlg::OnSliderChangeValue()
{
    m_pPreview->SeekToSlider();
}

void QuintarDlg::OnBtnResourceViewClicked()
{
    // The view is set even without a task, so it is in force when one is shown later; only the
    // redraw depends on having one.
    m_pInfo->SetView(MediaInfoPanel::VIEW_SOURCE);
    if (m_pInfo->HasTask()) {
        ShowCurrentTask();
    }
}

void QuintarDlg::OnBtnTargetViewClicked()
{
    m_pInfo->SetView(MediaInfoPanel::VIEW_TARGET);
    if (m_pInfo->HasTask()) {
        ShowCurrentTask();
    }
}

void QuintarDlg::ShowStatus(const QString& text)
{
    m_pLabelStatus->setText(text);
    // Plain text belongs to no table, so removing rows won't clear it. OnTaskReport relies on this
    // reset and sets the table afterwards.
    m_pStatusTable = nullptr;
}

void QuintarDlg::OnTaskReport(const QString& source, const QString& text)
{
    // Source "a.mp4" with text "Stopped" reads "a.mp4: Stopped"; an empty source leaves the text
    // alone.
    ShowStatus(source.isEmpty() ? text : source + QStringLiteral(": ") + text);
    // Has to follow ShowStatus, which sets this pointer to null. If the sender is not a table, the
    // cast gives null and the text counts as plain.
    m_pStatusTable = qobject_cast<QTableWidget*>(sender());
}

void QuintarDlg::OnTableRowsRemoved(QTableWidget* table)
{
    // Emptying the stream table leaves a message about a file in place, and so does removing one
    // file row of several.
    if (table == m_pStatusTable && table->rowCount() == 0) {
        ShowStatus(QString());
    }
}

void QuintarDlg::OnActionOpenSystemSetClicked()
{
    SystemSettingDlg dialog(this);
    dialog.InitDialog();
    LocalConfig* config = LocalConfig::GetInstance();
    if (config == nullptr) {
        return;
    }
    // Remembered before the dialog runs, because an accepted dialog matters here only if it
    // changed the language.
    const int before = config->GetLanguage();
    if (dialog.exec() != QDialog::Accepted || config->GetLanguage() == before) {
        return;
    }
    quintar_style::ApplyLanguageFonts(this, config->GetLanguage(), m_pTitleBar->AboutAction());
    ReTranslateUI();
    FileTable()->ReTranslateUI();
    StreamTable()->ReTranslateUI();
    // ReTranslateUI doesn't reach the information and output panels; showing the task again brings
    // them up to date.
    ShowCurrentTask();
}

void QuintarDlg::OnActionOpenManualClicked()
{
    // The file name comes from the language table, so each language can name a manual of its own
    // beside the program.
    const QString path = QDir(QApplication::applicationDirPath())
                             .filePath(GetLanguageText(QStringLiteral("FMT_ManualName")));
    if (!QFileInfo::exists(path)) {
        quintar_tips::ShowTip(this, "FMT_NoFindManualTip");
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QuintarDlg::OnActionOpenAboutClicked()
{
    AboutDlg dialog(this);
    dialog.InitDialog();
    dialog.exec();
}

void QuintarDlg::OnMiniDialog()
{
    showMinimized();
}

void QuintarDlg::OnExitDialog()
{
    // Goes through closeEvent, so the title bar's exit button asks about running conversions like
    // any other way of closing.
    close();
}

bool QuintarDlg::StopAllForExit()
{
    // No run controls means Init never got that far, so nothing can be converting and the window
    // may close.
    if (m_pRun == nullptr || !m_pRun->Busy()) {
        return true;
    }
    // Only the answer 1 goes on to stop the conversions; any other result keeps them and the
    // window.
    if (CustomMessageBox::MsgBox(
            this, GetLanguageText(QStringLiteral("FMT_Tip")),
            quintar_tips::TextOr("FMT_ExitConvertingTip", quintar_tips::kExitConverting), 2) != 1) {
        return false;
    }
    // Each conversion is stopped through its table so the output is finalised (indexes and
    // trailers written) before anything is destroyed.
    m_pRun->StopAllNow();
    return true;
}

void QuintarDlg::OnTerminated()
{
    if (m_pRun != nullptr && m_pRun->Busy()) {
        // Done before close(), since closeEvent would otherwise find the conversions busy and put
        // up its question.
        m_pRun->StopAllNow();
    }
    close();
}

void QuintarDlg::OfferLeftOverCleanup()
{
    const QString folder = LocalConfig::GetInstance()->GetOutputDir();
    const QStringList parts = FindLeftOverParts(folder);
    if (parts.isEmpty()) {
        return;
    }
    // The number of parts fills the lowest-numbered placeholder of the text and the folder the
    // next one.
    const QString text = GetLanguageText(QStringLiteral("FMT_LeftOverParts"))
                             .arg(parts.size())
                             .arg(QDir::toNativeSeparators(folder));
    if (CustomMessageBox::MsgBox(this, GetLanguageText(QStringLiteral("FMT_Tip")), text, 2) == 1) {
        RemoveLeftOverParts(parts);
    }
}

void QuintarDlg::closeEvent(QCloseEvent* event)
{
    if (!StopAllForExit()) {
        // An ignored close event leaves the window open and the conversions running.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void QuintarDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag is welcomed here; dropEvent then does nothing with one that carries no URLs.
    event->acceptProposedAction();
}

void QuintarDlg::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        return;
    }
    QStringList paths;
    for (const QUrl& url : urls) {
        paths.append(url.toLocalFile());
    }
    AddFiles(paths);
}

void QuintarDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_bDragging || m_pTitleBar == nullptr) {
        return;
    }
    // The bar is mapped to screen coordinates, the same ones the press is read in, so the two can
    // be compared.
    const QRect bar(m_pTitleBar->mapToGlobal(QPoint(0, 0)), m_pTitleBar->size());
    const QPoint global = event->globalPosition().toPoint();
    if (bar.contains(global)) {
        // Keeps the distance from the window's corner to the pointer. With the window at (100,
        // 50), a press at (300, 60) stores (200, 10); dragging to (350, 90) then moves the window
        // to (150, 80).
        m_ptDragOffset = global - normalGeometry().topLeft();
        m_bDragging = true;
    }
}

void QuintarDlg::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && m_bDragging) {
        move(event->globalPosition().toPoint() - m_ptDragOffset);
    }
}

void QuintarDlg::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_bDragging) {
        return;
    }
    m_bDragging = false;
    // A window let go above the top of the screen is brought back so that its title bar can be
    // reached: a top of -30 becomes 1, and the horizontal position stays.
    if (normalGeometry().top() < 0) {
        move(normalGeometry().x(), 1);
    }
}
