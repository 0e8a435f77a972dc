// The continuous-capture queue between the play windows (producers, on the playback layer's display
// threads) and the capture worker. Bounded in bytes: a push that would pass the bound drops the
// oldest pictures first, so a slow disk costs pictures, never unbounded memory. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "ConCapNode.h"

class CConCapList {
public:
    explicit CConCapList(int64_t maxBytes);

    // False for null; otherwise queued (after dropping the oldest as needed), true.
    bool Push(std::unique_ptr<ConCapNode> node);
    // The first node, waiting up to `waitMs` for one; false when none came or Wake was called.
    bool Pop(std::unique_ptr<ConCapNode>* node, int waitMs);
    // Drops every queued picture of window `wndIndex`; true.
    bool DelNodeByWndIndex(int wndIndex);
    int GetCount() const;
    // Pictures dropped to keep the bound, since construction.
    int64_t GetDroppedCount() const;
    // Ends a Pop that waits.
    void Wake();

private:
    const int64_t m_nMaxBytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::unique_ptr<ConCapNode>> m_listNode;
    int64_t m_nBytes = 0;
    int64_t m_nDropped = 0;
    bool m_bWoken = false;
};
