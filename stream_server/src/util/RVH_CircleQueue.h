// Ring of pointers that grows when full and keeps queue order; not locked (its owner locks it).
#pragma once

#include <new>

namespace pelliton {

// Push writes at m_tail and pop reads at m_head, both wrapping at the capacity. The two are equal
// when the ring is empty and also when it is full, so m_count tells these cases apart. The
// destructor frees the array but not the items still queued, which remain their owner's to delete.
template <typename T>
class RVH_CircleQueue {
public:
    RVH_CircleQueue() : m_items(new T*[8]()) {}
    ~RVH_CircleQueue() { delete[] m_items; }
    RVH_CircleQueue(const RVH_CircleQueue&) = delete;
    RVH_CircleQueue& operator=(const RVH_CircleQueue&) = delete;

    int length() const { return m_count; }
    int capacity() const { return m_capacity; }

    // 0, or -1 when the ring cannot grow.
    int push(T* item)
    {
        if (m_count == m_capacity && !Grow())
            return -1;
        m_items[m_tail] = item;
        m_tail = (m_tail + 1) % m_capacity;
        ++m_count;
        return 0;
    }

    T* pop()
    {
        if (m_count == 0)
            return nullptr;
        T* item = m_items[m_head];
        m_items[m_head] = nullptr;
        m_head = (m_head + 1) % m_capacity;
        --m_count;
        return item;
    }

    T* top() const { return m_count == 0 ? nullptr : m_items[m_head]; }

private:
    bool Grow()
    {
        // Capacities run 8, 13, 20; the + 1 guarantees growth even from a very small size.
        const int capacity = m_capacity * 3 / 2 + 1;
        T** items = new (std::nothrow) T*[capacity]();
        if (items == nullptr)
            return false;
        // Copies in queue order from the head, which undoes the wrap: with capacity 8 and head 3,
        // slots 3 to 7 and then 0 to 2 land in 0 to 7. That is why head restarts at 0 and tail at
        // m_count.
        for (int i = 0; i < m_count; ++i)
            items[i] = m_items[(m_head + i) % m_capacity];
        delete[] m_items;
        m_items = items;
        m_capacity = capacity;
        m_head = 0;
        m_tail = m_count;
        return true;
    }

    T** m_items;
    int m_capacity = 8;
    int m_head = 0;
    int m_tail = 0;
    int m_count = 0;
};

}  // namespace pelliton
