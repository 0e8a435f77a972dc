// Publishes a pulled network stream: the stream's session description (RTSP) or its own media
// header (HTTP, a transport stream) becomes the publisher's header, checked against the protocol;
// the media follow from the stream client's thread.
#pragma once

#include <atomic>

#include "engine/CNetStream.h"
#include "engine/CThread.h"

class CThreadNetStream : public CThread {
    Q_OBJECT

public:
    CThreadNetStream();
    ~CThreadNetStream() override;

    bool SetTask(QString taskName, QString source, QString urlName, int publishType,
                 int taskId) override;
    bool StopTask(int taskId, bool remove) override;

public slots:
    // On the stream client's thread: a stream that ended or was lost is closed by the loop; one
    // that comes ahead of its time is paced by its time stamps.
    void OnNetMsg(int type);

protected:
    void run() override;

private:
    static void OnStreamData(int32_t id, int32_t dataType, void* data, int32_t length, void* user);
    void HandleData(int32_t dataType, void* data, int32_t length);
    // Whether what the transform held of an ended paced source has gone out (then releases the
    // transform); false while it still goes out. The task's thread.
    bool PlayedOut();

    CNetStream* netStream = nullptr;
    int sdpReports = 0;
    // The source's own state, apart from what the window asks: its input goes on to the
    // publisher, its description was accepted, the code of its end or loss (0 while it runs).
    std::atomic<bool> feeding{true};
    std::atomic<bool> formatAccepted{false};
    std::atomic<int> sourceGone{0};
    // The source comes ahead of its time and is paced by its stamps; it came to its end.
    std::atomic<bool> pacedByStamps{false};
    std::atomic<bool> playOutDue{false};
};
