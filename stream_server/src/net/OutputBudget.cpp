#include "net/OutputBudget.h"

#include <cstdint>

namespace pelliton {

void OutputBudget::SetRule(const OutputRule& rule)
{
    m_queueBytes.store(rule.queueBytes, std::memory_order_relaxed);
    m_pictureWait.store(rule.pictureWaitMillis, std::memory_order_relaxed);
}

OutputRule OutputBudget::Rule() const
{
    return OutputRule{m_queueBytes.load(std::memory_order_relaxed),
                      m_pictureWait.load(std::memory_order_relaxed)};
}

bool OutputBudget::Fits(int64_t cost) const
{
    const int64_t bound = Bound();
    return bound <= 0 || Held() + cost <= bound;
}

void OutputBudget::Charge(int64_t cost)
{
    const int64_t held = m_held.fetch_add(cost, std::memory_order_relaxed) + cost;
    int64_t highest = m_highest.load(std::memory_order_relaxed);
    while (held > highest && !m_highest.compare_exchange_weak(highest, held)) {
    }
}

void OutputBudget::Release(int64_t cost)
{
    m_held.fetch_sub(cost, std::memory_order_relaxed);
}

}  // namespace pelliton
