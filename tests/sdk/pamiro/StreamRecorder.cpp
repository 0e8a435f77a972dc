/*
 * Collects what a play delivers through its callback and lets a test thread wait for it. Callback
 * appends each block under the mutex and wakes the waiters, which recheck their condition on the
 * same data; the getters return copies taken under that lock. Once the recorder is marked stopped,
 * blocks are only counted and their bytes dropped.
 */
#include "StreamRecorder.h"

#include "Pamiro.h"

namespace pamiro_test {

void StreamRecorder::Callback(int32_t handle, uint32_t type, const uint8_t* data, uint32_t size,
                              void* user)
{
    auto* self = static_cast<StreamRecorder*>(user);
    if (self->m_stopped.load()) {
        ++self->m_late;
        return;
    }
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_handle = handle;
    self->m_types.push_back(type);
    auto& into = type == PAMIRO_DATA_HEADER ? self->m_header : self->m_stream;
    into.insert(into.end(), data, data + size);
    self->m_changed.notify_all();
}

bool StreamRecorder::WaitForBytes(std::size_t bytes, std::chrono::seconds bound)
{
    return WaitForStream(
        [bytes](const std::vector<uint8_t>& stream) { return stream.size() >= bytes; }, bound);
}

bool StreamRecorder::WaitForStream(const std::function<bool(const std::vector<uint8_t>&)>& done,
                                   std::chrono::seconds bound)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate runs with m_mutex held, so it must not call the recorder's own getters. On
    // timeout the result is its last value.
    return m_changed.wait_for(lock, bound, [&] { return done(m_stream); });
}

bool StreamRecorder::WaitForBlocks(std::size_t count, std::chrono::seconds bound)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Header blocks count too, unlike in WaitForBytes, which sees stream bytes alone.
    return m_changed.wait_for(lock, bound, [&] { return m_types.size() >= count; });
}

std::size_t StreamRecorder::StreamBytes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stream.size();
}

std::vector<uint32_t> StreamRecorder::Types()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_types;
}

std::vector<uint8_t> StreamRecorder::Header()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_header;
}

std::vector<uint8_t> StreamRecorder::Stream()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stream;
}

int32_t StreamRecorder::Handle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handle;
}

}  // namespace pamiro_test
