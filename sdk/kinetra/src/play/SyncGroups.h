// The shared clocks of the sync groups: the ports of one group show their pictures by recorder
// time on one schedule, so that what several cameras saw at one moment is shown together. A
// group's schedule is anchored at the picture of the member that (re)started last (its play,
// seek or resume), at the moment it restarted: a picture that a busy decoder delivers late does
// not move the schedule back and hold every other member still. Members behind the schedule show
// their pictures at once until they catch up, members ahead wait. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace kinetra {

class SyncGroups {
public:
    using Clock = std::chrono::steady_clock;

    static SyncGroups& Instance();

    // When a member of `group` shows the picture taken at `recorderMs`, at `speed` (a factor).
    // `restartedAt`, the moment the member (re)started, anchors the group's schedule at this
    // picture then, unless another member restarted later.
    Clock::time_point Due(int32_t group, int64_t recorderMs, double speed,
                          std::optional<Clock::time_point> restartedAt);

private:
    struct Schedule {
        Clock::time_point anchorTime;
        int64_t anchorRecorderMs = 0;
        double speed = 1.0;
        Clock::time_point restartedAt;  // of the member that anchored it
    };

    std::mutex m_mutex;
    std::map<int32_t, Schedule> m_groups;
};

}  // namespace kinetra
