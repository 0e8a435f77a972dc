// Growable array of pointers, owned by whoever puts them in; not locked (its owner locks it).
// Used for header lists, id lists, output lists and the publish-name list.
#pragma once

#include <cstring>
#include <new>

namespace pelliton {

template <typename T>
class RVH_ArrayList {
public:
    static constexpr int kNoMemory = static_cast<int>(0x80000002u);

    RVH_ArrayList() : m_items(new T*[2]()) {}
    ~RVH_ArrayList() { delete[] m_items; }
    RVH_ArrayList(const RVH_ArrayList&) = delete;
    RVH_ArrayList& operator=(const RVH_ArrayList&) = delete;

    int count() const { return m_count; }
    int capacity() const { return m_capacity; }

    // index -1 means the last item; an index out of range gives none.
    T* getItem(int index) const
    {
        index = Resolve(index);
        return index < 0 ? nullptr : m_items[index];
    }

    // 0, -1 for a null item, kNoMemory when the array cannot grow.
    int append(T* item)
    {
        if (item == nullptr)
            return -1;
        if (m_count == m_capacity && !Grow())
            return kNoMemory;
        m_items[m_count++] = item;
        return 0;
    }

    // Removes the item and moves the later ones down by one.
    T* takeItem(int index)
    {
        index = Resolve(index);
        if (index < 0)
            return nullptr;
        T* item = m_items[index];
        std::memmove(m_items + index, m_items + index + 1, sizeof(T*) * (m_count - index - 1));
        m_items[--m_count] = nullptr;
        return item;
    }

    void deleteItem(int index) { delete takeItem(index); }

    void deleteAll()
    {
        while (m_count > 0)
            deleteItem(-1);
    }

private:
    int Resolve(int index) const
    {
        if (index == -1)
            index = m_count - 1;
        return index >= 0 && index < m_count ? index : -1;
    }

    bool Grow()
    {
        const int capacity = m_capacity * 3 / 2 + 1;
        T** items = new (std::nothrow) T*[capacity]();
        if (items == nullptr)
            return false;
        std::memcpy(items, m_items, sizeof(T*) * m_count);
        delete[] m_items;
        m_items = items;
        m_capacity = capacity;
        return true;
    }

    T** m_items;
    int m_capacity = 2;
    int m_count = 0;
};

}  // namespace pelliton
