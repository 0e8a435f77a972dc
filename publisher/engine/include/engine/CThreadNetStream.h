// Publishes a pulled network stream: the stream's session description becomes the publisher's
// header, checked against the protocol; the media packets follow from the stream client's thread.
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
    void OnNetMsg(int type);

protected:
    void run() override;

private:
    static void OnStreamData(int32_t id, int32_t dataType, void* data, int32_t length, void* user);
    void HandleData(int32_t dataType, void* data, int32_t length);

    CNetStream* netStream = nullptr;
    int sdpReports = 0;
    std::atomic<bool> connected{true};
    std::atomic<bool> publisherOk{true};
    std::atomic<bool> formatAccepted{false};
};
