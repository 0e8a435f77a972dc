#include "play/FrameIndex.h"

#include <algorithm>

namespace kinetra {

FrameIndex::FrameIndex(std::vector<Entry> entries) : m_entries(std::move(entries))
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.pts < b.pts; });
}

uint32_t FrameIndex::NumberOf(int64_t pts) const
{
    if (m_entries.empty()) {
        return 0;
    }
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), pts,
                               [](const Entry& e, int64_t value) { return e.pts < value; });
    if (it == m_entries.end()) {
        return Count() - 1;
    }
    if (it != m_entries.begin() && pts - std::prev(it)->pts < it->pts - pts) {
        --it;
    }
    return static_cast<uint32_t>(it - m_entries.begin());
}

uint32_t FrameIndex::NumberAtOrBefore(int64_t pts) const
{
    auto it = std::upper_bound(m_entries.begin(), m_entries.end(), pts,
                               [](int64_t value, const Entry& e) { return value < e.pts; });
    return it == m_entries.begin() ? 0 : static_cast<uint32_t>(it - m_entries.begin() - 1);
}

uint32_t FrameIndex::KeyAtOrBefore(uint32_t number) const
{
    for (uint32_t n = std::min(number, Count() == 0 ? 0 : Count() - 1) + 1; n-- > 0;) {
        if (m_entries[n].key) {
            return n;
        }
    }
    return number;
}

uint32_t FrameIndex::KeyAfter(uint32_t number) const
{
    for (uint32_t n = number + 1; n < Count(); ++n) {
        if (m_entries[n].key) {
            return n;
        }
    }
    return Count();
}

}  // namespace kinetra
