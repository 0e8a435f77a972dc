// The task list in the main window's left column: the File and Stream tabs, each tab's tool
// buttons, the two task tables, their Add and Clear menus and the tables' context menu, and which
// commands fit the rows at hand. Keeps the chosen task of each tab. Reports every command the
// user picks; the window carries them out. Its widgets live in the window's body, its menus are
// the window's children. GUI thread.
#pragma once

#include <QObject>
#include <memory>

#include "CurrentTask.h"

class CSkinButton;
class FileCvtTableWidget;
class QAction;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class StreamCvtTableWidget;

class TaskListPanel : public QObject {
    Q_OBJECT

public:
    explicit TaskListPanel(QWidget* host);

    // Builds the tabs, tools and tables into `body`, appends them to `column` and makes the
    // menus; false when a table cannot start.
    bool Build(QWidget* body, QVBoxLayout* column);
    CurrentTask& Current() { return *m_pCurrent; }
    FileCvtTableWidget* FileTable() const { return m_pFileTable; }
    StreamCvtTableWidget* StreamTable() const { return m_pStreamTable; }

    // Shows the tab (CurrentTask::TAB_FILE or TAB_STREAM): its table, tools and tab look.
    void ShowTab(int tab);
    // Enables the tools and menu entries that fit the shown table's rows.
    void UpdateCommandStates();
    // Pops up the context menu of the shown table at the cursor.
    void PopupTableMenu();
    void Retranslate();
    // The tools' images and the tables' header and scroll bar heights.
    void ApplyLook();

signals:
    void SigFileTabClicked();
    void SigStreamTabClicked();
    void SigAddFiles();
    void SigAddSingleFile();
    void SigAddFolder();
    void SigAddStream();
    void SigMoveUp();
    void SigMoveDown();
    void SigModify();
    void SigDelete();
    void SigCleanAll();
    void SigCleanFinished();
    void SigCleanStreams();
    void SigInputKey();
    void SigOpenFolder();

private:
    void BuildMenus();
    void ConnectCommands();
    void FillTableMenu();

    QWidget* m_pHost;
    std::unique_ptr<CurrentTask> m_pCurrent;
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

    QMenu* m_pCleanMenu = nullptr;
    QMenu* m_pAddMenu = nullptr;
    QMenu* m_pTableMenu = nullptr;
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
};
