// Binary min-heap of pending reads and writes by deadline; owned by the loop thread. Each event
// knows its place, so removal is O(log n); equal deadlines keep their order of arrival.
#pragma once

#include <vector>

#include "net/RVH_IoEvent.h"

namespace pelliton {

class TimerHeap {
public:
    void push(RVH_IoEvent* event);
    // Removes the event when it is in the heap.
    void remove(RVH_IoEvent* event);
    RVH_IoEvent* top() const { return m_items.empty() ? nullptr : m_items.front(); }
    int size() const { return static_cast<int>(m_items.size()); }

private:
    void SiftUp(int index);
    void SiftDown(int index);
    void Place(int index, RVH_IoEvent* event);

    std::vector<RVH_IoEvent*> m_items;
};

}  // namespace pelliton
