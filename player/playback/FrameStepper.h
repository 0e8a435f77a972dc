// The frame steps and seeks of one play window, run beside its GUI thread in the order they were
// asked: a step back or a seek may decode a whole group of pictures first, and the GUI thread that
// asks for it goes on at once. A seek replaces what was asked before it and has not started, and
// the seek under way too: it goes to the layer at once on a second lane, and the layer gives the
// older seek up at its next picture. The window owns it; its lanes start with the first move and
// are stopped and joined by the destructor, after the window has stopped its port (which gives a
// move under way up). A window that frees its port while a move is under way hands the port over
// instead: the last lane to return frees it, so that no move lands on a port given out again.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class FrameStepper {
public:
    // Runs on a lane once the move has returned: whether the library made it, and the library's
    // error code when not. A replaced seek has none.
    using Landed = std::function<void(bool bDone, uint32_t nError)>;
    // Where a seek goes: to a picture's number or to a time in ms.
    enum class SeekTo { Frame, Ms };

    FrameStepper() = default;
    ~FrameStepper();
    FrameStepper(const FrameStepper&) = delete;
    FrameStepper& operator=(const FrameStepper&) = delete;

    // Queues one step of `nPort`, forward or back; false when kMaxWaitingSteps wait already. An
    // arrow key held down asks faster than long steps land: once it is let go, the steps still
    // to come end soon instead of running on for every repeat of the key.
    bool Ask(int32_t nPort, bool bForward, Landed landed);
    // A seek of `nPort`, replacing the moves not started and the seek under way. A seek to where
    // the seek still under way goes joins it instead: a repeated ask does not start it over.
    void Seek(int32_t nPort, SeekTo to, uint32_t nValue, Landed landed);
    // Moves asked whose picture has not come yet.
    bool IsBusy();
    // Of those, steps.
    bool IsStepping();
    // Forgets the steps not started yet (a play goes on from where the moves before them land).
    void DropSteps();
    // Forgets every move not started yet (a stop, a close).
    void Drop();
    // The window frees `nPort` and forgets its moves: true when a move is under way on it, and the
    // stepper frees the port once that move has returned; false when the caller frees it itself.
    bool TakeOverPort(int32_t nPort);

private:
    enum class Kind { StepForward, StepBack, SeekFrame, SeekMs };
    struct Move {
        int32_t nPort;
        Kind kind;
        uint32_t nValue;
        Landed landed;
        uint64_t nSeek;  // a seek's place in the order of seeks asked, 0 for a step
    };
    static constexpr int kLanes = 2;  // a seek under way and the seek that replaces it
    static constexpr size_t kMaxWaitingSteps = 4;  // asked, not started

    void Queue(Move move);
    bool CanStart() const;
    static bool Make(const Move& move, uint32_t& nError);
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Move> m_queue;
    int m_nUnderWay = 0;
    bool m_bSeekUnderWay = false;  // the one move under way is a seek
    int32_t m_nUnderWayPort = -1;  // while m_nUnderWay > 0
    uint64_t m_nNewestSeek = 0;
    // The newest seek until it lands, for a seek asked to the same place to join it.
    bool m_bSeekPending = false;
    Kind m_pendingKind = Kind::SeekFrame;
    uint32_t m_nPendingValue = 0;
    int32_t m_nPendingPort = -1;
    bool m_bFreePort = false;  // the port under way, once the last move on it has returned
    bool m_bStopping = false;
    std::thread m_lanes[kLanes];
};
