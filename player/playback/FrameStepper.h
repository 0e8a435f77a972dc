// The frame steps of one play window, run on a thread of their own in the order they were asked:
// a step back may decode a whole group of pictures first, and the GUI thread that asks for it goes
// on at once. The window owns it; its thread starts with the first step and is stopped and joined
// by the destructor, after the window has stopped its port (which gives a step under way up). A
// window that frees its port while a step is under way hands the port over instead: the thread
// frees it once the step has returned, so that no step lands on a port given out again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class FrameStepper {
public:
    // Runs on the stepper's thread once the step has returned: whether the library made it, and
    // the library's error code when not.
    using Landed = std::function<void(bool bDone, uint32_t nError)>;

    FrameStepper() = default;
    ~FrameStepper();
    FrameStepper(const FrameStepper&) = delete;
    FrameStepper& operator=(const FrameStepper&) = delete;

    // Queues one step of `nPort`, forward or back.
    void Ask(int32_t nPort, bool bForward, Landed landed);
    // Steps asked whose picture has not come yet.
    bool IsBusy();
    // Forgets the steps not started yet (a stop, a close, a play).
    void Drop();
    // The window frees `nPort` and forgets its steps: true when a step is under way on it, and the
    // stepper frees the port once that step has returned; false when the caller frees it itself.
    bool TakeOverPort(int32_t nPort);

private:
    struct Step {
        int32_t nPort;
        bool bForward;
        Landed landed;
    };

    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Step> m_queue;
    bool m_bUnderWay = false;
    int32_t m_nUnderWayPort = -1;  // while m_bUnderWay
    bool m_bFreePort = false;      // the port of the step under way, once it has returned
    bool m_bStopping = false;
    std::thread m_thread;
};
