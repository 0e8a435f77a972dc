// The bytes of a live stream between Kntr4_InputData (any thread) and the demuxer (the port's play
// thread). Bounded: a block that does not fit is refused, never split. Close wakes a waiting
// reader, which then sees the end of the stream at once; Finish lets it read what is left first.
// All calls are thread-safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "input/ByteSource.h"

namespace kinetra {

class StreamBuffer : public ByteSource {
public:
    explicit StreamBuffer(size_t capacity);

    // False when the block does not fit now (the caller may try again) or after Close or Finish.
    bool Push(const uint8_t* data, size_t size);
    void Close();
    // The sender has no more: the stream ends after the bytes held now.
    void Finish();

    int Read(uint8_t* out, int size) override;  // blocks until data or Close
    int64_t Seek(int64_t offset, int whence) override;
    bool IsSeekable() const override { return false; }

private:
    void End(bool& flag);

    const size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    // The blocks as pushed, the front one read up to m_readAt: a block costs one allocation and
    // one copy in, whatever its size.
    std::deque<std::vector<uint8_t>> m_blocks;
    size_t m_readAt = 0;
    size_t m_size = 0;  // bytes not read yet
    bool m_closed = false;
    bool m_finished = false;
};

}  // namespace kinetra
