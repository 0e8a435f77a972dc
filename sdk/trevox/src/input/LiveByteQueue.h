// The blocks of a live stream between the feeding thread (TVX_InputSourceData) and the conversion
// thread that demuxes them. Bounded: a feeder faster than the conversion waits up to a limit, then
// the block is refused rather than the memory growing without end. A source that sends nothing for
// the stall time ends the reading with AVERROR(ETIMEDOUT). Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "input/ByteReader.h"

namespace trevox {

class LiveByteQueue : public ByteReader {
public:
    explicit LiveByteQueue(size_t capacityBytes = size_t{8} * 1024 * 1024,
                           std::chrono::milliseconds stallTime = std::chrono::seconds(30));

    // False when the queue is closed, or stays full for the whole wait.
    bool Push(const uint8_t* data, size_t size);
    // No more blocks: the reader sees the end once it has read what is queued.
    void Close();

    int Read(uint8_t* buffer, int size) override;
    int64_t Seek(int64_t, int) override { return -1; }
    bool IsSeekable() const override { return false; }
    int64_t Position() const override;
    int64_t Size() const override { return 0; }

private:
    const size_t m_capacity;
    const std::chrono::milliseconds m_stallTime;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<uint8_t>> m_blocks;
    size_t m_frontOffset = 0;
    size_t m_queued = 0;
    int64_t m_consumed = 0;
    bool m_closed = false;
};

// The reading side's hold on a queue that its feeder keeps pushing into: the queue lives as long
// as either side holds it.
class SharedLiveReader : public ByteReader {
public:
    explicit SharedLiveReader(std::shared_ptr<LiveByteQueue> queue) : m_queue(std::move(queue)) {}
    int Read(uint8_t* buffer, int size) override { return m_queue->Read(buffer, size); }
    int64_t Seek(int64_t offset, int whence) override { return m_queue->Seek(offset, whence); }
    bool IsSeekable() const override { return false; }
    int64_t Position() const override { return m_queue->Position(); }
    int64_t Size() const override { return 0; }

private:
    std::shared_ptr<LiveByteQueue> m_queue;
};

}  // namespace trevox
