#include "Watchdog.h"

namespace ravlink {

void Watchdog::Stop()
{
    m_stopped = true;
}

bool Watchdog::Stopped() const
{
    return m_stopped;
}

void Watchdog::ArmFor(std::chrono::milliseconds span)
{
    m_deadline = (Clock::now() + span).time_since_epoch().count();
}

bool Watchdog::Expired() const
{
    return Clock::now().time_since_epoch().count() > m_deadline;
}

int Watchdog::Interrupt(void* watchdog)
{
    const auto* self = static_cast<const Watchdog*>(watchdog);
    return self->Stopped() || self->Expired() ? 1 : 0;
}

}  // namespace ravlink
