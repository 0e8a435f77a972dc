/*
 * Keeps a running total of queued bytes against an optional bound, with relaxed atomics instead of
 * a lock, so figures read one after another may come from different moments. Charges raise the
 * total and its highest mark and releases lower it.
 */
#include "net/OutputBudget.h"

#include <cstdint>

namespace pelliton {

void OutputBudget::SetRule(const OutputRule& rule)
{
    m_queueBytes.store(rule.queueBytes, std::memory_order_relaxed);
    m_pictureWait.store(rule.pictureWaitMillis, std::memory_order_relaxed);
    m_controlBytes.store(rule.controlBytes, std::memory_order_relaxed);
}

OutputRule OutputBudget::Rule() const
{
    return OutputRule{m_queueBytes.load(std::memory_order_relaxed),
                      m_pictureWait.load(std::memory_order_relaxed),
                      m_controlBytes.load(std::memory_order_relaxed)};
}

bool OutputBudget::Fits(int64_t cost) const
{
    const int64_t bound = Bound();
    return bound <= 0 || Held() + cost <= bound;
}

void OutputBudget::Charge(int64_t cost)
{
    NoteHighest(m_held.fetch_add(cost, std::memory_order_relaxed) + cost);
}

bool OutputBudget::ChargeWithin(int64_t cost)
{
    // A failed exchange reloads `held`, so the check runs again on the new total: with a bound of
    // 1000 and 900 held, two threads charging 60 end with one at 960 and the other refused.
    int64_t held = m_held.load(std::memory_order_relaxed);
    do {
        const int64_t bound = Bound();
        if (bound > 0 && held + cost > bound)
            return false;
    } while (!m_held.compare_exchange_weak(held, held + cost, std::memory_order_relaxed));
    NoteHighest(held + cost);
    return true;
}

int64_t OutputBudget::CountLoss(Loss kind, int64_t now)
{
    m_losses[kind].fetch_add(1, std::memory_order_relaxed);
    int64_t reported = m_lossReported[kind].load(std::memory_order_relaxed);
    // Of threads that get here together once the interval is over, one wins the exchange and takes
    // the count; the others return 0.
    if (now - reported < kLossReportMillis ||
        !m_lossReported[kind].compare_exchange_strong(reported, now, std::memory_order_relaxed))
        return 0;
    return m_losses[kind].exchange(0, std::memory_order_relaxed);
}

void OutputBudget::NoteHighest(int64_t held)
{
    int64_t highest = m_highest.load(std::memory_order_relaxed);
    while (held > highest && !m_highest.compare_exchange_weak(highest, held)) {
    }
}

void OutputBudget::Release(int64_t cost)
{
    m_held.fetch_sub(cost, std::memory_order_relaxed);
}

}  // namespace pelliton
