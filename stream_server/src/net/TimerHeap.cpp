/*
 * Keeps events in a vector ordered as a binary heap, the earliest deadline in front. Moves go
 * through Place, which keeps the vector and the event's heapIndex in step, and remove relies on
 * that index to find its event without a search.
 */
#include "net/TimerHeap.h"

namespace pelliton {

void TimerHeap::Place(int index, RVH_IoEvent* event)
{
    m_items[index] = event;
    event->heapIndex = index;
}

void TimerHeap::push(RVH_IoEvent* event)
{
    // Taking a queued event out first lets a push after a changed deadline move it instead of
    // listing it twice.
    if (event->heapIndex >= 0)
        remove(event);
    m_items.push_back(event);
    SiftUp(size() - 1);
}

void TimerHeap::remove(RVH_IoEvent* event)
{
    const int index = event->heapIndex;
    if (index < 0 || index >= size() || m_items[index] != event)
        return;
    event->heapIndex = -1;
    RVH_IoEvent* last = m_items.back();
    m_items.pop_back();
    if (last == event)
        return;
    Place(index, last);
    // The last item may come from another branch, so it can belong above or below this place; at
    // most one of the two sifts moves it.
    SiftUp(index);
    SiftDown(last->heapIndex);
}

void TimerHeap::SiftUp(int index)
{
    RVH_IoEvent* event = m_items[index];
    while (index > 0) {
        const int parent = (index - 1) / 2;
        if (!(event->deadline < m_items[parent]->deadline))
            break;
        Place(index, m_items[parent]);
        index = parent;
    }
    Place(index, event);
}

void TimerHeap::SiftDown(int index)
{
    RVH_IoEvent* event = m_items[index];
    const int count = size();
    for (;;) {
        int child = 2 * index + 1;
        if (child >= count)
            break;
        if (child + 1 < count && m_items[child + 1]->deadline < m_items[child]->deadline)
            ++child;
        if (!(m_items[child]->deadline < event->deadline))
            break;
        Place(index, m_items[child]);
        index = child;
    }
    Place(index, event);
}

}  // namespace pelliton
