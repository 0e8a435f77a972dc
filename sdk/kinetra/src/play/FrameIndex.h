// The frame table of an opened file, as groups of pictures: where each group's key picture starts
// and the number of its first picture. Pictures are numbered in the order they are shown, counting
// from 0; a closed group holds the same pictures in decoding and in showing order, so counting
// needs no time stamps (program streams leave many pictures without one). Built once by
// IndexBuilder, then read-only and shared.
#pragma once

#include <cstdint>
#include <vector>

#include "play/PictureTimeline.h"

namespace kinetra {

class FrameIndex {
public:
    struct Group {
        uint32_t first = 0;     // number of the group's first picture
        int64_t keyPts = 0;     // the key picture's time stamp, or AV_NOPTS_VALUE
        int64_t seekPos = -1;   // a byte position at or before the key picture, -1 when unknown
        uint32_t skipKeys = 0;  // key pictures met after seekPos before this group's own
        uint32_t ordinal = 0;   // key pictures before this group's own in the whole file
        bool key = true;        // false for pictures before the file's first key picture
    };

    // `lengthMs`: how long the pictures last by their time stamps; `stampsJumped`: whether a
    // stamp left the run of the ones before it.
    FrameIndex(uint32_t count, std::vector<Group> groups, int64_t lengthMs, bool stampsJumped,
               PictureTimeline times);

    uint32_t Count() const { return m_count; }
    int64_t LengthMs() const { return m_lengthMs; }
    bool StampsJumped() const { return m_stampsJumped; }
    // Each picture's place in time, by the file's own stamps.
    const PictureTimeline& Times() const { return m_times; }
    // The group that holds picture `number`; null when there is none.
    const Group* GroupOf(uint32_t number) const;
    // The first picture of the group before the one that starts at `first`; null at the start.
    const Group* GroupBefore(uint32_t first) const;
    // The first key picture after `number`; Count() when there is none.
    uint32_t KeyAfter(uint32_t number) const;

private:
    uint32_t m_count;
    std::vector<Group> m_groups;  // by first picture
    int64_t m_lengthMs;
    bool m_stampsJumped;
    PictureTimeline m_times;
};

}  // namespace kinetra
