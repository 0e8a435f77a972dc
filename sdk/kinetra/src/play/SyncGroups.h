// The shared clocks of the sync groups: the ports of one group show their pictures by recorder
// time on one schedule, so that what several cameras saw at one moment is shown together. A
// group's schedule is anchored at the picture of the member that (re)started last (its play,
// seek or resume); members behind it show their pictures at once until they catch up, members
// ahead wait. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>

namespace kinetra {

class SyncGroups {
public:
    using Clock = std::chrono::steady_clock;

    static SyncGroups& Instance();

    // When a member of `group` shows the picture taken at `recorderMs`, at `speed` (a factor).
    // `restart` anchors the group's schedule at this picture now.
    Clock::time_point Due(int32_t group, int64_t recorderMs, double speed, bool restart);

private:
    struct Schedule {
        Clock::time_point anchorTime;
        int64_t anchorRecorderMs = 0;
        double speed = 1.0;
    };

    std::mutex m_mutex;
    std::map<int32_t, Schedule> m_groups;
};

}  // namespace kinetra
