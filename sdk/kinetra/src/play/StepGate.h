// A latch in the decode of a step back, for tests: a test gives one to the library's instance
// (PortTable::SetStepGate; SetSeekGate holds seeks the same way, and gives a held seek up for a
// newer one; SetRestartGate holds the first picture after each start, resume or speed change of
// play before it is paced; SetIndexGate holds the index workers of the files opened, before they
// read), and
// while it holds it, a play thread that decodes a group to step back
// waits at its next picture until the test lets it go or its player stops, so that a test can
// keep a step under way as long as it needs; held through stops, a stopped player's step waits
// too, so that a test sees which stops came while every step still waited. Players without a
// latch never meet one. Any thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace kinetra {

class StepGate {
public:
    void Hold(bool hold);
    // While set, a held step stays at the gate after its player stops, until the gate opens.
    void HoldThroughStops(bool hold);
    // Play threads waiting at the gate now.
    int Waiting() const;
    // Of those, the ones whose player stops.
    int Stopped() const;
    // At each picture a step back decodes: returns once the gate is open or `giveUp` is true.
    void Pass(const std::function<bool()>& giveUp);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_held = false;
    bool m_holdThroughStops = false;
    int m_waiting = 0;
    int m_stopped = 0;
};

}  // namespace kinetra
