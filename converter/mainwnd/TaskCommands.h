// What the main window's task commands do to the tables: adding files, folders and stream tasks
// through the wizard (and importing the files dropped on the window or named on its command line
// through a hidden one), editing, deleting, clearing and reordering tasks, decryption keys and
// the output folder. Each command reports whether it changed anything; the window then refreshes
// what it shows. GUI thread.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

#include "ConvertTaskRecords.h"

class AddTaskDlg;
class CurrentTask;
class FileConvertProcess;
class QWidget;

class TaskCommands : public QObject {
    Q_OBJECT

public:
    // `host` is the parent of every dialog; `engine` names the target formats' extensions.
    TaskCommands(CurrentTask& current, const FileConvertProcess& engine, QWidget* host);

    // Makes the hidden import wizard; false when it cannot start.
    bool Init();
    // Ends a running import before the tables go.
    void EndImport();

    // Imports the paths as file tasks through the hidden wizard.
    void ImportFiles(const QStringList& paths);
    // Asks for files to import.
    void AskForFiles();
    void AddSingleFile();
    void AddFolder();
    void AddStream();
    // Edits the current task's target parameters; true when the task changed.
    bool ModifyCurrent();
    // Gives the current task the settings of `format`; true when the task changed.
    bool ChangeFormat(int format);
    // Moves the current task's output into the folder `askFolder` gives (empty: cancelled);
    // true when the task changed.
    bool ChangeOutputFolder(const std::function<QString()>& askFolder);
    // Deletes the selected rows of the shown table; false when a row refused.
    bool DeleteSelected();
    // Clears the file table; false when it refused.
    bool CleanAll();
    void CleanFinished();
    // Clears the stream table; false when it refused.
    bool CleanStreams();
    void MoveUp();
    void MoveDown();
    // Asks for the key of the selected encrypted rows.
    void AskKeyForSelected();
    // Asks for the key when the current row is encrypted.
    void AskKeyForCurrentRow();
    void OpenOutputFolder();
    // Loads the files the hidden wizard has imported into the file table.
    void LoadImportedFiles();

signals:
    // A report for the status line: the files an import left out, each with the reason.
    void SigReport(const QString& text);

private:
    // The tasks listed when a wizard opens, which it checks new ones against while it runs.
    struct ExistingTasks {
        std::vector<ITEM_INFO> files;
        std::vector<STREAM_ITEM_INFO> streams;
    };

    // Starts the wizard, lets `prepare` fill it, hands it the listed tasks and runs it; true when
    // the user accepted it. `existing` must outlive the reading of the wizard's result.
    bool RunWizard(AddTaskDlg& dialog, ExistingTasks* existing,
                   const std::function<void()>& prepare = nullptr);
    void CollectExistingTasks(AddTaskDlg* dlg, std::vector<ITEM_INFO>* files,
                              std::vector<STREAM_ITEM_INFO>* streams, int pendingFiles = 0);
    // Loads the file tasks `wizard` has imported and reports the files it left out.
    void LoadFolderTasks(AddTaskDlg& wizard);
    // False, after a message, while the file table loads or is full.
    bool FileListAcceptsMore();

    CurrentTask& m_current;
    const FileConvertProcess& m_engine;
    QWidget* m_pHost;
    AddTaskDlg* m_pImportWizard = nullptr;
    QString m_strLastOpenDir;
    // The tasks an import counts against the free slots; the wizard keeps pointers to them while
    // it imports.
    std::vector<ITEM_INFO> m_importFileTasks;
    std::vector<STREAM_ITEM_INFO> m_importStreamTasks;
};
