/*
 * Answers lookups from picture numbers to groups by binary search over the groups' first numbers.
 * The constructor sorts them once, and the lookups depend on that order.
 */
#include "play/FrameIndex.h"

#include <algorithm>

namespace kinetra {

FrameIndex::FrameIndex(uint32_t count, std::vector<Group> groups, int64_t lengthMs,
                       bool stampsJumped, PictureTimeline times)
    : m_count(count),
      m_groups(std::move(groups)),
      m_lengthMs(lengthMs),
      m_stampsJumped(stampsJumped),
      m_times(std::move(times))
{
    std::sort(m_groups.begin(), m_groups.end(),
              [](const Group& a, const Group& b) { return a.first < b.first; });
}

const FrameIndex::Group* FrameIndex::GroupOf(uint32_t number) const
{
    if (number >= m_count) {
        return nullptr;
    }
    // Finds the first group starting after the number and steps back one: with groups at 0, 12 and
    // 24, number 12 finds 24 and returns the group at 12.
    auto it = std::upper_bound(m_groups.begin(), m_groups.end(), number,
                               [](uint32_t value, const Group& g) { return value < g.first; });
    return it == m_groups.begin() ? nullptr : &*std::prev(it);
}

const FrameIndex::Group* FrameIndex::GroupBefore(uint32_t first) const
{
    return first == 0 ? nullptr : GroupOf(first - 1);
}

uint32_t FrameIndex::KeyAfter(uint32_t number) const
{
    // Strictly after: number 12 itself gives 24 there.
    auto it = std::upper_bound(m_groups.begin(), m_groups.end(), number,
                               [](uint32_t value, const Group& g) { return value < g.first; });
    return it == m_groups.end() ? m_count : it->first;
}

}  // namespace kinetra
