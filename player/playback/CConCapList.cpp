/*
 * Passes captured pictures between threads through a deque under one mutex. Push adds at the back
 * and Pop takes from the front. Each change of the deque adjusts m_nBytes under the same lock, so
 * the total matches what is queued.
 */
#include "CConCapList.h"

#include <chrono>

#include <QDebug>

namespace {

constexpr int64_t kDropLogEvery = 100;

}  // namespace

CConCapList::CConCapList(int64_t maxBytes) : m_nMaxBytes(maxBytes) {}

bool CConCapList::Push(std::unique_ptr<ConCapNode> node)
{
    if (!node)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int64_t size = node->frame.size();
        // With a bound of 100 and 40 + 40 queued, a push of 30 drops one picture and leaves 70. A
        // picture larger than the bound empties the queue and is still queued, alone.
        while (!m_listNode.empty() && m_nBytes + size > m_nMaxBytes) {
            m_nBytes -= m_listNode.front()->frame.size();
            m_listNode.pop_front();
            // Logs drops 1, 101, 201 and so on, so a long overload does not flood the log.
            if (m_nDropped++ % kDropLogEvery == 0)
                qDebug() << "CConCapList::Push queue full, oldest picture dropped, dropped="
                         << m_nDropped;
        }
        m_nBytes += size;
        m_listNode.push_back(std::move(node));
    }
    m_ready.notify_one();
    return true;
}

bool CConCapList::Pop(std::unique_ptr<ConCapNode>* node, int waitMs)
{
    if (node == nullptr)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The flag stays set until a Pop sees it, so a Wake that comes before the wait still ends it.
    m_ready.wait_for(lock, std::chrono::milliseconds(waitMs),
                     [this] { return !m_listNode.empty() || m_bWoken; });
    m_bWoken = false;
    if (m_listNode.empty())
        return false;
    *node = std::move(m_listNode.front());
    m_listNode.pop_front();
    m_nBytes -= (*node)->frame.size();
    return true;
}

bool CConCapList::DelNodeByWndIndex(int wndIndex)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_listNode.begin(); it != m_listNode.end();) {
        if ((*it)->nWndIndex != wndIndex) {
            ++it;
            continue;
        }
        // Pictures removed here are not counted in m_nDropped.
        m_nBytes -= (*it)->frame.size();
        it = m_listNode.erase(it);
    }
    return true;
}

int CConCapList::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_listNode.size());
}

int64_t CConCapList::GetDroppedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nDropped;
}

void CConCapList::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWoken = true;
    }
    m_ready.notify_all();
}
