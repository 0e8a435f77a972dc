#include "play/StepBackBudget.h"

namespace kinetra {

StepBackBudget& StepBackBudget::Process()
{
    // Never destroyed: a port closed while the process exits still gives its pictures back.
    static StepBackBudget* const budget = new StepBackBudget(kProcessBytes);
    return *budget;
}

StepBackBudget::StepBackBudget(size_t bytes) : m_bytes(bytes) {}

size_t StepBackBudget::HeldBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

}  // namespace kinetra
