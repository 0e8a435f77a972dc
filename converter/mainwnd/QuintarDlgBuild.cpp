// The main window's construction: owned objects, the widget tree, the menus, the connections and
// the release of every widget.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "AddTaskDlg.h"
#include "CPUDetectThread.h"
#include "CSkinButton.h"
#include "DeviceStreamSession.h"
#include "ElidedLabel.h"
#include "FileConvertProcess.h"
#include "FileCvtTableWidget.h"
#include "ImportFolderAdapter.h"
#include "LanguageTables.h"
#include "PreviewProbeAdapter.h"
#include "PreviewSurface.h"
#include "QuintarDlg.h"
#include "QuintarStyle.h"
#include "StreamCvtTableWidget.h"

namespace {

// The window has a fixed size in pixels, which SetWidgetSizes applies through setFixedSize, so the
// pixel sizes in the panels below have to add up inside it.
constexpr int kWindowWidth = 875;
constexpr int kStatusHeight = 22;
// The status strip is added to the height instead of being taken from the panels: 585 + 22 gives
// 607. A change to kStatusHeight therefore moves the window's bottom edge and leaves the body its
// room.
constexpr int kWindowHeight = 585 + kStatusHeight;
// Two nested containers with one pixel margins leave 875 - 4 = 871 pixels of width. The tables
// take 632 of them, so 239 remain for the divider and the right column.
constexpr int kTableWidth = 632;
constexpr int kCpuRefreshMs = 3000;

// The position in this list is the row in the info panel: RefreshLanguage gives entry i to
// m_pInfoCaptions[i]. Reordering or adding a key means changing the loops that run to 7 and
// whatever fills m_pInfoValues in step with it.
const char* const kInfoCaptionKeys[7] = {"FMT_VideoType", "FMT_CodeRate",  "FMT_Resolution",
                                         "FMT_FrameRate", "FMT_AudioType", "FMT_SampleRate",
                                         "FMT_BitRate"};

// The parent owns the button, so callers keep a plain pointer. The object name gives style sheets
// and findChild a handle on it. A button made here still has no place in a layout until someone
// adds it to one.
CSkinButton* MakeSkinButton(QWidget* parent, int size, const char* objectName)
{
    auto* button = new CSkinButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFixedSize(size, size);
    return button;
}

// A null name leaves the label unnamed, as the info rows and the play time want it; such a label
// can be styled by type or parent but not by its own name.
QLabel* MakeLabel(QWidget* parent, const char* objectName)
{
    auto* label = new QLabel(parent);
    if (objectName != nullptr) {
        label->setObjectName(QString::fromLatin1(objectName));
    }
    return label;
}

// Actions start without text, and TranslateMenus supplies it. The parent would delete them in the
// end, yet ReleaseWidgets deletes them by hand because they hang on the dialog and not on the
// container it tears down.
QAction* MakeAction(QObject* parent)
{
    return new QAction(parent);
}

}  // namespace

QuintarDlg::QuintarDlg(QWidget* parent) : QDialog(parent)
{
    // Without this Qt delivers neither dragEnterEvent nor dropEvent. Nothing else is built here;
    // Init does that and can report failure, which a constructor without exceptions cannot.
    setAcceptDrops(true);
}

// The tree is released by hand because the base class would delete the child widgets only after
// this class's own members are gone, while child destructors can still reach back into the dialog.
// The CPU thread is tested because it may not have been created.
QuintarDlg::~QuintarDlg()
{
    ReleaseWidgets();
    if (m_pCpuThread) {
        m_pCpuThread->StopDetect();
    }
}

// Builds in dependency order: the worker objects, the widgets, the connections between them, the
// styles, and last the wizard that AddFiles imports through. A false result means the window must
// not be used.
bool QuintarDlg::Init()
{
    // The helper answers questions about formats, such as the target extension in
    // OnBtnModifyParaClicked, and the second object runs the file preview. Keeping them apart
    // means that closing the preview leaves the helper untouched.
    if (!m_pHelperProcess) {
        m_pHelperProcess = std::make_unique<FileConvertProcess>();
    }
    if (!m_pPreviewProcess) {
        m_pPreviewProcess = std::make_unique<FileConvertProcess>();
    }
    // The connection is made only together with a new session. Connecting again to a session that
    // already exists would call OnStreamPreviewStarted twice for one signal.
    if (!m_pDeviceSession) {
        m_pDeviceSession.reset(new DeviceStreamSession);
        connect(m_pDeviceSession.get(), &DeviceStreamSession::SigPreviewStarted, this,
                &QuintarDlg::OnStreamPreviewStarted);
    }
    // The short-circuit order matters: ConnectSignals dereferences widgets that SetupUI creates,
    // so it must not run after a failed setup. On failure the partly built tree is torn down at
    // once.
    if (!SetupUI() || !ConnectSignals() || !InitStyleSheets()) {
        ReleaseWidgets();
        return false;
    }
    RefreshCpuDisplay();
    // The tables have emitted no row signals yet, so the buttons need this one call to get the
    // state that belongs to empty lists.
    UpdateCommandStates();
    // This folder-mode wizard stays alive with the window, unlike the modal dialogs that the add
    // commands create on the stack. It is stored in the member only after InitDialog succeeded, so
    // a non-null m_pAddTaskDlg is a usable one.
    if (m_pAddTaskDlg == nullptr) {
        auto* wizard = new AddTaskDlg(AddTaskDlg::MODE_FOLDER, this);
        wizard->SetImportWorker(std::make_unique<ImportFolderAdapter>());
        if (!wizard->InitDialog()) {
            delete wizard;
            return false;
        }
        m_pAddTaskDlg = wizard;
        // AddFiles only starts the import; the items are fetched when this signal arrives, in
        // OnFinishedAddFileItem.
        connect(m_pAddTaskDlg, &AddTaskDlg::FinishedAddTask, this,
                &QuintarDlg::OnFinishedAddFileItem);
    }
    return true;
}

// Creates the window from the outside in: containers, title bar, body and status strip, then the
// panels and menus. Each stage needs the layout or the buttons of an earlier one, and each tests a
// member pointer so that it does not build the same part twice.
bool QuintarDlg::SetupUI()
{
    // A frameless window has no native caption, so the title bar's own buttons must offer minimise
    // and exit. Qt hides a visible window when its flags change, which is why this comes before
    // the window is shown.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // Each of the two inner layouts keeps a one pixel margin, so the outer widget shows as a thin
    // ring around the inner one. All later parts go into m_pSubContainerLayout.
    if (m_pMainLayout == nullptr) {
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
    }
    if (!SetupTitleBar()) {
        return false;
    }
    if (m_pBodyWidget == nullptr) {
        m_pBodyWidget = new QWidget(m_pDialogSubContainer);
        m_pBodyLayout = new QHBoxLayout(m_pBodyWidget);
        m_pBodyLayout->setContentsMargins(0, 0, 0, 0);
        m_pBodyLayout->setSpacing(0);
        // The column layouts start without a parent and are adopted by m_pBodyLayout in the
        // addLayout calls below. From then on they belong to the body and must not be deleted
        // separately.
        m_pLeftLayout = new QVBoxLayout();
        m_pLeftLayout->setSpacing(0);
        m_pRightLayout = new QVBoxLayout();
        m_pRightLayout->setContentsMargins(0, 0, 0, 0);
        m_pRightLayout->setSpacing(0);
        m_pLabelDivide = MakeLabel(m_pBodyWidget, "LabelDivide");
        m_pBodyLayout->addLayout(m_pLeftLayout);
        // The stretch takes up the spare width, which keeps the divider and the right column
        // against the right edge.
        m_pBodyLayout->addStretch();
        m_pBodyLayout->addWidget(m_pLabelDivide);
        m_pBodyLayout->addLayout(m_pRightLayout);
        m_pSubContainerLayout->addWidget(m_pBodyWidget);
        // The last thing that went wrong, in words, where the user looks without hovering.
        m_pLabelStatus = new ElidedLabel(Qt::ElideRight, m_pDialogSubContainer);
        m_pLabelStatus->setObjectName(QStringLiteral("LabelStatus"));
        // The height is fixed so that an empty status text does not collapse the strip and shift
        // the panels above it.
        m_pLabelStatus->setFixedHeight(kStatusHeight);
        m_pSubContainerLayout->addWidget(m_pLabelStatus);
    }
    // The menus come last because SetupMenus attaches them to the main menu, clean and add
    // buttons, which the title bar and the task panel create.
    if (!SetupTaskPanel() || !SetupInfoPanel() || !SetupMenus()) {
        return false;
    }
    UpdateTabLayout();
    // Texts and sizes are applied only now because both calls touch widgets from the title bar and
    // from both columns, without testing for null.
    ReTranslateUI();
    SetWidgetSizes();
    // A positive id means that the timer is running. ReleaseWidgets sets it back to 0, and
    // startTimer returns 0 on failure, so in both cases a later call would start it again.
    if (m_nCpuTimerId <= 0) {
        m_nCpuTimerId = startTimer(kCpuRefreshMs);
    }
    InitFormatAudioDefaults();
    return true;
}

// The bar is created as a child of the dialog, but insertWidget moves it under
// m_pDialogSubContainer. It is therefore destroyed with the containers, and ReleaseWidgets only
// has to clear the pointer.
bool QuintarDlg::SetupTitleBar()
{
    if (m_pTitleBar != nullptr) {
        return true;
    }
    m_pTitleBar = new QWidget(this);
    auto* layout = new QHBoxLayout(m_pTitleBar);
    layout->setContentsMargins(10, 3, 1, 3);
    m_pLabelIcon = MakeLabel(m_pTitleBar, "Icon");
    m_pLabelIcon->setFixedSize(18, 18);
    m_pLabelTitle = MakeLabel(m_pTitleBar, "LabelTitle");
    m_pCpuBar = new QProgressBar(m_pTitleBar);
    m_pCpuBar->setObjectName(QStringLiteral("CPU"));
    // With a range of 0 to 100 the value is already the percentage: setting 37 makes the format
    // from ReTranslateUI read "CPU:37%".
    m_pCpuBar->setRange(0, 100);
    m_pLabelTitleDivide = MakeLabel(m_pTitleBar, "LabelTitleDivide");
    m_pBtnMainMenu = MakeSkinButton(m_pTitleBar, 24, "BtnMainMenu");
    m_pBtnMini = MakeSkinButton(m_pTitleBar, 24, "BtnMini");
    m_pBtnExit = MakeSkinButton(m_pTitleBar, 24, "BtnExit");
    layout->addWidget(m_pLabelIcon);
    layout->addWidget(m_pLabelTitle);
    layout->addStretch();
    layout->addWidget(m_pCpuBar);
    layout->addWidget(m_pLabelTitleDivide);
    layout->addWidget(m_pBtnMainMenu);
    layout->addWidget(m_pBtnMini);
    layout->addWidget(m_pBtnExit);
    // Index 0 keeps the bar on top whatever the layout already holds; the body and the status
    // strip are appended below it.
    m_pSubContainerLayout->insertWidget(0, m_pTitleBar);
    return true;
}

// Fills the left column from top to bottom: tool row, tables, output settings, start buttons. The
// order of the calls that append to m_pLeftLayout is the order on screen.
bool QuintarDlg::SetupTaskPanel()
{
    if (m_pTableStack != nullptr) {
        return true;
    }
    // The tool row gets its margins here but no buttons. They are only created as children of the
    // body, and remain unplaced until they are put into a layout.
    m_pToolLayout = new QHBoxLayout();
    m_pToolLayout->setContentsMargins(8, 8, 8, 8);
    m_pBtnLocalFile = new QPushButton(m_pBodyWidget);
    m_pBtnLocalFile->setObjectName(QStringLiteral("BtnLocalFile"));
    m_pBtnRealStream = new QPushButton(m_pBodyWidget);
    m_pBtnRealStream->setObjectName(QStringLiteral("BtnRealStream"));
    // Add and clean exist twice because they behave differently per tab: the file buttons open
    // menus attached in SetupMenus, while the stream buttons run their command on a click.
    m_pBtnAddFile = MakeSkinButton(m_pBodyWidget, 27, "BtnAddFile");
    m_pBtnAddStream = MakeSkinButton(m_pBodyWidget, 27, "BtnAddStream");
    m_pBtnUpItem = MakeSkinButton(m_pBodyWidget, 27, "BtnUpItem");
    m_pBtnDownItem = MakeSkinButton(m_pBodyWidget, 27, "BtnDownItem");
    m_pBtnModifyItem = MakeSkinButton(m_pBodyWidget, 27, "BtnModifyItem");
    m_pBtnDeleteItem = MakeSkinButton(m_pBodyWidget, 27, "BtnDeleteItem");
    m_pBtnCleanFile = MakeSkinButton(m_pBodyWidget, 27, "BtnCleanFile");
    m_pBtnCleanStream = MakeSkinButton(m_pBodyWidget, 27, "BtnCleanStream");

    m_pTableStack = new QStackedWidget(m_pBodyWidget);
    // The tables are created without a parent and handed to the stack before Init is called. If
    // either Init fails, both already belong to the widget tree and are released with it. The file
    // table becomes page 0 and the stream table page 1.
    m_pFileTable = new FileCvtTableWidget();
    m_pStreamTable = new StreamCvtTableWidget();
    m_pTableStack->addWidget(m_pFileTable);
    m_pTableStack->addWidget(m_pStreamTable);
    if (!m_pFileTable->Init() || !m_pStreamTable->Init()) {
        return false;
    }
    m_pFileTable->setFixedWidth(kTableWidth);
    m_pStreamTable->setFixedWidth(kTableWidth);

    m_pLeftLayout->addLayout(m_pToolLayout);
    m_pLeftLayout->addWidget(m_pTableStack);
    SetupOutputPanel();
    SetupBottomRow();
    return true;
}

// Each row is first put together in a local layout, and all of them are appended to the left
// column at the end. No member is needed for those layouts, since m_pLeftLayout takes ownership of
// them.
void QuintarDlg::SetupOutputPanel()
{
    auto* lineTop = MakeLabel(m_pBodyWidget, "LabelLineTop");
    lineTop->setFixedHeight(1);
    m_pLabelOutSetting = MakeLabel(m_pBodyWidget, "LabelOutSetting");
    m_pBtnParaSetting = new QPushButton(m_pBodyWidget);
    m_pBtnParaSetting->setObjectName(QStringLiteral("BtnParaSetting"));
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(m_pLabelOutSetting);
    titleRow->addStretch();
    titleRow->addWidget(m_pBtnParaSetting);

    m_pLabelTargetFormat = MakeLabel(m_pBodyWidget, "LabelTargetFormat");
    m_pComboOutFormat = new QComboBox(m_pBodyWidget);
    auto* formatRow = new QHBoxLayout();
    formatRow->addWidget(m_pLabelTargetFormat);
    formatRow->addWidget(m_pComboOutFormat);
    formatRow->addStretch();

    // The labels' left margins part the columns. A long value ("Video Bitrate:Unknown") is
    // shortened with its whole text as tool tip instead of pushing the grid past the panel.
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(0);
    for (int i = 0; i < 7; ++i) {
        m_pParaLabels[i] = new ElidedLabel(Qt::ElideRight, m_pBodyWidget);
        // All labels of one grid row share an object name, so one style rule per row can set their
        // look.
        m_pParaLabels[i]->setObjectName(QString::fromLatin1(i < 4 ? "ParaRow0" : "ParaRow1"));
        // Division and remainder by 4 place the seven labels as four above three: label 3 lands in
        // row 0, column 3, and label 5 in row 1, column 1.
        grid->addWidget(m_pParaLabels[i], i / 4, i % 4);
    }

    m_pLabelOutDir = MakeLabel(m_pBodyWidget, "LabelOutDir");
    m_pLabelOutDir->setAlignment(Qt::AlignCenter);
    m_pEditOutDir = new QLineEdit(m_pBodyWidget);
    // Read-only stops typing but not setText, so the folder can still be shown and copied while it
    // changes only through code.
    m_pEditOutDir->setReadOnly(true);
    m_pBtnOutDir = new QPushButton(m_pBodyWidget);
    m_pBtnOutDir->setObjectName(QStringLiteral("BtnOutDir"));
    auto* dirRow = new QHBoxLayout();
    dirRow->setSpacing(0);
    dirRow->addWidget(m_pLabelOutDir);
    dirRow->addWidget(m_pEditOutDir);
    dirRow->addWidget(m_pBtnOutDir);
    dirRow->addStretch();
    auto* lineBottom = MakeLabel(m_pBodyWidget, "LabelLineBottom");
    lineBottom->setFixedHeight(1);

    m_pLeftLayout->addWidget(lineTop);
    m_pLeftLayout->addLayout(titleRow);
    m_pLeftLayout->addLayout(formatRow);
    m_pLeftLayout->addLayout(grid);
    m_pLeftLayout->addLayout(dirRow);
    m_pLeftLayout->addWidget(lineBottom);
    // The same reset follows when a list becomes empty, so a new window and an emptied list show
    // the same panel.
    ResetOutputPanel();
}

void QuintarDlg::SetupBottomRow()
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(12, 5, 9, 5);
    row->setSpacing(9);
    m_pCheckConvertTime = new QCheckBox(m_pBodyWidget);
    m_pCheckConvertTime->setObjectName(QStringLiteral("CheckConvertTime"));
    // The automatic stop applies to a running stream conversion only. OnBtnStartStreamClicked
    // enables the box after a successful start, and StopStreamConvert disables it again.
    m_pCheckConvertTime->setEnabled(false);
    m_pLabelConvertTime = MakeLabel(m_pBodyWidget, "LabelConvertTime");
    m_pSpinConvertTime = new QTimeEdit(m_pBodyWidget);
    m_pSpinConvertTime->setObjectName(QStringLiteral("SpinConvertTime"));
    // QTimeEdit holds a time of day, used here as a duration, so by default the longest value is
    // 23:59:59.
    m_pSpinConvertTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // Both start buttons carry the name "BtnStart", so a style rule for that name reaches the two
    // of them. A lookup by name cannot tell them apart; use the members.
    m_pBtnStartStream = new QPushButton(m_pBodyWidget);
    m_pBtnStartStream->setObjectName(QStringLiteral("BtnStart"));
    m_pBtnStart = new QPushButton(m_pBodyWidget);
    m_pBtnStart->setObjectName(QStringLiteral("BtnStart"));
    m_pBtnStop = new QPushButton(m_pBodyWidget);
    m_pBtnStop->setObjectName(QStringLiteral("BtnStop"));
    row->addWidget(m_pCheckConvertTime);
    row->addWidget(m_pLabelConvertTime);
    row->addWidget(m_pSpinConvertTime);
    row->addStretch();
    row->addWidget(m_pBtnStartStream);
    row->addWidget(m_pBtnStart);
    row->addWidget(m_pBtnStop);
    m_pLeftLayout->addLayout(row);
}

// Fills the right column: the source and target buttons, seven lines of media data, and the
// preview with its slider. m_pDisplayPage serves as the mark that the panel exists.
bool QuintarDlg::SetupInfoPanel()
{
    if (m_pDisplayPage != nullptr) {
        return true;
    }
    auto* viewRow = new QHBoxLayout();
    viewRow->setContentsMargins(44, 15, 44, 15);
    viewRow->setSpacing(0);
    m_pBtnResourceView = new QPushButton(m_pBodyWidget);
    m_pBtnResourceView->setObjectName(QStringLiteral("ResourceView"));
    m_pLabelMiddleArrow = MakeLabel(m_pBodyWidget, "MiddleArrow");
    m_pBtnTargetView = new QPushButton(m_pBodyWidget);
    m_pBtnTargetView->setObjectName(QStringLiteral("TargetView"));
    viewRow->addWidget(m_pBtnResourceView);
    viewRow->addWidget(m_pLabelMiddleArrow);
    viewRow->addWidget(m_pBtnTargetView);
    m_pLabelPointArrow = MakeLabel(m_pBodyWidget, "PointArrow");

    auto* info = new QVBoxLayout();
    info->setContentsMargins(20, 14, 19, 0);
    m_pLabelFilePath = MakeLabel(m_pBodyWidget, "LabelFilePath");
    m_pLabelFilePath->setAlignment(Qt::AlignCenter);
    info->addWidget(m_pLabelFilePath);
    info->addSpacing(20);
    for (int i = 0; i < 7; ++i) {
        auto* row = new QHBoxLayout();
        m_pInfoCaptions[i] = MakeLabel(m_pBodyWidget, nullptr);
        // Caption and value have the same fixed width between two equal stretches, so the gap
        // between them falls at the same place in every line, whatever the text length in a
        // language.
        m_pInfoCaptions[i]->setFixedWidth(100);
        m_pInfoValues[i] = MakeLabel(m_pBodyWidget, nullptr);
        m_pInfoValues[i]->setFixedWidth(100);
        row->addStretch();
        row->addWidget(m_pInfoCaptions[i]);
        row->addWidget(m_pInfoValues[i]);
        row->addStretch();
        // The gap goes before each line except the first, which makes six gaps of 14 pixels for
        // seven lines and none left over at the end.
        if (i > 0) {
            info->addSpacing(14);
        }
        info->addLayout(row);
    }

    m_pLabelDivideRight = MakeLabel(m_pBodyWidget, "LabelDivideRight");
    auto* preview = new QVBoxLayout();
    preview->setContentsMargins(4, 4, 4, 4);
    m_pDisplayPage = new PreviewSurface(m_pBodyWidget);
    m_pDisplayPage->setObjectName(QStringLiteral("DisplayPage"));
    m_pSliderPlayProgress = new QSlider(Qt::Horizontal, m_pBodyWidget);
    m_pSliderPlayProgress->setObjectName(QStringLiteral("SliderPlayProgress"));
    // With minimum and maximum both 0 the slider cannot be moved, so there is nothing to seek
    // until a preview sets a real range.
    m_pSliderPlayProgress->setRange(0, 0);
    preview->addWidget(m_pDisplayPage);
    preview->addWidget(m_pSliderPlayProgress);

    // As with the tool row, only the empty layout is set up here; the play and stop buttons and
    // the time label are not yet in it.
    m_pPreviewButtonLayout = new QHBoxLayout();
    m_pPreviewButtonLayout->setContentsMargins(4, 10, 4, 9);
    m_pBtnPlay = MakeSkinButton(m_pBodyWidget, 23, "BtnPlay");
    m_pBtnStopPlay = MakeSkinButton(m_pBodyWidget, 23, "BtnStopPlay");
    m_pLabelPlayTime = MakeLabel(m_pBodyWidget, nullptr);
    m_pLabelPlayTime->setFixedHeight(27);

    m_pRightLayout->addLayout(viewRow);
    m_pRightLayout->addWidget(m_pLabelPointArrow);
    m_pRightLayout->addLayout(info);
    m_pRightLayout->addStretch();
    m_pRightLayout->addWidget(m_pLabelDivideRight);
    m_pRightLayout->addLayout(preview);
    m_pRightLayout->addLayout(m_pPreviewButtonLayout);
    return true;
}

// Menus and actions are children of the dialog, and addAction does not hand an action to its menu.
// One action can therefore appear in several menus, and ReleaseWidgets has to delete both kinds
// itself.
bool QuintarDlg::SetupMenus()
{
    if (m_pMainMenu != nullptr) {
        return true;
    }
    m_pMainMenu = quintar_style::NewMenu(this);
    m_pCleanMenu = quintar_style::NewMenu(this);
    m_pAddMenu = quintar_style::NewMenu(this);
    m_pTableMenu = quintar_style::NewMenu(this);
    m_pActSystemSet = MakeAction(this);
    m_pActUserManual = MakeAction(this);
    m_pActAbout = MakeAction(this);
    m_pActCleanAll = MakeAction(this);
    m_pActCleanFinished = MakeAction(this);
    m_pActSingleAdd = MakeAction(this);
    m_pActFolderAdd = MakeAction(this);
    m_pActAddItem = MakeAction(this);
    m_pActMenuAdd = MakeAction(this);
    m_pActMenuInputPassword = MakeAction(this);
    m_pActMenuModify = MakeAction(this);
    m_pActMenuUp = MakeAction(this);
    m_pActMenuDown = MakeAction(this);
    m_pActMenuDelete = MakeAction(this);
    m_pActMenuClean = MakeAction(this);
    m_pActMenuOpenFolder = MakeAction(this);

    m_pMainMenu->addAction(m_pActSystemSet);
    m_pMainMenu->addSeparator();
    m_pMainMenu->addAction(m_pActUserManual);
    m_pMainMenu->addSeparator();
    m_pMainMenu->addAction(m_pActAbout);
    m_pCleanMenu->addAction(m_pActCleanAll);
    m_pCleanMenu->addSeparator();
    m_pCleanMenu->addAction(m_pActCleanFinished);
    m_pAddMenu->addAction(m_pActSingleAdd);
    m_pAddMenu->addSeparator();
    m_pAddMenu->addAction(m_pActFolderAdd);
    // The file tab's add button offers the wizard's single-file and folder modes besides the
    // quick multi-file open.
    m_pAddMenu->addSeparator();
    m_pAddMenu->addAction(m_pActAddItem);
    // A push button with a menu opens it when pressed. That is why ConnectSignals connects the
    // actions of these three buttons and not their clicked signals. setMenu does not pass
    // ownership to the button.
    m_pBtnMainMenu->setMenu(m_pMainMenu);
    m_pBtnCleanFile->setMenu(m_pCleanMenu);
    m_pBtnAddFile->setMenu(m_pAddMenu);
    TranslateMenus();
    // The table's context menu has received no entries up to this point; its actions exist and
    // have their texts, so it can now be filled.
    UpdateTableMenu();
    for (QMenu* menu : {m_pAddMenu, m_pCleanMenu, m_pMainMenu, m_pTableMenu}) {
        quintar_style::RestyleMenu(menu);
    }
    return true;
}

// Needs a complete SetupUI, since it takes the widgets without testing them. The result is false
// if a single connection could not be made, and Init then releases the window.
bool QuintarDlg::ConnectSignals()
{
    bool ok = true;
    // The argument is evaluated before the lambda runs, so a failed connection does not stop the
    // later ones from being made; it only makes the final result false.
    auto wire = [&ok](bool made) { ok = ok && made; };
    wire(connect(m_pBtnMini, &QPushButton::clicked, this, &QuintarDlg::OnMiniDialog));
    wire(connect(m_pBtnExit, &QPushButton::clicked, this, &QuintarDlg::OnExitDialog));
    wire(connect(m_pBtnLocalFile, &QPushButton::clicked, this,
                 &QuintarDlg::OnBtnSelLocalFileClicked));
    wire(connect(m_pBtnRealStream, &QPushButton::clicked, this,
                 &QuintarDlg::OnBtnSelRealStreamClicked));
    wire(connect(m_pBtnAddStream, &QPushButton::clicked, this,
                 &QuintarDlg::OnBtnAddStreamItemClicked));
    wire(connect(m_pBtnUpItem, &QPushButton::clicked, this, &QuintarDlg::OnBtnUpItemClicked));
    wire(connect(m_pBtnDownItem, &QPushButton::clicked, this, &QuintarDlg::OnBtnDownItemClicked));
    wire(connect(m_pBtnModifyItem, &QPushButton::clicked, this,
                 &QuintarDlg::OnBtnModifyParaClicked));
    // The settings button shares its slot with the tool button above and with the context menu
    // entry, so all three edit the current task in the same way.
    wire(connect(m_pBtnParaSetting, &QPushButton::clicked, this,
                 &QuintarDlg::OnBtnModifyParaClicked));
    wire(connect(m_pBtnDeleteItem, &QPushButton::clicked, this,
                 &QuintarDlg::OnBtnDeleteItemClicked));
    wire(connect(m_pBtnCleanStream, &QPushButton::clicked, this,
                 &QuintarDlg::OnBtnCleanStreamItemClicked));
    wire(connect(m_pBtnStart, &QPushButton::clicked, this, &QuintarDlg::OnBtnStartClicked));
    wire(connect(m_pBtnStop, &QPushButton::clicked, this, &QuintarDlg::OnBtnStopClicked));
    wire(connect(m_pBtnStartStream, &QPushButton::clicked, this,
                 &QuintarDlg::OnBtnStartStreamClicked));
    // The clicked signal comes from the user's action and not from setChecked, so code can change
    // the box without running this slot.
    wire(connect(m_pCheckConvertTime, &QCheckBox::clicked, this,
                 &QuintarDlg::OnCheckConvertTimeClicked));
    wire(connect(m_pBtnResourceView, &QPushButton::clicked, this,
                 &QuintarDlg::OnBtnResourceViewClicked));
    wire(connect(m_pBtnTargetView, &QPushButton::clicked, this,
                 &QuintarDlg::OnBtnTargetViewClicked));
    // valueChanged is emitted for setValue in code as well as for dragging, so the slot also hears
    // updates that come from playback.
    wire(connect(m_pSliderPlayProgress, &QSlider::valueChanged, this,
                 &QuintarDlg::OnSliderChangeValue));
    wire(connect(m_pBtnPlay, &QPushButton::clicked, this, &QuintarDlg::OnBtnPlayClicked));
    wire(connect(m_pBtnStopPlay, &QPushButton::clicked, this, &QuintarDlg::OnBtnStopPlayClicked));
    // The index signal is not limited to the user's choice: filling an empty combo box moves the
    // index from -1 to 0 and calls the slot too.
    wire(connect(m_pComboOutFormat, &QComboBox::currentIndexChanged, this,
                 &QuintarDlg::OnCombOutFormatIndexChanged));
    wire(connect(m_pBtnOutDir, &QPushButton::clicked, this, &QuintarDlg::OnBtnOutDirClicked));

    wire(connect(m_pActSystemSet, &QAction::triggered, this,
                 &QuintarDlg::OnActionOpenSystemSetClicked));
    wire(connect(m_pActUserManual, &QAction::triggered, this,
                 &QuintarDlg::OnActionOpenManualClicked));
    wire(connect(m_pActAbout, &QAction::triggered, this, &QuintarDlg::OnActionOpenAboutClicked));
    wire(connect(m_pActCleanAll, &QAction::triggered, this, &QuintarDlg::OnActionCleanAllClicked));
    wire(connect(m_pActCleanFinished, &QAction::triggered, this,
                 &QuintarDlg::OnActionCleanFinishClicked));
    wire(connect(m_pActSingleAdd, &QAction::triggered, this,
                 &QuintarDlg::OnActionAddSingleFileClicked));
    wire(
        connect(m_pActFolderAdd, &QAction::triggered, this, &QuintarDlg::OnActionAddFolderClicked));
    wire(connect(m_pActAddItem, &QAction::triggered, this, &QuintarDlg::OnAddFileItem));
    // This action and m_pActMenuClean work on the stream table whatever tab is open, and the up
    // and down actions on the file table. Modify and delete choose the table by m_nCurTab.
    wire(connect(m_pActMenuAdd, &QAction::triggered, this, &QuintarDlg::OnBtnAddStreamItemClicked));
    wire(connect(m_pActMenuInputPassword, &QAction::triggered, this,
                 &QuintarDlg::OnTableFileItemsInputPassword));
    wire(connect(m_pActMenuModify, &QAction::triggered, this, &QuintarDlg::OnBtnModifyParaClicked));
    wire(connect(m_pActMenuUp, &QAction::triggered, this, &QuintarDlg::OnBtnUpItemClicked));
    wire(connect(m_pActMenuDown, &QAction::triggered, this, &QuintarDlg::OnBtnDownItemClicked));
    wire(connect(m_pActMenuDelete, &QAction::triggered, this, &QuintarDlg::OnBtnDeleteItemClicked));
    wire(connect(m_pActMenuClean, &QAction::triggered, this,
                 &QuintarDlg::OnBtnCleanStreamItemClicked));
    wire(connect(m_pActMenuOpenFolder, &QAction::triggered, this,
                 &QuintarDlg::OnActionOpenTargetFolder));

    // The current cell also changes by keyboard and by setCurrentCell, so the slot runs during
    // OnBtnDeleteItemClicked, which selects each row before removing it.
    wire(connect(m_pFileTable, &QTableWidget::currentCellChanged, this,
                 &QuintarDlg::OnTableFileItemClicked));
    wire(connect(m_pFileTable, &QTableWidget::cellDoubleClicked, this,
                 &QuintarDlg::OnTableFileItemDoubleClicked));
    wire(connect(m_pFileTable, &FileCvtTableWidget::SigFileCvtFinished, this,
                 &QuintarDlg::OnFileCvtTableFinished));
    wire(connect(m_pFileTable, &FileCvtTableWidget::SigDeleteConvertingFile, this,
                 &QuintarDlg::OnDeleteConvertingFile));
    wire(connect(m_pFileTable, &FileCvtTableWidget::SigShowFileTableRightMenu, this,
                 &QuintarDlg::OnShowFileTableRightMenu));
    wire(connect(m_pStreamTable, &QTableWidget::currentCellChanged, this,
                 &QuintarDlg::OnTableStreamItemClicked));
    wire(connect(m_pStreamTable, &StreamCvtTableWidget::SigStreamCvtError, this,
                 &QuintarDlg::OnStreamCvtTableFinished));
    wire(
        connect(m_pFileTable, &FileCvtTableWidget::SigTaskFailed, this, &QuintarDlg::OnTaskFailed));
    wire(connect(m_pStreamTable, &StreamCvtTableWidget::SigTaskFailed, this,
                 &QuintarDlg::OnTaskFailed));
    wire(connect(m_pStreamTable, &StreamCvtTableWidget::SigShowStreamTableRightMenu, this,
                 &QuintarDlg::OnShowStreamTableRightMenu));
    // Rows arrive from the paced loader and go with the tables' own commands: the command
    // states follow every change of the row count.
    for (QTableWidget* table :
         {static_cast<QTableWidget*>(m_pFileTable), static_cast<QTableWidget*>(m_pStreamTable)}) {
        // The casts above give both pointers one type, which the braced list needs. The model's
        // signals carry row arguments that the slot does not take, and Qt drops them.
        wire(connect(table->model(), &QAbstractItemModel::rowsInserted, this,
                     &QuintarDlg::UpdateCommandStates));
        wire(connect(table->model(), &QAbstractItemModel::rowsRemoved, this,
                     &QuintarDlg::UpdateCommandStates));
    }
    return ok;
}

// Does more than translate: it also sets the play time back to zero and clears the media data. It
// suits the first build; for a change of language RefreshLanguage alone keeps what is on display.
void QuintarDlg::ReTranslateUI()
{
    RefreshLanguage();
    m_pCpuBar->setFormat(QStringLiteral("CPU:%p%"));
    m_pCpuBar->setAlignment(Qt::AlignCenter);
    m_pLabelPlayTime->setText(QStringLiteral("00:00:00/00:00:00"));
    m_pLabelPlayTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* caption : m_pInfoCaptions) {
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    ClearMediaInfo();
}

// Sets only texts and tool tips, so it can be repeated while tasks run. Where a button's caption
// depends on a state, the state is read again instead of falling back to the initial caption.
void QuintarDlg::RefreshLanguage()
{
    const QString title = GetLanguageText(QStringLiteral("FMT_Quintar"));
    setWindowTitle(title);
    m_pLabelTitle->setText(title);
    m_pBtnMainMenu->setToolTip(GetLanguageText(QStringLiteral("FMT_MainMenu")));
    m_pBtnMini->setToolTip(GetLanguageText(QStringLiteral("FMT_Mini")));
    m_pBtnExit->setToolTip(GetLanguageText(QStringLiteral("FMT_Exit")));
    m_pBtnLocalFile->setText(GetLanguageText(QStringLiteral("FMT_LocalFile")));
    m_pBtnRealStream->setText(GetLanguageText(QStringLiteral("FMT_RealStream")));
    const QString addTip = GetLanguageText(QStringLiteral("FMT_AddItem"));
    m_pBtnAddFile->setToolTip(addTip);
    m_pBtnAddStream->setToolTip(addTip);
    m_pBtnUpItem->setToolTip(GetLanguageText(QStringLiteral("FMT_UpItem")));
    m_pBtnDownItem->setToolTip(GetLanguageText(QStringLiteral("FMT_DownItem")));
    m_pBtnModifyItem->setToolTip(GetLanguageText(QStringLiteral("FMT_ModifyItem")));
    m_pBtnDeleteItem->setToolTip(GetLanguageText(QStringLiteral("FMT_DeleteItem")));
    m_pBtnCleanFile->setToolTip(GetLanguageText(QStringLiteral("FMT_Clean")));
    m_pBtnCleanStream->setToolTip(GetLanguageText(QStringLiteral("FMT_Clean")));
    m_pLabelConvertTime->setText(GetLanguageText(QStringLiteral("FMT_AutoStop")));
    // Only a running queue offers Pause. An idle and a paused queue both read Start, matching the
    // captions that OnBtnStartClicked sets; the two places have to agree.
    m_pBtnStart->setText(GetLanguageText(m_nFileQueueState == QUEUE_RUNNING
                                             ? QStringLiteral("FMT_Pause")
                                             : QStringLiteral("FMT_Start")));
    m_pBtnStop->setText(GetLanguageText(QStringLiteral("FMT_Stop")));
    // A stream conversion has no pause, so its button alternates between Start and Stop. State 1
    // means converting.
    m_pBtnStartStream->setText(GetLanguageText(m_nStreamState == 1 ? QStringLiteral("FMT_Stop")
                                                                   : QStringLiteral("FMT_Start")));
    m_pBtnPlay->setToolTip(GetLanguageText(m_bPreviewPlaying ? QStringLiteral("FMT_Pause")
                                                             : QStringLiteral("FMT_Play")));
    m_pBtnStopPlay->setToolTip(GetLanguageText(QStringLiteral("FMT_Stop")));
    for (int i = 0; i < 7; ++i) {
        m_pInfoCaptions[i]->setText(GetLanguageText(QString::fromLatin1(kInfoCaptionKeys[i])));
    }
    TranslateMenus();
}

// Called once from SetupMenus and again on each language refresh. All actions and both titled
// menus must exist by then, as no pointer is tested.
void QuintarDlg::TranslateMenus()
{
    auto text = [](const char* key) { return GetLanguageText(QString::fromLatin1(key)); };
    m_pActSystemSet->setText(text("FMT_SystemSet"));
    m_pActUserManual->setText(text("FMT_UserManual"));
    m_pActAbout->setText(text("FMT_About"));
    m_pActCleanAll->setText(text("FMT_CleanAll"));
    m_pActCleanFinished->setText(text("FMT_CleanFinished"));
    m_pActSingleAdd->setText(text("FMT_SingleAdd"));
    m_pActFolderAdd->setText(text("FMT_FolderAdd"));
    m_pAddMenu->setTitle(text("FMT_AddItem"));
    m_pCleanMenu->setTitle(text("FMT_Clean"));
    m_pActAddItem->setText(text("FMT_AddItem"));
    m_pActMenuAdd->setText(text("FMT_AddItem"));
    const QString keyText = text("FMT_InputPassword");
    // If the lookup yields an empty text, this entry takes a built-in Chinese caption so that it
    // does not appear blank. The other entries have no such substitute.
    m_pActMenuInputPassword->setText(keyText.isEmpty() ? QStringLiteral("输入秘钥") : keyText);
    m_pActMenuModify->setText(text("FMT_ModifyItem"));
    m_pActMenuUp->setText(text("FMT_UpItem"));
    m_pActMenuDown->setText(text("FMT_DownItem"));
    m_pActMenuDelete->setText(text("FMT_DeleteItem"));
    m_pActMenuClean->setText(text("FMT_Clean"));
    m_pActMenuOpenFolder->setText(text("FMT_OpenOutputFolder"));
}

void QuintarDlg::SetWidgetSizes()
{
    setFixedSize(kWindowWidth, kWindowHeight);
    m_pCpuBar->setFixedSize(70, 16);
    m_pLabelTitleDivide->setFixedSize(1, 20);
    m_pBtnParaSetting->setMinimumWidth(100);
    m_pBtnParaSetting->setFixedHeight(24);
    m_pComboOutFormat->setFixedSize(100, 24);
    m_pEditOutDir->setFixedSize(200, 24);
    m_pBtnOutDir->setFixedSize(100, 24);
    m_pCheckConvertTime->setFixedSize(14, 14);
    m_pSpinConvertTime->setFixedSize(70, 23);
    // The three buttons get equal sizes, so showing one in place of another does not move the rest
    // of the row.
    for (QPushButton* button : {m_pBtnStartStream, m_pBtnStart, m_pBtnStop}) {
        button->setFixedSize(79, 24);
    }
    m_pBtnResourceView->setFixedSize(41, 41);
    m_pBtnTargetView->setFixedSize(41, 41);
    m_pLabelMiddleArrow->setFixedSize(60, 6);
    m_pLabelPointArrow->setFixedSize(238, 9);
    m_pLabelDivideRight->setFixedSize(238, 1);
    // With the 4 pixel margins on either side the page needs 230 + 8 = 238 pixels, the width of
    // the arrow and the divider above it. Change these numbers together.
    m_pDisplayPage->setFixedSize(230, 166);
    m_pSliderPlayProgress->setFixedSize(230, 9);
}

// Used by the destructor and after a failed setup, so parts may be missing: the preview and timers
// are tested, and deleting a null pointer does nothing. Whatever draws or ticks is ended before
// the widgets go.
void QuintarDlg::ReleaseWidgets()
{
    // Both previews draw into the display page: they end before it goes.
    if (m_pPreviewProcess) {
        m_pPreviewProcess->StopAndClose();
    }
    // The session stops drawing into the page at once; one still connecting ends on its own.
    m_pDeviceSession.reset();
    // The list holds the addresses of the members, so each id is cleared in place and cannot be
    // killed a second time.
    for (int* timerId : {&m_nCpuTimerId, &m_nPreviewTimerId, &m_nCountdownTimerId}) {
        if (*timerId > 0) {
            killTimer(*timerId);
        }
        *timerId = 0;
    }
    // The tables stop their conversions in their destructors; the wizard's import thread is
    // waited for by its worker.
    delete m_pAddTaskDlg;
    m_pAddTaskDlg = nullptr;
    delete m_pTableMenu;
    m_pTableMenu = nullptr;
    // Deleting a layout does not delete the widgets it arranged. The container is a child of the
    // dialog and needs its own delete below.
    delete m_pMainLayout;
    m_pMainLayout = nullptr;
    // This one delete takes the whole visible tree with it, including title bar, panels, tables
    // and preview page, because Qt parents delete their children.
    delete m_pDialogContainer;
    m_pDialogContainer = nullptr;
    // The menus belong to the dialog and not to the container, so the delete above did not reach
    // them. Pointers to the members let the loop clear each one as well.
    for (QMenu** menu : {&m_pMainMenu, &m_pCleanMenu, &m_pAddMenu}) {
        delete *menu;
        *menu = nullptr;
    }
    for (QAction** action :
         {&m_pActSystemSet, &m_pActUserManual, &m_pActAbout, &m_pActCleanAll, &m_pActCleanFinished,
          &m_pActSingleAdd, &m_pActFolderAdd, &m_pActAddItem, &m_pActMenuAdd,
          &m_pActMenuInputPassword, &m_pActMenuModify, &m_pActMenuUp, &m_pActMenuDown,
          &m_pActMenuDelete, &m_pActMenuClean, &m_pActMenuOpenFolder}) {
        delete *action;
        *action = nullptr;
    }
    // These objects are already gone with the container. Clearing the pointers matters because the
    // setup stages read them to decide whether to build, and the commands test the table pointers
    // before use.
    m_pTitleBar = nullptr;
    m_pBodyWidget = nullptr;
    m_pDialogSubContainer = nullptr;
    m_pFileTable = nullptr;
    m_pStreamTable = nullptr;
    m_pTableStack = nullptr;
    m_pDisplayPage = nullptr;
}
