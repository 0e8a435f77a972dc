// What all the connections of one listener hold queued for their peers together, counted as
// memory holds it: bytes shared by many connections (one packet sent to every player) count
// once, from when a connection first queues them until the last one lets them go (see
// OutputCharge). The listener owns the account and shares it with what still holds a charge.
// Charges and releases come from every loop thread of the listener, and releases from whatever
// thread drops shared bytes last; the bound may be changed from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace pelliton {

// How each connection's output is bounded (see ConnectionOutput); times in milliseconds.
struct OutputRule {
    // What may wait for one connection; past it, media is lost as past the stall bound. 0 or
    // less: no bound.
    int64_t queueBytes = 8 * 1024 * 1024;
    // How long the oldest unsent picture may wait before the connection gives up its unsent
    // pictures: a player that reads takes each picture within a frame interval or two, and a
    // short stall (a link that drops out) costs a player these seconds of pictures at most.
    int64_t pictureWaitMillis = 2000;
    // What a connection may owe of the bytes that always go (its replies, reports and control
    // messages others send it) once it owes some: a peer that keeps asking and reads none of the
    // answers is no player, and past it the connection is closed. Far above what a player that
    // reads ever owes, and above what its replies reach before its requests are read no more.
    // 0 or less: no bound.
    int64_t controlBytes = 256 * 1024;
};

class OutputBudget {
public:
    // 0 or less: no bound.
    explicit OutputBudget(int64_t bound = 0) : m_bound(bound) {}
    OutputBudget(const OutputBudget&) = delete;
    OutputBudget& operator=(const OutputBudget&) = delete;

    void SetBound(int64_t bound) { m_bound.store(bound, std::memory_order_relaxed); }
    int64_t Bound() const { return m_bound.load(std::memory_order_relaxed); }
    // The rule of each connection of the listener, which may be changed from any thread too.
    void SetRule(const OutputRule& rule);
    OutputRule Rule() const;
    // What all connections hold now, and the most they held at once since the last ResetHighest.
    int64_t Held() const { return m_held.load(std::memory_order_relaxed); }
    int64_t Highest() const { return m_highest.load(std::memory_order_relaxed); }
    void ResetHighest() { m_highest.store(Held(), std::memory_order_relaxed); }

    // Whether `cost` more stays under the bound.
    bool Fits(int64_t cost) const;
    // Adds `cost` whatever the bound.
    void Charge(int64_t cost);
    // Adds `cost` when it stays under the bound, in one step with the check: threads that
    // charge at once never pass the bound together. Whether it was added.
    bool ChargeWithin(int64_t cost);
    // Gives back `cost`.
    void Release(int64_t cost);
    // How a connection came to lose pictures: past a bound, or by giving up what waited too long;
    // or to be closed, owing past its bound of the bytes that always go.
    enum Loss { BEHIND, STALLED, OVERDUE, LOSS_KINDS };
    // Counts a connection of the listener that lost pictures so at `now` (milliseconds): how many
    // did since the last line of the kind, to log now, or 0 while that line is less than
    // kLossReportMillis old. Hundreds of stalled players then cost the log a line an interval.
    int64_t CountLoss(Loss kind, int64_t now);
    static constexpr int64_t kLossReportMillis = 2000;

private:
    void NoteHighest(int64_t held);

    std::atomic<int64_t> m_bound;
    std::atomic<int64_t> m_queueBytes{OutputRule{}.queueBytes};
    std::atomic<int64_t> m_pictureWait{OutputRule{}.pictureWaitMillis};
    std::atomic<int64_t> m_controlBytes{OutputRule{}.controlBytes};
    std::atomic<int64_t> m_held{0};
    std::atomic<int64_t> m_highest{0};
    std::atomic<int64_t> m_losses[LOSS_KINDS] = {};
    std::atomic<int64_t> m_lossReported[LOSS_KINDS] = {
        {INT64_MIN / 2}, {INT64_MIN / 2}, {INT64_MIN / 2}};
};

}  // namespace pelliton
