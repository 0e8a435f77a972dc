// The folder page's import worker backed by the real folder import thread.
#pragma once

#include <memory>

#include "FolderImportWorker.h"

// Lets the page work against the FolderImportWorker interface while the thread type stays out of
// this header. The forward declaration is enough for the owning pointer because the constructor
// and destructor are defined in the source file, where the type is complete.
class ImportFolderThread;

class ImportFolderAdapter : public FolderImportWorker {
    Q_OBJECT

public:
    explicit ImportFolderAdapter(QObject* parent = nullptr);
    ~ImportFolderAdapter() override;

    void SetImportFolder(const QString& folder, int freeSlots) override;
    void SetImportFiles(const QStringList& files, int freeSlots) override;
    bool StartImport() override;
    bool IsImporting() const override;
    void GetImportCounts(int* added, int* scanned) const override;
    void GetImportedItems(std::vector<ITEM_INFO>* items) override;
    QStringList GetRefusedFiles() const override;

private:
    std::unique_ptr<ImportFolderThread> m_pThread;
    bool m_bReady = false;
};
