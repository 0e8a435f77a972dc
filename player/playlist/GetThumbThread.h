// The play list's background worker: for each queued local file it finds out, away from the GUI
// thread, whether the file exists, its size, recorder-time range, duration and encryption, and
// makes a 96 x 64 thumbnail of the first decoded picture through a playback port of its own. It
// hands one result at a time to the GUI thread (Sig_FileInfoReady, then TakeResult) and examines
// the next file only after that result was taken.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include <QImage>
#include <QObject>
#include <QThread>

#include "ItemFileInfo.h"
#include "ThumbTaskList.h"

class GetThumbThread : public QObject {
    Q_OBJECT
public:
    GetThumbThread();
    ~GetThumbThread() override;

    // Starts the thread unless it runs; the priority is the caller's.
    bool start(QThread::Priority priority = QThread::InheritPriority);
    bool isRunning() const { return m_bRunning; }
    // Asks the thread to end and waits until it has.
    bool Stop();
    bool AddTask(QString path, QString key);
    bool AddTaskFront(QString path, QString key);
    bool RemoveTask(QString path);
    bool ClearTasks();
    QStringList QueuedPaths() const { return m_taskList.Paths(); }

    // GUI thread, after Sig_FileInfoReady: copies the pending result into `info` (all but its
    // thumbnail and progress) and swaps the thumbnail into `image`. False when nothing is pending.
    bool TakeResult(Item_FileInfo* info, QImage* image);

    // How long one file may play before it is given up without a picture (4 s by default).
    void SetFrameWaitLimit(int milliseconds) { m_nFrameWaitMs = milliseconds; }

signals:
    void Sig_FileInfoReady();

private:
    void run();

    struct Examination;
    // Opens and plays the file on the port until its first picture, its end or its encryption
    // report; false when the file cannot be opened or played.
    bool PlayForThumbnail(const ThumbTask& task, Examination* exam);
    bool SeveDecData(const char* buffer, int size, const KNTR4_FRAME_INFO* frameInfo);
    void PublishResult(const ThumbTask& task, const Examination& exam);

    static void EncTypeCallBack(int32_t port, KNTR4_ENCRYPT_INFO* info, void* user,
                                int32_t reserved);
    static void DecCallBack(int32_t port, char* buffer, int32_t size, KNTR4_FRAME_INFO* frameInfo,
                            void* user, int32_t reserved);
    static void FileEndCallBack(int32_t port, void* user);
    static void FileRefCallBack(int32_t port, void* user);

    int32_t m_nPort = -1;
    std::atomic<bool> m_bDone{false};
    std::atomic<bool> m_bIndexed{false};  // the file index is complete
    std::atomic<bool> m_bWantFrame{false};
    std::atomic<bool> m_bEncrypted{false};
    std::atomic<bool> m_bKeyGiven{false};
    QString m_strCurPath;
    std::vector<uint8_t> m_pBmpBuf;
    std::vector<uint8_t> m_pScaledBuf;
    QImage m_imgThumb;
    Item_FileInfo m_stResult;
    std::atomic<bool> m_bResultTaken{true};
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nFrameWaitMs{4000};
    ThumbTaskList m_taskList;
    std::atomic<bool> m_bRunning{false};
    std::thread m_thread;
};
