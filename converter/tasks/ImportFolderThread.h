// Turns many source files into file tasks on its own thread: walks a folder (or goes through a
// list of paths), probes each file with the conversion engine and the playback layer, and keeps a
// task per convertible file while free task slots remain. Setters, readers and the finish on the
// owner's (GUI) thread; the run on the worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QStringList>
#include <QThread>

#include "ConvertTaskRecords.h"

class ConvertEngine;
class FileConvertProcess;

class ImportFolderThread : public QThread {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    ImportFolderThread();
    ~ImportFolderThread() override;

    // The source of the next run and its free-slot count; refused (false) while a run goes on.
    bool SetImportFolder(const QString& folder, int freeSlots);
    bool SetImportFiles(const QStringList& files, int freeSlots);
    void StartImport();
    // The clock that bounds the wait for the playback layer's verdict: the steady clock unless a
    // test turns it. Refused (false) while a run goes on.
    bool SetVerdictClock(Clock clock);
    void GetImportCounts(int* added, int* scanned) const;
    // The tasks of the last run; read it after SigImportFinished.
    void GetImportedItems(std::vector<ITEM_INFO>* items) const;
    // Each file of the last run that cannot be converted, named with the reason; read it after
    // SigImportFinished.
    QStringList GetRefusedFiles() const { return m_listRefused; }

signals:
    // Told on the owner's thread once the run has ended, so the worker no longer runs and takes the
    // next source at once. False when convertible files were left out because the free slots ran
    // out. A stopped run, or a folder that is not there, ends without it.
    void SigImportFinished(bool complete);

protected:
    void run() override;

private:
    enum class Outcome { Done, SlotsFull, Stopped };

    Outcome ImportFromFolder();
    Outcome ImportFromList();
    void OnRunEnded();
    // Adds the probed file when a slot is free; SlotsFull when it had to be left out.
    Outcome Accept(const QString& path);
    bool ProbeFile(const QString& path);
    // Plays the opened file until the playback layer tells whether it is encrypted.
    bool ProbeEncryption();
    static void OnEncryptType(int32_t encryptType, void* user);

    QStringList m_listFiles;
    std::atomic<bool> m_bStop{true};
    // How the last run ended; written by the run, read once the thread has finished.
    std::atomic<Outcome> m_outcome{Outcome::Stopped};
    QString m_strFolder;
    bool m_bFromFolder = true;
    std::unique_ptr<ConvertEngine> m_pConvertEngine;
    std::unique_ptr<FileConvertProcess> m_pFileProcess;
    std::vector<ITEM_INFO> m_vecItems;
    QStringList m_listRefused;
    QString m_strRefusal;  // why the file probed last cannot be converted
    std::atomic<int> m_nAddedCount{0};
    std::atomic<int> m_nScannedCount{0};
    int m_nFreeSlots = 0;
    ITEM_INFO m_item{};
    // The layer's verdict on the file probed (its encryption type, 0 plain; below 0 not yet),
    // written on the layer's thread; a stop wakes the wait as well.
    std::mutex m_verdictMutex;
    std::condition_variable m_verdictArrived;
    int32_t m_nVerdict = -1;
    Clock m_verdictClock = [] { return std::chrono::steady_clock::now(); };
};
