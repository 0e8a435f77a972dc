// The memory that the pictures kept for stepping back share over every port of the library (its
// instance, PortTable, owns one): a grid of windows that all step back holds what one budget
// allows, not a budget each. A run of kept pictures that needs room takes it from the runs of
// other ports used least recently, down to a floor each keeps for its next steps, before its own
// pictures farthest back go. The runs (RecentPictures) keep their pictures under this object's
// lock. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kinetra {

class RecentPictures;

class StepBackBudget {
public:
    // Some 165 pictures at 1080p for a window stepping back alone (six seconds at 25 a second),
    // and at least a sixteenth of it, ten such pictures, for each of 16 windows that all step:
    // with their decoders, 16 windows of 1080p stay within about 1 GB.
    static constexpr size_t kDefaultBytes = size_t{512} * 1024 * 1024;
    // The windows of a full grid: each run keeps at least this share of the budget against the
    // others, so that its next step is still served from memory.
    static constexpr size_t kFloorShares = 16;

    explicit StepBackBudget(size_t bytes);
    StepBackBudget(const StepBackBudget&) = delete;
    StepBackBudget& operator=(const StepBackBudget&) = delete;

    size_t Bytes() const;
    // A new size; the runs keep within it from the next picture each keeps.
    void SetBytes(size_t bytes);
    // What the runs hold together now.
    size_t HeldBytes() const;

private:
    friend class RecentPictures;

    size_t m_bytes;
    mutable std::mutex m_mutex;
    std::vector<RecentPictures*> m_runs;
    size_t m_held = 0;
    uint64_t m_uses = 0;  // counts the runs' uses, so that the least recently used one is known
};

}  // namespace kinetra
