/*
 * Passes commands to a task's loop under one mutex and condition variable. End is final: later
 * requests are ignored, and it cancels pacing too, which releases Sleep and WaitWhilePaused.
 */
#include "engine/TaskControl.h"

#include <chrono>

void TaskControl::Request(Command command)
{
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        if (m_command == Command::End)
            return;
        m_command = command;
        m_fresh = true;
        if (command == Command::End)
            m_pacingCancelled = true;
    }
    m_wake.notify_all();
}

TaskControl::Command TaskControl::Current()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_command;
}

TaskControl::Command TaskControl::Next(int ms, bool* fresh)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    // Waits for a new command, not a particular one. After Request(Pause), Next(100) returns at
    // once with fresh true; the following Next(100) waits its 100 ms and returns Pause with fresh
    // false.
    if (ms > 0)
        m_wake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_fresh; });
    *fresh = m_fresh;
    m_fresh = false;
    return m_command;
}

bool TaskControl::Sleep(uint32_t ms)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    // True when the full time passed, false when pacing was cancelled.
    return !m_wake.wait_for(guard, std::chrono::milliseconds(ms),
                            [this] { return m_pacingCancelled; });
}

void TaskControl::WaitWhilePaused()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    m_wake.wait(guard, [this] { return m_command != Command::Pause || m_pacingCancelled; });
}

void TaskControl::CancelPacing()
{
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_pacingCancelled = true;
    }
    m_wake.notify_all();
}

bool TaskControl::PacingCancelled()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_pacingCancelled;
}
