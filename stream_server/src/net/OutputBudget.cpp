#include "net/OutputBudget.h"

#include <cstdint>

namespace pelliton {

void OutputBudget::Reached(int64_t held)
{
    int64_t highest = m_highest.load(std::memory_order_relaxed);
    while (held > highest && !m_highest.compare_exchange_weak(highest, held)) {
    }
}

void OutputBudget::Charge(int64_t cost)
{
    Reached(m_held.fetch_add(cost, std::memory_order_relaxed) + cost);
}

bool OutputBudget::TryCharge(int64_t cost)
{
    const int64_t bound = Bound();
    int64_t held = m_held.load(std::memory_order_relaxed);
    // Loops of one listener charge at once: the check and the charge are one step.
    do {
        if (bound > 0 && held + cost > bound)
            return false;
    } while (!m_held.compare_exchange_weak(held, held + cost));
    Reached(held + cost);
    return true;
}

void OutputBudget::Release(int64_t cost)
{
    m_held.fetch_sub(cost, std::memory_order_relaxed);
}

void OutputBudget::Holding(int64_t before, int64_t after)
{
    if (before <= 0 && after > 0)
        m_holders.fetch_add(1, std::memory_order_relaxed);
    else if (before > 0 && after <= 0)
        m_holders.fetch_sub(1, std::memory_order_relaxed);
}

bool OutputBudget::Pressed() const
{
    const int64_t bound = Bound();
    return bound > 0 && Held() > bound / 2;
}

int64_t OutputBudget::FairShare() const
{
    const int64_t bound = Bound();
    if (bound <= 0)
        return INT64_MAX;
    return bound / (m_holders.load(std::memory_order_relaxed) + 1);
}

bool OutputBudget::Admit(int64_t queued, int64_t cost)
{
    if (Pressed() && queued + cost > FairShare())
        return false;
    return TryCharge(cost);
}

}  // namespace pelliton
