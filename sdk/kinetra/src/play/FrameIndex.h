// The frame table of an opened file: every picture's time stamp in presentation order, with its key
// flag and byte position. Built once by IndexBuilder, then read-only and shared.
#pragma once

#include <cstdint>
#include <vector>

namespace kinetra {

class FrameIndex {
public:
    struct Entry {
        int64_t pts = 0;  // video time base
        int64_t pos = -1;
        bool key = false;
    };

    explicit FrameIndex(std::vector<Entry> entries);  // any order; sorted here

    uint32_t Count() const { return static_cast<uint32_t>(m_entries.size()); }
    const Entry& At(uint32_t number) const { return m_entries[number]; }
    // The number of the picture whose time stamp is nearest to `pts`.
    uint32_t NumberOf(int64_t pts) const;
    // The last picture whose time stamp is at or before `pts` (0 when none).
    uint32_t NumberAtOrBefore(int64_t pts) const;
    // The key picture at or before `number`; `number` itself when there is none.
    uint32_t KeyAtOrBefore(uint32_t number) const;
    // The first key picture after `number`; Count() when there is none.
    uint32_t KeyAfter(uint32_t number) const;

private:
    std::vector<Entry> m_entries;
};

}  // namespace kinetra
