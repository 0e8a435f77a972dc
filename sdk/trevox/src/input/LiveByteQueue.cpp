/*
 * Hands blocks from a feeding thread to a reading thread in order, as one run of bytes. Push waits
 * for room and Read waits for data on the same condition variable, so both wake it with
 * notify_all. Close ends the waits: Push then refuses, while Read still gives out what is queued
 * before it reports the end.
 */
#include "input/LiveByteQueue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
}

namespace trevox {
namespace {

// A feeder waits this long for room; a conversion stuck for longer has failed anyway.
constexpr std::chrono::seconds kPushWait{10};

}  // namespace

LiveByteQueue::LiveByteQueue(size_t capacityBytes, std::chrono::milliseconds stallTime)
    : m_capacity(capacityBytes), m_stallTime(stallTime)
{
}

bool LiveByteQueue::Push(const uint8_t* data, size_t size)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool room = m_changed.wait_for(lock, kPushWait, [&] {
        // An empty queue takes a block of any size; otherwise one larger than the capacity could
        // never get in.
        return m_closed || m_queued + size <= m_capacity || m_queued == 0;
    });
    if (!room || m_closed) {
        return false;
    }
    m_blocks.emplace_back(data, data + size);
    m_queued += size;
    m_changed.notify_all();
    return true;
}

void LiveByteQueue::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

int LiveByteQueue::Read(uint8_t* buffer, int size)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, m_stallTime, [&] { return m_closed || !m_blocks.empty(); })) {
        return AVERROR(ETIMEDOUT);
    }
    if (m_blocks.empty()) {
        return AVERROR_EOF;
    }
    int copied = 0;
    // Fills from as many blocks as are at hand and returns short rather than wait for more. A
    // partly read block counts in m_queued at its full size until its last byte is taken.
    while (copied < size && !m_blocks.empty()) {
        std::vector<uint8_t>& front = m_blocks.front();
        const size_t count =
            std::min(front.size() - m_frontOffset, static_cast<size_t>(size - copied));
        std::memcpy(buffer + copied, front.data() + m_frontOffset, count);
        copied += static_cast<int>(count);
        m_frontOffset += count;
        if (m_frontOffset == front.size()) {
            m_queued -= front.size();
            m_blocks.pop_front();
            m_frontOffset = 0;
        }
    }
    m_consumed += copied;
    m_changed.notify_all();
    return copied;
}

int64_t LiveByteQueue::Position() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_consumed;
}

}  // namespace trevox
