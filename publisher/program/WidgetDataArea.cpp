/*
 * Shows the tasks as table rows and turns user actions into requests that carry a task id. A row's
 * id is held by its play button, and updates find their row by comparing that id, since row
 * numbers shift when rows go. Data runs in a loop: a click or menu entry emits a start, stop or
 * restart signal, the owner acts on it, and the outcome comes back through OnUpdateTable, which
 * changes the state cell or removes the row. Init must succeed before rows are added.
 */
#include "WidgetDataArea.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include "CreateIfMissing.h"
#include "CustomMessageBox.h"
#include "ElidedLabel.h"
#include "PublisherText.h"
#include "QPlayButton.h"
#include "QTableWidgetEx.h"
#include "SkinRole.h"
#include "TaskUrl.h"

namespace {

constexpr int kTableRole = 29;

// One table column: the key and English text of its heading, and its starting width in pixels.
struct ColumnLayout {
    const char* key;
    const char* english;
    int width;
};

// Indexed by Column, so the entries must stand in the order of that enum. The 300 of the URL
// column holds only until SetupTable resets it to the least width.
constexpr ColumnLayout kColumns[WidgetDataArea::COL_COUNT] = {
    {"IDS_RVH_OPERATE", "Operate", 70},           {"IDS_RVH_STREAM_NAME", "Stream Name", 152},
    {"IDS_RVH_PUBLIC_STATE", "Public State", 77}, {"IDS_RVH_PUBLIC_PROTOCOL", "Protocol", 93},
    {"IDS_RVH_PUBLIC_TIME", "Public Time", 131},  {"IDS_RVH_TASKURL", "Task Url", 300},
};

// The label has no parent; setCellWidget hands it to the table, which then owns it.
QLabel* CenteredLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

// The default covers PUBLISH_FAIL as well as any value without a case, so an unknown state reads
// as failed.
QString StateText(int state)
{
    switch (state) {
        case mediaprobe::PUBLISH_SUCCESS:
            return PublisherText("IDS_RVH_SUCCESS", "Successed");
        case mediaprobe::PUBLISH_PAUSE:
            return PublisherText("IDS_RVH_PAUSE", "Pause");
        case mediaprobe::PUBLISH_STARTING:
            return PublisherText("IDS_RVH_STARTING", "Starting");
        default:
            return PublisherText("IDS_RVH_FAIL", "Failed");
    }
}

}  // namespace

WidgetDataArea::WidgetDataArea(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

WidgetDataArea::~WidgetDataArea()
{
    Release();
}

bool WidgetDataArea::Init()
{
    // The layout takes in the widgets of the first step and the connections need them too, so the
    // order is fixed. A failure undoes all of it.
    if (!SetupUI() || !SetupLayout() || !ConnectSignals()) {
        Release();
        return false;
    }
    return ObserveSkin(this);
}

bool WidgetDataArea::SetupUI()
{
    // The widgets are created without a parent and belong to this area only once SetupLayout
    // installs the main layout; if a step fails before that, Release has to delete them.
    if (m_pTableWidget == nullptr)
        m_pTableWidget = new (std::nothrow) QTableWidgetEx();
    // The table's own Init runs before SetupTable sets its columns and headings.
    if (m_pTableWidget == nullptr || !m_pTableWidget->Init() || !SetupTable())
        return false;
    if (m_pLabSelTaskUrl == nullptr)
        m_pLabSelTaskUrl = new (std::nothrow) QLabel();
    if (m_pLiEdSelTaskUrl == nullptr)
        m_pLiEdSelTaskUrl = new (std::nothrow) QLineEdit();
    if (m_pBtnSelTaskUrl == nullptr)
        m_pBtnSelTaskUrl = new (std::nothrow) QPushButton();
    if (m_pLabSelTaskUrl == nullptr || m_pLiEdSelTaskUrl == nullptr || m_pBtnSelTaskUrl == nullptr)
        return false;
    m_pLabSelTaskUrl->setText(PublisherText("IDS_RVH_TARURL", "TargetUrl"));
    m_pLiEdSelTaskUrl->setObjectName("m_pLiEdSelTaskUrl");
    m_pLiEdSelTaskUrl->setFixedHeight(25);
    m_pLiEdSelTaskUrl->setContextMenuPolicy(Qt::NoContextMenu);
    m_pLiEdSelTaskUrl->setReadOnly(true);
    m_pBtnSelTaskUrl->setObjectName("m_pBtnSelTaskUrl");
    m_pBtnSelTaskUrl->setText(PublisherText("IDS_RVH_TARCOPY", "UrlCopy"));
    m_pBtnSelTaskUrl->setFixedSize(60, 24);
    // There is no URL to copy yet. A click on a row enables the button, and the removal of a row
    // disables it again.
    m_pBtnSelTaskUrl->setEnabled(false);
    return true;
}

bool WidgetDataArea::SetupTable()
{
    QTableWidgetEx* table = m_pTableWidget;
    table->setColumnCount(COL_COUNT);
    table->horizontalHeader()->setFixedHeight(32);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells are display only; their content changes through the code here, not by typing.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(true);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int column = 0; column < COL_COUNT; ++column) {
        auto* item = new (std::nothrow)
            QTableWidgetItem(PublisherText(kColumns[column].key, kColumns[column].english));
        if (item == nullptr)
            return false;
        if (column != COL_OPERATE)
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // The table takes ownership of the heading item.
        table->setHorizontalHeaderItem(column, item);
        table->setColumnWidth(column, kColumns[column].width);
    }
    // The columns fit the window: the URL column takes the room the others leave. A stretched
    // last section never shrinks below the width it was given, so it starts from its least.
    table->setColumnWidth(COL_URL, table->horizontalHeader()->minimumSectionSize());
    return true;
}

bool WidgetDataArea::SetupLayout()
{
    if (m_pHLayoutUrl == nullptr)
        m_pHLayoutUrl = new (std::nothrow) QHBoxLayout();
    if (m_pHLayoutTable == nullptr)
        m_pHLayoutTable = new (std::nothrow) QHBoxLayout();
    if (m_pVLayoutMain == nullptr)
        m_pVLayoutMain = new (std::nothrow) QVBoxLayout();
    if (m_pHLayoutUrl == nullptr || m_pHLayoutTable == nullptr || m_pVLayoutMain == nullptr)
        return false;
    m_pHLayoutUrl->addSpacing(11);
    m_pHLayoutUrl->addWidget(m_pLabSelTaskUrl);
    m_pHLayoutUrl->addWidget(m_pLiEdSelTaskUrl);
    m_pHLayoutUrl->addWidget(m_pBtnSelTaskUrl);
    m_pHLayoutUrl->addStretch();
    m_pHLayoutTable->addSpacing(11);
    m_pHLayoutTable->addWidget(m_pTableWidget);
    m_pHLayoutTable->addSpacing(11);
    // From here the main layout owns the two row layouts, which matters for the order of deletion
    // in Release.
    m_pVLayoutMain->addLayout(m_pHLayoutTable);
    m_pVLayoutMain->addLayout(m_pHLayoutUrl);
    m_pVLayoutMain->setContentsMargins(0, 0, 0, 1);
    // Installing the layout makes this area the parent of every widget placed in the nested
    // layouts.
    setLayout(m_pVLayoutMain);
    return true;
}

bool WidgetDataArea::ConnectSignals()
{
    // The copy button reacts to pressed, so the URL is copied as the mouse goes down, not on
    // release. OnTableItemChanged is driven by cell clicks, despite its name; a change of cell
    // content does not call it.
    return connect(m_pTableWidget, &QTableWidgetEx::SigDelItem, this, &WidgetDataArea::OnDelItem) &&
           connect(m_pTableWidget, &QTableWidgetEx::SigClear, this, &WidgetDataArea::OnClear) &&
           connect(m_pTableWidget, &QTableWidgetEx::SigCopy, this,
                   &WidgetDataArea::OnCopyMenuRow) &&
           connect(m_pBtnSelTaskUrl, &QPushButton::pressed, this,
                   &WidgetDataArea::OnCopyClicpBroad) &&
           connect(m_pTableWidget, &QTableWidget::cellClicked, this,
                   &WidgetDataArea::OnTableItemChanged);
}

void WidgetDataArea::Release()
{
    if (m_pTableWidget != nullptr)
        m_pTableWidget->clear();
    // The row layouts are listed ahead of the main layout, which owns them: deleting an owner
    // first would delete them too and leave their pointers stale.
    DeleteAndNull(m_pTableWidget, m_pHLayoutTable, m_pLabSelTaskUrl, m_pLiEdSelTaskUrl,
                  m_pBtnSelTaskUrl, m_pHLayoutUrl, m_pVLayoutMain);
    ForgetSkin(this);
}

QString WidgetDataArea::CellText(int row, int column) const
{
    // The cast gives null for a cell without a widget and for one that holds no label, such as the
    // play button's column, so both read as empty text.
    const auto* label =
        m_pTableWidget ? qobject_cast<QLabel*>(m_pTableWidget->cellWidget(row, column)) : nullptr;
    return label != nullptr ? label->text() : QString();
}

// Null also for a row outside the table, because cellWidget finds nothing there. Callers must
// check the result.
QPlayButton* WidgetDataArea::PlayButton(int row) const
{
    return m_pTableWidget ? qobject_cast<QPlayButton*>(m_pTableWidget->cellWidget(row, COL_OPERATE))
                          : nullptr;
}

// Appends one row for a new task. The row starts out as "Starting" whatever the task is doing;
// later reports reach it through OnUpdateTable.
void WidgetDataArea::OnAddItem(int sourceKind, int taskId, QString taskName, int publishType,
                               QString urlName)
{
    if (m_pTableWidget == nullptr)
        return;
    // The old row count is the index of the new last row: with three rows, 0 to 2, the new one is
    // row 3.
    const int row = m_pTableWidget->rowCount();
    m_pTableWidget->InsertRow(row);
    // This button is the only place where the row keeps its task id; updates, deletion and
    // clearing all read it from here.
    auto* toggle = new QPlayButton(taskId);
    connect(toggle, &QPlayButton::SigStateChange, this, &WidgetDataArea::OnStateChange);
    toggle->Init();
    m_pTableWidget->setCellWidget(row, COL_OPERATE, toggle);
    m_pTableWidget->setCellWidget(row, COL_NAME, CenteredLabel(taskName));
    toggle->SetState(mediaprobe::PUBLISH_STARTING);
    m_pTableWidget->setCellWidget(row, COL_STATE,
                                  CenteredLabel(StateText(mediaprobe::PUBLISH_STARTING)));
    const QString protocol = ProtocolName(publishType);
    // An unknown publish type leaves the cell without a widget, and CellText then returns an empty
    // string for it.
    if (!protocol.isEmpty())
        m_pTableWidget->setCellWidget(row, COL_PROTOCOL, CenteredLabel(protocol));
    // The moment the row is added, not the moment the stream starts; a restart does not change it.
    m_pTableWidget->setCellWidget(
        row, COL_TIME, CenteredLabel(QDateTime::currentDateTime().toString("yyyy.MM.dd hh:mm:ss")));
    // The URL column takes what the others leave; a long URL keeps its scheme and its stream
    // name in sight, and its tool tip holds it whole.
    const QString url = TaskUrl(publishType, sourceKind, urlName);
    auto* urlLabel = new ElidedLabel(Qt::ElideMiddle);
    urlLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    urlLabel->setText(url);
    urlLabel->setToolTip(url);
    m_pTableWidget->setCellWidget(row, COL_URL, urlLabel);
}

// Keeps the button and the state label in step. The caller must pass a row of an existing table
// and its non-null button.
void WidgetDataArea::SetStateCell(int row, QPlayButton* toggle, int state)
{
    toggle->SetState(state);
    if (auto* label = qobject_cast<QLabel*>(m_pTableWidget->cellWidget(row, COL_STATE)))
        label->setText(StateText(state));
}

// Applies a task's report to the row with its id. This is where rows are removed, and only for a
// pause report that carries the remove flag; a plain pause keeps the row, so the task can be
// started again.
void WidgetDataArea::OnUpdateTable(STTASKINFO info)
{
    if (m_pTableWidget == nullptr)
        return;
    for (int row = 0; row < m_pTableWidget->rowCount(); ++row) {
        QPlayButton* toggle = PlayButton(row);
        // A row that lacks its button or state label ends the whole update, and the count signal
        // below is then not sent.
        if (toggle == nullptr ||
            qobject_cast<QLabel*>(m_pTableWidget->cellWidget(row, COL_STATE)) == nullptr)
            return;
        if (toggle->GetTaskId() != info.taskId)
            continue;
        // Other state values leave the row as it is; without this test StateText would show them
        // as failed.
        if (info.state != mediaprobe::PUBLISH_SUCCESS && info.state != mediaprobe::PUBLISH_FAIL &&
            info.state != mediaprobe::PUBLISH_PAUSE && info.state != mediaprobe::PUBLISH_STARTING)
            continue;
        SetStateCell(row, toggle, info.state);
        // The state cell is set before this test, so a row about to go is briefly marked as paused
        // first.
        if (info.state == mediaprobe::PUBLISH_PAUSE && info.remove) {
            m_pTableWidget->RemoveRow(row);
            // Nothing is left to copy until another row is clicked.
            m_pLiEdSelTaskUrl->clear();
            m_pBtnSelTaskUrl->setEnabled(false);
            // The rows below moved up by one. After row 2 is removed, the former row 3 is row 2;
            // stepping back to 1 lets the loop's increment land on it instead of skipping it.
            --row;
        }
    }
    // Sent after each completed pass, also when no row was added or removed, so a receiver must
    // accept the same value repeatedly.
    emit SigTaskCountZero(m_pTableWidget->rowCount() == 0);
}

// Only asks for the removal. The row stays until OnUpdateTable gets the task's pause report with
// the remove flag.
void WidgetDataArea::OnDelItem()
{
    if (m_pTableWidget == nullptr)
        return;
    const int row = m_pTableWidget->GetCurRow();
    if (row < 0)
        return;
    if (const QPlayButton* toggle = PlayButton(row))
        emit SigStopTask(toggle->GetTaskId(), true);
}

void WidgetDataArea::OnClear()
{
    if (m_pTableWidget == nullptr || m_pTableWidget->rowCount() == 0)
        return;
    const int answer = CustomMessageBox::MsgBox(
        this, PublisherText("IDS_Global_Information", "Information"),
        PublisherText("IDS_MainWnd_ConfirmClearPlaylist",
                      "List of files will be cleared, please confirm whether this operation?"),
        CustomMessageBox::MSGBOX_CONFIRM);
    // Only the answer 1 goes on; any other leaves the tasks running and the rows in place.
    if (answer != 1)
        return;
    StopRowsFromLast();
}

void WidgetDataArea::StopAllTasks()
{
    if (m_pTableWidget != nullptr)
        StopRowsFromLast();
}

void WidgetDataArea::StopRowsFromLast()
{
    // The ids first: a removal request may remove a row (a task that never started) at once.
    QList<int> ids;
    for (int row = m_pTableWidget->rowCount() - 1; row >= 0; --row) {
        const QPlayButton* toggle = PlayButton(row);
        // The ids gathered so far are still used. If row 1 of four has no button, rows 3 and 2 get
        // their request, rows 1 and 0 do not.
        if (toggle == nullptr)
            break;
        ids.append(toggle->GetTaskId());
    }
    // Rows with ids 5, 6 and 7 from the top are asked in the order 7, 6, 5. The loop reads only
    // the local list, so a slot may change the table while it runs.
    for (const int id : ids)
        emit SigStopTask(id, true);
}

// Here the state is the one the user wants, not one the task has reached: success means start,
// pause means stop but keep the row, starting means restart. Any other value is ignored. The state
// label does not change here; it waits for the task's report.
void WidgetDataArea::OnStateChange(int taskId, EPublishState requested)
{
    if (requested == mediaprobe::PUBLISH_SUCCESS)
        emit SigStartTask(taskId);
    else if (requested == mediaprobe::PUBLISH_PAUSE)
        emit SigStopTask(taskId, false);
    else if (requested == mediaprobe::PUBLISH_STARTING)
        emit SigRestartTask(taskId);
}

// Copies what the field shows, so the text stays that of the last clicked row even if the menu was
// used on another row since.
void WidgetDataArea::OnCopyClicpBroad()
{
    if (m_pLiEdSelTaskUrl != nullptr)
        QApplication::clipboard()->setText(m_pLiEdSelTaskUrl->text(), QClipboard::Clipboard);
}

void WidgetDataArea::OnCopyMenuRow()
{
    // The row the menu was opened on, whichever row was clicked before.
    const int row = m_pTableWidget != nullptr ? m_pTableWidget->GetCurRow() : -1;
    // A negative row means there is none, and the clipboard keeps its content. The URL field and
    // its button are not touched.
    if (row >= 0)
        QApplication::clipboard()->setText(CellText(row, COL_URL), QClipboard::Clipboard);
}

// The column is ignored: a click on any cell picks the URL of its row. The field holds a copy of
// the text, which stays until another row is clicked or a row is removed.
void WidgetDataArea::OnTableItemChanged(int row, int)
{
    if (m_pTableWidget == nullptr || m_pLiEdSelTaskUrl == nullptr || m_pBtnSelTaskUrl == nullptr)
        return;
    const auto* label = qobject_cast<QLabel*>(m_pTableWidget->cellWidget(row, COL_URL));
    // A row without a URL label leaves the field and the button as they were.
    if (label == nullptr)
        return;
    m_pLiEdSelTaskUrl->setText(label->text());
    m_pBtnSelTaskUrl->setEnabled(true);
}

void WidgetDataArea::UpdateSkin()
{
    ApplyRoleStyleSheet(this, kTableRole);
}
