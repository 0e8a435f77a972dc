/*
 * Keeps one slot per window with a request counter and the open under way; Request and Begin both
 * raise the counter.
 */
#include "WindowOpenRequests.h"

#include <cstddef>
#include <utility>

WindowOpenRequests::WindowOpenRequests(int windows) : m_slots(static_cast<size_t>(windows)) {}

unsigned WindowOpenRequests::Request(int index)
{
    return ++m_slots.at(static_cast<size_t>(index)).requests;
}

bool WindowOpenRequests::IsLatest(int index, unsigned request) const
{
    return m_slots.at(static_cast<size_t>(index)).requests == request;
}

void WindowOpenRequests::Begin(int index, const Open& open)
{
    Slot& slot = m_slots.at(static_cast<size_t>(index));
    // Makes earlier numbers stale: after Request returned 1, this moves the count to 2 and
    // IsLatest(index, 1) is false.
    ++slot.requests;
    slot.active = true;
    slot.open = open;
}

bool WindowOpenRequests::IsPending(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_slots.size() &&
           m_slots[static_cast<size_t>(index)].active;
}

bool WindowOpenRequests::Take(int index, Open* open)
{
    // IsPending also checks the range, so the unchecked [] below stays within bounds.
    if (!IsPending(index))
        return false;
    Slot& slot = m_slots[static_cast<size_t>(index)];
    slot.active = false;
    *open = std::exchange(slot.open, Open());
    return true;
}
