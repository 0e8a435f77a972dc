/*
 * Builds the tool row, the two task tables and their menus, and turns clicks into signals; it
 * changes no task itself. Build has to succeed first, since it creates the tables and the
 * CurrentTask that the other methods ask which tab is shown. ShowTab lays out the tools of a tab,
 * UpdateCommandStates enables them by row count and current row, and the table menu is filled anew
 * whenever it pops up. The edit and delete buttons and several menu actions serve both tabs, so
 * their states must be worked out again after a tab change, which ShowTab does not do.
 */
#include "TaskListPanel.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "FileCvtTableWidget.h"
#include "LanguageTables.h"
#include "QuintarStyle.h"
#include "StreamCvtTableWidget.h"
#include "WidgetMakers.h"

namespace {

constexpr int kTableWidth = 632;

}  // namespace

TaskListPanel::TaskListPanel(QWidget* host) : QObject(host), m_pHost(host) {}

bool TaskListPanel::Build(QWidget* body, QVBoxLayout* column)
{
    m_pToolLayout = new QHBoxLayout();
    m_pToolLayout->setContentsMargins(8, 8, 8, 8);
    m_pBtnLocalFile = new QPushButton(body);
    m_pBtnLocalFile->setObjectName(QStringLiteral("BtnLocalFile"));
    m_pBtnLocalFile->setFixedSize(81, 26);
    m_pBtnRealStream = new QPushButton(body);
    m_pBtnRealStream->setObjectName(QStringLiteral("BtnRealStream"));
    m_pBtnRealStream->setFixedSize(81, 26);
    m_pBtnAddFile = widget_makers::SkinButton(body, 27, "BtnAddFile");
    m_pBtnAddStream = widget_makers::SkinButton(body, 27, "BtnAddStream");
    m_pBtnUpItem = widget_makers::SkinButton(body, 27, "BtnUpItem");
    m_pBtnDownItem = widget_makers::SkinButton(body, 27, "BtnDownItem");
    m_pBtnModifyItem = widget_makers::SkinButton(body, 27, "BtnModifyItem");
    m_pBtnDeleteItem = widget_makers::SkinButton(body, 27, "BtnDeleteItem");
    m_pBtnCleanFile = widget_makers::SkinButton(body, 27, "BtnCleanFile");
    m_pBtnCleanStream = widget_makers::SkinButton(body, 27, "BtnCleanStream");

    m_pTableStack = new QStackedWidget(body);
    m_pFileTable = new FileCvtTableWidget();
    m_pStreamTable = new StreamCvtTableWidget();
    // The stack becomes the parent of both tables, so they are freed with it even if Init fails
    // below. The order sets the indexes ShowTab uses: 0 for files, 1 for streams.
    m_pTableStack->addWidget(m_pFileTable);
    m_pTableStack->addWidget(m_pStreamTable);
    if (!m_pFileTable->Init() || !m_pStreamTable->Init()) {
        // The current task, the menus and the connections do not exist yet at this point, so the
        // panel cannot be used after a false result.
        return false;
    }
    m_pFileTable->setFixedWidth(kTableWidth);
    m_pStreamTable->setFixedWidth(kTableWidth);
    // Needed before BuildMenus, whose call of FillTableMenu asks it for the shown tab and the
    // selected rows.
    m_pCurrent = std::make_unique<CurrentTask>(m_pFileTable, m_pStreamTable);

    // The tool row is still empty here; ShowTab puts the buttons into it.
    column->addLayout(m_pToolLayout);
    column->addWidget(m_pTableStack);
    // The actions are created here, so this has to run before ConnectCommands connects them.
    BuildMenus();
    ConnectCommands();
    return true;
}

void TaskListPanel::BuildMenus()
{
    m_pCleanMenu = quintar_style::NewMenu(m_pHost);
    m_pAddMenu = quintar_style::NewMenu(m_pHost);
    m_pTableMenu = quintar_style::NewMenu(m_pHost);
    // The list holds the addresses of the members, so that one loop can fill them. A new action
    // must be entered here, or it would be used below without having been created.
    for (QAction** action :
         {&m_pActCleanAll, &m_pActCleanFinished, &m_pActSingleAdd, &m_pActFolderAdd, &m_pActAddItem,
          &m_pActMenuAdd, &m_pActMenuInputPassword, &m_pActMenuModify, &m_pActMenuUp,
          &m_pActMenuDown, &m_pActMenuDelete, &m_pActMenuClean, &m_pActMenuOpenFolder}) {
        *action = new QAction(m_pHost);
    }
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
    m_pBtnCleanFile->setMenu(m_pCleanMenu);
    m_pBtnAddFile->setMenu(m_pAddMenu);
    // The actions were created without text and get it here for the first time.
    Retranslate();
    FillTableMenu();
    for (QMenu* menu : {m_pAddMenu, m_pCleanMenu, m_pTableMenu}) {
        quintar_style::RestyleMenu(menu);
    }
}

void TaskListPanel::ConnectCommands()
{
    connect(m_pBtnLocalFile, &QPushButton::clicked, this, &TaskListPanel::SigFileTabClicked);
    connect(m_pBtnRealStream, &QPushButton::clicked, this, &TaskListPanel::SigStreamTabClicked);
    // The add and clear buttons of the file tab are not listed: they have menus, which Qt opens on
    // a press, and the actions in those menus carry the commands.
    const std::pair<QPushButton*, void (TaskListPanel::*)()> buttons[] = {
        {m_pBtnAddStream, &TaskListPanel::SigAddStream},
        {m_pBtnUpItem, &TaskListPanel::SigMoveUp},
        {m_pBtnDownItem, &TaskListPanel::SigMoveDown},
        {m_pBtnModifyItem, &TaskListPanel::SigModify},
        {m_pBtnDeleteItem, &TaskListPanel::SigDelete},
        {m_pBtnCleanStream, &TaskListPanel::SigCleanStreams},
    };
    for (const auto& [button, signal] : buttons) {
        connect(button, &QPushButton::clicked, this, signal);
    }
    // Actions raise the same signals as the buttons, so the window handles a command once: the up
    // button and the menu's up entry both give SigMoveUp. m_pActMenuAdd can mean adding a stream
    // because FillTableMenu offers it on the stream tab only.
    const std::pair<QAction*, void (TaskListPanel::*)()> actions[] = {
        {m_pActCleanAll, &TaskListPanel::SigCleanAll},
        {m_pActCleanFinished, &TaskListPanel::SigCleanFinished},
        {m_pActSingleAdd, &TaskListPanel::SigAddSingleFile},
        {m_pActFolderAdd, &TaskListPanel::SigAddFolder},
        {m_pActAddItem, &TaskListPanel::SigAddFiles},
        {m_pActMenuAdd, &TaskListPanel::SigAddStream},
        {m_pActMenuInputPassword, &TaskListPanel::SigInputKey},
        {m_pActMenuModify, &TaskListPanel::SigModify},
        {m_pActMenuUp, &TaskListPanel::SigMoveUp},
        {m_pActMenuDown, &TaskListPanel::SigMoveDown},
        {m_pActMenuDelete, &TaskListPanel::SigDelete},
        {m_pActMenuClean, &TaskListPanel::SigCleanStreams},
        {m_pActMenuOpenFolder, &TaskListPanel::SigOpenFolder},
    };
    for (const auto& [action, signal] : actions) {
        connect(action, &QAction::triggered, this, signal);
    }
    // Rows arrive from the paced loader and go with the tables' own commands: the command
    // states follow every change of the row count.
    for (QTableWidget* table :
         {static_cast<QTableWidget*>(m_pFileTable), static_cast<QTableWidget*>(m_pStreamTable)}) {
        // The model emits both signals after the change, so rowCount() is already the new one. A
        // change in the hidden table merely refreshes the states of the shown tab.
        connect(table->model(), &QAbstractItemModel::rowsInserted, this,
                &TaskListPanel::UpdateCommandStates);
        connect(table->model(), &QAbstractItemModel::rowsRemoved, this,
                &TaskListPanel::UpdateCommandStates);
    }
}

void TaskListPanel::ApplyLook()
{
    // The edit and delete buttons are shared by the tabs, so one image each has to do for both.
    const std::pair<CSkinButton*, const char*> tools[] = {
        {m_pBtnAddFile, "bendi/bendiwenjian_add.png"},
        {m_pBtnAddStream, "realstream/shishiliu_add.png"},
        {m_pBtnUpItem, "bendi/bendiwenjian_up.png"},
        {m_pBtnDownItem, "bendi/bendiwenjian_down.png"},
        {m_pBtnModifyItem, "realstream/shishiliu_edit.png"},
        {m_pBtnDeleteItem, "realstream/shishiliu_remove.png"},
        {m_pBtnCleanFile, "bendi/bendiwenjian_empty.png"},
        {m_pBtnCleanStream, "realstream/shishiliu_empty.png"},
    };
    for (const auto& [button, image] : tools) {
        button->SetBitmap(quintar_style::Image(image), false, false);
    }
    for (QTableWidget* table :
         {static_cast<QTableWidget*>(m_pFileTable), static_cast<QTableWidget*>(m_pStreamTable)}) {
        table->horizontalHeader()->setFixedHeight(29);
        table->horizontalScrollBar()->setFixedHeight(14);
    }
}

void TaskListPanel::ShowTab(int tab)
{
    // The tab must be set first, because OnFileTab() below answers from it.
    m_pCurrent->SetTab(tab);
    const bool file = m_pCurrent->OnFileTab();
    m_pBtnLocalFile->setStyleSheet(quintar_style::TabSheet("BtnLocalFile", file));
    m_pBtnRealStream->setStyleSheet(quintar_style::TabSheet("BtnRealStream", !file));
    m_pTableStack->setCurrentIndex(file ? 0 : 1);
    // takeAt() hands over the layout item, which has to be deleted here. This removes the old gaps
    // and stretch but not the buttons, which belong to the window's body.
    while (m_pToolLayout->count() > 0) {
        delete m_pToolLayout->takeAt(0);
    }
    m_pToolLayout->addWidget(m_pBtnLocalFile);
    m_pToolLayout->addWidget(m_pBtnRealStream);
    m_pToolLayout->addStretch();
    const QList<QWidget*> fileTools = {m_pBtnAddFile,    m_pBtnUpItem,     m_pBtnDownItem,
                                       m_pBtnModifyItem, m_pBtnDeleteItem, m_pBtnCleanFile};
    const QList<QWidget*> streamTools = {m_pBtnAddStream, m_pBtnModifyItem, m_pBtnDeleteItem,
                                         m_pBtnCleanStream};
    // Both sets are hidden before one is shown. Hiding the other set afterwards would also hide
    // the edit and delete buttons, which are in both.
    for (QWidget* tool : fileTools + streamTools) {
        tool->hide();
    }
    bool first = true;
    for (QWidget* tool : file ? fileTools : streamTools) {
        // Gaps go only between tools: the six file tools get five, 75 pixels in all, and the four
        // stream tools get three, 45 pixels.
        if (!first) {
            m_pToolLayout->addSpacing(15);
        }
        first = false;
        m_pToolLayout->addWidget(tool);
        tool->show();
    }
}

void TaskListPanel::UpdateCommandStates()
{
    if (m_pCurrent->OnFileTab()) {
        // First everything follows whether there are rows at all; the tests below then only take
        // away moves that are impossible.
        const bool rows = m_pFileTable->rowCount() > 0;
        const int current = m_pFileTable->currentRow();
        for (QWidget* widget :
             {static_cast<QWidget*>(m_pBtnUpItem), static_cast<QWidget*>(m_pBtnDownItem),
              static_cast<QWidget*>(m_pBtnModifyItem), static_cast<QWidget*>(m_pBtnDeleteItem),
              static_cast<QWidget*>(m_pBtnCleanFile)}) {
            widget->setEnabled(rows);
        }
        for (QAction* action :
             {m_pActMenuModify, m_pActMenuInputPassword, m_pActMenuUp, m_pActMenuDown,
              m_pActMenuDelete, m_pActCleanAll, m_pActCleanFinished, m_pActMenuOpenFolder}) {
            action->setEnabled(rows);
        }
        // With three rows, row 0 loses the move up and row 2 the move down; a single row is first
        // and last and loses both. In an empty table the current row is -1, which equals
        // rowCount() - 1, so the move down is just disabled once more.
        if (current == 0) {
            m_pBtnUpItem->setEnabled(false);
            m_pActMenuUp->setEnabled(false);
        }
        if (current == m_pFileTable->rowCount() - 1) {
            m_pBtnDownItem->setEnabled(false);
            m_pActMenuDown->setEnabled(false);
        }
        return;
    }
    const bool rows = m_pStreamTable->rowCount() > 0;
    for (QWidget* widget :
         {static_cast<QWidget*>(m_pBtnModifyItem), static_cast<QWidget*>(m_pBtnDeleteItem),
          static_cast<QWidget*>(m_pBtnCleanStream)}) {
        widget->setEnabled(rows);
    }
    for (QAction* action :
         {m_pActMenuModify, m_pActMenuDelete, m_pActMenuClean, m_pActMenuOpenFolder}) {
        action->setEnabled(rows);
    }
    // The key entry is not part of the stream menu, and FillTableMenu sets its state again when it
    // fills the menu for selected file rows.
    m_pActMenuInputPassword->setEnabled(true);
}

void TaskListPanel::FillTableMenu()
{
    // clear() deletes the separators, which the menu owns, but not the actions: their parent is
    // the host, so they can be added again.
    m_pTableMenu->clear();
    if (!m_pCurrent->OnFileTab()) {
        m_pTableMenu->addAction(m_pActMenuAdd);
        for (QAction* action :
             {m_pActMenuModify, m_pActMenuDelete, m_pActMenuClean, m_pActMenuOpenFolder}) {
            m_pTableMenu->addSeparator();
            m_pTableMenu->addAction(action);
        }
        return;
    }
    const QList<int> rows = m_pCurrent->SelectedFileRows();
    // Starts as false for an empty selection; after that a single unencrypted row is enough to
    // make it false.
    bool allEncrypted = !rows.isEmpty();
    for (int row : rows) {
        allEncrypted = allEncrypted && m_pFileTable->GetRowItem(row).nEncryptFlag != 0;
    }
    m_pTableMenu->addAction(m_pActAddItem);
    m_pTableMenu->addSeparator();
    // Without a selection only adding and clearing make sense, as neither needs a row to act on.
    if (rows.isEmpty()) {
        m_pTableMenu->addMenu(m_pCleanMenu);
        return;
    }
    m_pTableMenu->addAction(m_pActMenuInputPassword);
    // Two selected rows with the flags 1 and 0 leave the entry visible but grey; if both are
    // encrypted it can be used, and one key is asked for the two.
    m_pActMenuInputPassword->setEnabled(allEncrypted);
    m_pTableMenu->addSeparator();
    // Deleting can take a whole selection, while editing works on the current task alone, so
    // several rows get a shorter menu.
    if (rows.size() > 1) {
        m_pTableMenu->addAction(m_pActMenuDelete);
        return;
    }
    for (QAction* action : {m_pActMenuModify, m_pActMenuUp, m_pActMenuDown, m_pActMenuDelete}) {
        m_pTableMenu->addAction(action);
        m_pTableMenu->addSeparator();
    }
    // The same menu object hangs on the clear button, so its entries and their states match in
    // both places.
    m_pTableMenu->addMenu(m_pCleanMenu);
    m_pTableMenu->addSeparator();
    m_pTableMenu->addAction(m_pActMenuOpenFolder);
}

void TaskListPanel::PopupTableMenu()
{
    // Filled right before showing, because the tab, the selection or the encryption of the rows
    // may have changed since the last time.
    FillTableMenu();
    m_pTableMenu->popup(QCursor::pos());
}

// Touches the buttons as well as the menus and actions, so all of them must exist before the first
// call, which BuildMenus makes once it has created the actions.
void TaskListPanel::Retranslate()
{
    auto text = [](const char* key) { return GetLanguageText(QString::fromLatin1(key)); };
    m_pBtnLocalFile->setText(text("FMT_LocalFile"));
    m_pBtnRealStream->setText(text("FMT_RealStream"));
    m_pBtnAddFile->setToolTip(text("FMT_AddItem"));
    m_pBtnAddStream->setToolTip(text("FMT_AddItem"));
    m_pBtnUpItem->setToolTip(text("FMT_UpItem"));
    m_pBtnDownItem->setToolTip(text("FMT_DownItem"));
    m_pBtnModifyItem->setToolTip(text("FMT_ModifyItem"));
    m_pBtnDeleteItem->setToolTip(text("FMT_DeleteItem"));
    m_pBtnCleanFile->setToolTip(text("FMT_Clean"));
    m_pBtnCleanStream->setToolTip(text("FMT_Clean"));

    m_pActCleanAll->setText(text("FMT_CleanAll"));
    m_pActCleanFinished->setText(text("FMT_CleanFinished"));
    m_pActSingleAdd->setText(text("FMT_SingleAdd"));
    m_pActFolderAdd->setText(text("FMT_FolderAdd"));
    m_pAddMenu->setTitle(text("FMT_AddItem"));
    // This title is what the user sees as the submenu's entry in the table menu.
    m_pCleanMenu->setTitle(text("FMT_Clean"));
    m_pActAddItem->setText(text("FMT_AddItem"));
    m_pActMenuAdd->setText(text("FMT_AddItem"));
    const QString keyText = text("FMT_InputPassword");
    // The only text here with a built-in replacement, used when the language table gives an empty
    // one, so that the entry is never blank.
    m_pActMenuInputPassword->setText(keyText.isEmpty() ? QStringLiteral("输入秘钥") : keyText);
    m_pActMenuModify->setText(text("FMT_ModifyItem"));
    m_pActMenuUp->setText(text("FMT_UpItem"));
    m_pActMenuDown->setText(text("FMT_DownItem"));
    m_pActMenuDelete->setText(text("FMT_DeleteItem"));
    m_pActMenuClean->setText(text("FMT_Clean"));
    m_pActMenuOpenFolder->setText(text("FMT_OpenOutputFolder"));
}
