// Publishes the desktop: the capture encoder's program stream goes to the publisher straight from
// the encoder's thread, after the desktop's default header. A capture that stops by itself (its
// display closed or shrank) fails the task with the reason and ends the publish point's players.
#pragma once

#include <atomic>

#include "engine/CThread.h"
#include "engine/DesktopEncoder.h"

class CThreadDesktop : public CThread {
    Q_OBJECT

public:
    CThreadDesktop();
    ~CThreadDesktop() override;

    bool SetTask(QString taskName, QString source, QString urlName, int publishType,
                 int taskId) override;
    bool StopTask(int taskId, bool remove) override;

protected:
    void run() override;

private:
    static void OnStream(_ENCODED_STREAM_* stream, void* user);
    void HandleStream(const _ENCODED_STREAM_& stream);

    std::atomic<bool> encoderStarted{false};
};
