/*
 * Forwards the import page's calls to a worker thread that it owns and passes the thread's
 * finished signal on as its own. A Set call must be accepted before StartImport does anything;
 * counts and results are then read from the thread.
 */
#include "ImportFolderAdapter.h"

#include "ImportFolderThread.h"

ImportFolderAdapter::ImportFolderAdapter(QObject* parent)
    : FolderImportWorker(parent), m_pThread(std::make_unique<ImportFolderThread>())
{
    // Queued delivery makes the signal arrive through the event loop of the adapter's thread, so
    // its receivers do not run on the import thread.
    connect(m_pThread.get(), &ImportFolderThread::SigImportFinished, this,
            &FolderImportWorker::SigImportFinished, Qt::QueuedConnection);
}

ImportFolderAdapter::~ImportFolderAdapter() = default;

void ImportFolderAdapter::SetImportFolder(const QString& folder, int freeSlots)
{
    m_bReady = m_pThread->SetImportFolder(folder, freeSlots);
}

void ImportFolderAdapter::SetImportFiles(const QStringList& files, int freeSlots)
{
    m_bReady = m_pThread->SetImportFiles(files, freeSlots);
}

bool ImportFolderAdapter::StartImport()
{
    // A second start during a run is refused, as is one whose last Set call was rejected.
    if (!m_bReady || m_pThread->isRunning()) {
        return false;
    }
    m_pThread->StartImport();
    return true;
}

bool ImportFolderAdapter::IsImporting() const
{
    return m_pThread->isRunning();
}

void ImportFolderAdapter::GetImportCounts(int* added, int* scanned) const
{
    m_pThread->GetImportCounts(added, scanned);
}

void ImportFolderAdapter::GetImportedItems(std::vector<ITEM_INFO>* items)
{
    m_pThread->GetImportedItems(items);
}

QStringList ImportFolderAdapter::GetRefusedFiles() const
{
    return m_pThread->GetRefusedFiles();
}
