// Publishes a local recording: checks it, hands its 40-byte header (its own, or the one its probed
// stream makes) to the publisher and then its data in chunks of 16384 bytes, starting again at
// the data at the end of the file. The publisher paces the data by its time stamps.
#pragma once

#include <cstdio>
#include <memory>

#include "engine/CThread.h"

class CThreadLocalFile : public CThread {
    Q_OBJECT

public:
    static constexpr int kChunkBytes = 16384;

    CThreadLocalFile();
    ~CThreadLocalFile() override;

    bool SetTask(QString taskName, QString source, QString urlName, int publishType,
                 int taskId) override;
    bool StopTask(int taskId, bool remove) override;

protected:
    void run() override;

private:
    // The set-up before the loop; false when the task failed.
    bool Begin(std::FILE** file);
    // One chunk to the publisher (the held one first); the publisher's result.
    int Feed(std::FILE* file);
    // Stops publishing and reports why (a kDet code).
    void FailPublishing(int reason);

    std::unique_ptr<uint8_t[]> readBuffer;
    // Bytes of the buffer the publisher has not taken yet (delivery was held), or 0.
    std::size_t heldBytes = 0;
    // Where the file's data begins: after its media header, or at 0 for a stream without one.
    long dataOffset = 0;
};
