// Which tab the main window shows and the task chosen on each: the copies of the chosen rows that
// the panels, the preview and the edit commands work on, and how an edit goes back into its
// table. Made by the task list panel over its two tables; GUI thread.
#pragma once

#include <QList>
#include <optional>

#include "ConvertTaskRecords.h"
#include "TaskSummary.h"

class FileConvertProcess;
class FileCvtTableWidget;
class StreamCvtTableWidget;

class CurrentTask {
public:
    enum { TAB_FILE = 0, TAB_STREAM = 1 };

    CurrentTask(FileCvtTableWidget* files, StreamCvtTableWidget* streams);

    int Tab() const { return m_nTab; }
    bool OnFileTab() const { return m_nTab == TAB_FILE; }
    void SetTab(int tab) { m_nTab = tab; }

    FileCvtTableWidget* FileTable() const { return m_pFileTable; }
    StreamCvtTableWidget* StreamTable() const { return m_pStreamTable; }
    const ITEM_INFO& FileItem() const { return m_fileItem; }
    const STREAM_ITEM_INFO& StreamItem() const { return m_streamItem; }

    // Takes the table's current row as the chosen task; false when the table has none.
    bool PickFileRow();
    bool PickStreamRow();
    void ForgetFileItem() { m_fileItem = ITEM_INFO{}; }
    void ForgetStreamItem() { m_streamItem = STREAM_ITEM_INFO{}; }

    // The selected rows of the file table, ascending.
    QList<int> SelectedFileRows() const;
    // The current task of the tab for an edit; false (possibly after the table's message) when
    // it may not be edited or more than one file row is selected.
    bool Fetch(ITEM_INFO* fileItem, STREAM_ITEM_INFO* streamItem);
    // Writes an edited current task back into its table; a file task is to be converted anew.
    void WriteBack(ITEM_INFO& fileItem, const STREAM_ITEM_INFO& streamItem);
    // The chosen task's target format, which the format list shows.
    int TargetFormat() const;
    // What the panels show of the chosen task; empty when the tab has none to show.
    std::optional<TaskSummary> Summary(const FileConvertProcess& engine) const;

private:
    FileCvtTableWidget* m_pFileTable;
    StreamCvtTableWidget* m_pStreamTable;
    int m_nTab = TAB_FILE;
    ITEM_INFO m_fileItem{};
    STREAM_ITEM_INFO m_streamItem{};
};
