// What all the connections of one listener may hold queued for their peers together. Each
// connection charges what it queues and releases what it sends, drops or leaves behind when it
// goes; the listener owns the account and outlives its connections. Charges and releases come
// from every loop thread of the listener; the bound may be changed from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace pelliton {

class OutputBudget {
public:
    // 0 or less: no bound.
    explicit OutputBudget(int64_t bound = 0) : m_bound(bound) {}
    OutputBudget(const OutputBudget&) = delete;
    OutputBudget& operator=(const OutputBudget&) = delete;

    void SetBound(int64_t bound) { m_bound.store(bound, std::memory_order_relaxed); }
    int64_t Bound() const { return m_bound.load(std::memory_order_relaxed); }
    // What all connections hold now, and the most they held at once since the last ResetHighest.
    int64_t Held() const { return m_held.load(std::memory_order_relaxed); }
    int64_t Highest() const { return m_highest.load(std::memory_order_relaxed); }
    void ResetHighest() { m_highest.store(Held(), std::memory_order_relaxed); }

    // Adds `cost` whatever the bound (what a connection must take).
    void Charge(int64_t cost);
    // The same when `cost` fits under the bound; false, charging nothing, when it does not.
    bool TryCharge(int64_t cost);
    // Gives back `cost`.
    void Release(int64_t cost);
    // A connection's queue went from holding `before` to `after`: it counts among the holders
    // while it holds something.
    void Holding(int64_t before, int64_t after);

    // Past half the bound, connections that hold more than their share give back before the
    // bound is reached, so that one within its share still finds room when it needs it.
    bool Pressed() const;
    // What one connection may hold once the account is pressed: an even part of the bound for
    // each connection that holds something, with one part kept for a connection that needs room.
    int64_t FairShare() const;
    // Whether a connection holding `queued` is past its share of a pressed account: it gives back
    // what it holds before it takes more.
    bool OverShare(int64_t queued) const { return Pressed() && queued > FairShare(); }
    // Whether a connection holding `queued` may queue `cost` more: within its share while the
    // account is pressed, and under the bound. Charged when it may.
    bool Admit(int64_t queued, int64_t cost);

private:
    // Notes that the account holds `held` now.
    void Reached(int64_t held);

    std::atomic<int64_t> m_bound;
    std::atomic<int64_t> m_held{0};
    std::atomic<int64_t> m_highest{0};
    std::atomic<int> m_holders{0};  // connections that hold something
};

}  // namespace pelliton
