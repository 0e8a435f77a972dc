// The stop flag and the deadline that cut short every blocking libavformat call of one source: the
// bound of the open while opening, the silence limit while streaming. Read by libavformat's
// interrupt callback on whatever thread blocks; set from any thread.
#pragma once

#include <atomic>
#include <chrono>

namespace ravlink {

class Watchdog {
public:
    using Clock = std::chrono::steady_clock;

    void Stop();
    bool Stopped() const;
    // The deadline becomes now + span.
    void ArmFor(std::chrono::milliseconds span);
    bool Expired() const;
    // Whether a blocking call was cut short because the deadline had passed: stays true after a
    // later ArmFor, since a demuxer still hands out what it held before its read fails.
    bool CutShort() const;

    // An AVIOInterruptCB function; `watchdog` is a Watchdog*.
    static int Interrupt(void* watchdog);

private:
    std::atomic<bool> m_stopped{false};
    mutable std::atomic<bool> m_cutShort{false};
    std::atomic<Clock::rep> m_deadline{Clock::time_point::max().time_since_epoch().count()};
};

}  // namespace ravlink
