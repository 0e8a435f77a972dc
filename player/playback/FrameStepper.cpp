/*
 * Two worker threads take moves from one queue, with m_mutex guarding the queue and the state of
 * what is under way. Ask and Seek queue a move; a lane in Run takes it once CanStart allows, calls
 * the library through Make with the mutex released, then locks again to settle the counters. It
 * reports through the move's callback unless a newer seek has replaced it.
 */
#include "FrameStepper.h"

#include <algorithm>
#include <utility>

#include "Kinetra.h"

FrameStepper::~FrameStepper()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so a lane cannot test the flag, miss the change and sleep through
        // the notification. A lane inside a move still finishes it, callback included; cleared
        // moves never call back.
        m_bStopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread& lane : m_lanes) {
        if (lane.joinable())
            lane.join();
    }
}

bool FrameStepper::Ask(int32_t nPort, bool bForward, Landed landed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto waiting = std::count_if(m_queue.begin(), m_queue.end(),
                                       [](const Move& move) { return move.nSeek == 0; });
    if (static_cast<size_t>(waiting) >= kMaxWaitingSteps)
        return false;
    Queue({nPort, bForward ? Kind::StepForward : Kind::StepBack, 0, std::move(landed), 0});
    return true;
}

void FrameStepper::Seek(int32_t nPort, SeekTo to, uint32_t nValue, Landed landed)
{
    const Kind kind = to == SeekTo::Frame ? Kind::SeekFrame : Kind::SeekMs;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The callback of an ask that joins is dropped; the one given with the pending seek reports
    // the landing.
    if (m_bSeekPending && m_pendingKind == kind && m_nPendingValue == nValue &&
        m_nPendingPort == nPort)
        return;
    m_queue.clear();
    m_bSeekPending = true;
    m_pendingKind = kind;
    m_nPendingValue = nValue;
    m_nPendingPort = nPort;
    // Numbers start at 1, as 0 marks a step. Raising m_nNewestSeek is also what tells an older
    // seek, once it returns, that it was replaced.
    Queue({nPort, kind, nValue, std::move(landed), ++m_nNewestSeek});
}

// Mutex held.
void FrameStepper::Queue(Move move)
{
    m_queue.push_back(std::move(move));
    if (!m_lanes[0].joinable()) {
        for (std::thread& lane : m_lanes)
            lane = std::thread(&FrameStepper::Run, this);
    }
    m_wake.notify_all();
}

bool FrameStepper::IsBusy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nUnderWay > 0 || !m_queue.empty();
}

bool FrameStepper::IsStepping()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A step is under way alone.
    return (m_nUnderWay > 0 && !m_bSeekUnderWay) ||
           std::any_of(m_queue.begin(), m_queue.end(),
                       [](const Move& move) { return move.nSeek == 0; });
}

void FrameStepper::DropSteps()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [](const Move& move) { return move.nSeek == 0; }),
                  m_queue.end());
}

void FrameStepper::Drop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_nNewestSeek stays as it is, so a seek under way still calls back.
    m_queue.clear();
    // The seek under way is being given up: a seek asked later to the same place starts anew.
    m_bSeekPending = false;
}

bool FrameStepper::TakeOverPort(int32_t nPort)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_bSeekPending = false;
    if (m_nUnderWay == 0 || m_nUnderWayPort != nPort)
        return false;
    m_bFreePort = true;
    return true;
}

// Mutex held. A move starts once those before it have returned, but for a seek that replaces the
// seek under way on the same port: that one only waits for its next picture to give up.
bool FrameStepper::CanStart() const
{
    if (m_queue.empty())
        return false;
    if (m_nUnderWay == 0)
        return true;
    const Move& next = m_queue.front();
    return next.nSeek != 0 && m_nUnderWay == 1 && m_bSeekUnderWay && next.nPort == m_nUnderWayPort;
}

bool FrameStepper::Make(const Move& move, uint32_t& nError)
{
    int made = 0;
    switch (move.kind) {
        case Kind::StepForward:
            made = Kntr4_OneByOne(move.nPort);
            break;
        case Kind::StepBack:
            made = Kntr4_OneByOneBack(move.nPort);
            break;
        case Kind::SeekFrame:
            made = Kntr4_SetCurrentFrameNum(move.nPort, move.nValue);
            break;
        case Kind::SeekMs:
            made = Kntr4_SetPlayedTimeEx(move.nPort, move.nValue);
            break;
    }
    nError = made != 0 ? 0u : Kntr4_GetLastError(move.nPort);
    return made != 0;
}

void FrameStepper::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStopping || CanStart(); });
        if (m_bStopping)
            return;
        const Move move = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_nUnderWay;
        m_bSeekUnderWay = move.nSeek != 0;
        m_nUnderWayPort = move.nPort;
        lock.unlock();
        uint32_t error = 0;
        const bool done = Make(move, error);
        lock.lock();
        // If seek 2 is asked while seek 1 is under way, seek 1 returns to find m_nNewestSeek at 2:
        // it does not call back and leaves m_bSeekPending alone, since that flag now belongs to
        // seek 2.
        const bool replaced = move.nSeek != 0 && move.nSeek != m_nNewestSeek;
        if (move.nSeek != 0 && !replaced)
            m_bSeekPending = false;
        // No longer under way once the window hears of the landing: its controls ask then.
        if (--m_nUnderWay > 0)
            m_bSeekUnderWay = true;  // the lane beside carries the newer seek
        // With two moves under way, the first to return still counts 1 and leaves m_bFreePort set
        // for the last one.
        const bool freePort = m_nUnderWay == 0 && std::exchange(m_bFreePort, false);
        // The callback runs without the mutex: one that asks for another move would otherwise lock
        // a mutex its own thread holds.
        lock.unlock();
        if (!replaced)
            move.landed(done, error);
        if (freePort)
            Kntr4_FreePort(move.nPort);
        lock.lock();
        // The other lane may be waiting for the count to reach 0.
        m_wake.notify_all();
    }
}
