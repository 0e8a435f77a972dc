// What the window asks of one task (publish, pause, end) and every wait that must follow it: the
// task's loop, the reading of a local file and the publisher's pacing on the transform's thread
// all wait on this one object, so a single request reaches each of them at once. Shared by a task
// thread and its publisher; any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class TaskControl {
public:
    enum class Command { Publish, Pause, End };

    // The newest request holds; an end is final. Wakes every wait.
    void Request(Command command);
    Command Current();
    // For the task's loop: waits up to `ms` unless a request came that the loop has not taken
    // yet. `fresh` tells whether one came; the result is the command in force.
    Command Next(int ms, bool* fresh);

    // Pacing: sleeps `ms`; false when cut short because pacing was cancelled.
    bool Sleep(uint32_t ms);
    // Returns once the task is no longer paused, or pacing was cancelled.
    void WaitWhilePaused();
    // Later pacing waits return at once and nothing more is delivered (the task ends or its
    // publisher was stopped).
    void CancelPacing();
    bool PacingCancelled();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Command m_command = Command::Publish;
    bool m_fresh = false;
    bool m_pacingCancelled = false;
};
