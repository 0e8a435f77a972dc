// The folder page's view of the import worker that turns a folder or a list of paths into file
// task records on its own thread. Counts may be read while it runs; the records only after
// SigImportFinished, which arrives on the GUI thread.
#pragma once

#include <QObject>
#include <QStringList>
#include <vector>

#include "ConvertTaskRecords.h"

class FolderImportWorker : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~FolderImportWorker() override = default;

    // At most `freeSlots` records are made; 0 or less makes none.
    virtual void SetImportFolder(const QString& folder, int freeSlots) = 0;
    virtual void SetImportFiles(const QStringList& files, int freeSlots) = 0;
    virtual bool StartImport() = 0;
    virtual bool IsImporting() const = 0;
    virtual void GetImportCounts(int* added, int* scanned) const = 0;
    virtual void GetImportedItems(std::vector<ITEM_INFO>* items) = 0;
    // Each file of the last import that cannot be converted, named with the reason.
    virtual QStringList GetRefusedFiles() const { return {}; }

signals:
    // `complete` is false when the free slots ran out before every convertible file was added.
    void SigImportFinished(bool complete);
};
