/*
 * Turns recorder time into steady clock time through an anchor, a pair of one moment on each
 * clock, and a speed. Restarts replace the anchor, speed changes move it, and other calls only
 * read it.
 */
#include "play/SyncGroups.h"

#include <algorithm>

namespace kinetra {

SyncGroups& SyncGroups::Instance()
{
    static SyncGroups groups;
    return groups;
}

SyncGroups::Clock::time_point SyncGroups::Due(int32_t group, int64_t recorderMs, double speed,
                                              std::optional<Clock::time_point> restartedAt)
{
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_groups.find(group);
    // A restart older than the schedule's own joins the schedule as it runs.
    if (found == m_groups.end() || (restartedAt && *restartedAt >= found->second.restartedAt)) {
        // Capped at now, so that an anchor never lies in the future.
        const Clock::time_point at = std::min(restartedAt.value_or(now), now);
        m_groups[group] = Schedule{at, recorderMs, speed, at};
        return at;
    }
    Schedule& schedule = found->second;
    if (schedule.speed != speed) {
        // A new speed carries on from where the schedule is now.
        const auto elapsedUs =
            std::chrono::duration_cast<std::chrono::microseconds>(now - schedule.anchorTime);
        // Microseconds times speed over 1000 gives recorder milliseconds: 500 ms at speed 2 moves
        // the anchor on by 1000 ms.
        schedule.anchorRecorderMs +=
            static_cast<int64_t>(static_cast<double>(elapsedUs.count()) * schedule.speed / 1000.0);
        schedule.anchorTime = now;
        schedule.speed = speed;
    }
    // With the anchor at 10000 ms, a picture at 10400 ms and speed 2 is due 200 ms after the
    // anchor time. `speed` must not be zero.
    return schedule.anchorTime +
           std::chrono::microseconds(static_cast<int64_t>(
               static_cast<double>(recorderMs - schedule.anchorRecorderMs) * 1000.0 / speed));
}

}  // namespace kinetra
