/*
 * Guards the budget's size and held total with one mutex; SetBytes only stores the new limit, so
 * the total may exceed it for a while.
 */
#include "play/StepBackBudget.h"

namespace kinetra {

StepBackBudget::StepBackBudget(size_t bytes) : m_bytes(bytes) {}

size_t StepBackBudget::Bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

void StepBackBudget::SetBytes(size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes = bytes;
}

size_t StepBackBudget::HeldBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

}  // namespace kinetra
