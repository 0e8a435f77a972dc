// Test helper: the data callback of a real play, keeping the header block and the stream bytes and
// counting any block that arrives after the test declared the stream stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace pamiro_test {

class StreamRecorder {
public:
    static void Callback(int32_t handle, uint32_t type, const uint8_t* data, uint32_t size,
                         void* user);

    // Call right after the call that must end the callbacks has returned.
    void MarkStopped() { m_stopped = true; }
    int LateBlocks() const { return m_late.load(); }

    // Wait (bounded) until the stream holds at least `bytes` bytes, until `done` holds for the
    // stream bytes, or until `count` blocks came.
    bool WaitForBytes(std::size_t bytes, std::chrono::seconds bound);
    bool WaitForStream(const std::function<bool(const std::vector<uint8_t>&)>& done,
                       std::chrono::seconds bound);
    bool WaitForBlocks(std::size_t count, std::chrono::seconds bound);
    std::size_t StreamBytes();
    std::vector<uint32_t> Types();
    std::vector<uint8_t> Header();
    std::vector<uint8_t> Stream();
    int32_t Handle();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_types;
    std::vector<uint8_t> m_header;
    std::vector<uint8_t> m_stream;
    int32_t m_handle = -1;
    std::atomic<bool> m_stopped{false};
    std::atomic<int> m_late{0};
};

}  // namespace pamiro_test
