/*
 * Answers libavformat's repeated question whether to abandon a blocking call, from an atomic stop
 * flag and deadline that other threads may change meanwhile.
 */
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

bool Watchdog::CutShort() const
{
    return m_cutShort;
}

int Watchdog::Interrupt(void* watchdog)
{
    const auto* self = static_cast<const Watchdog*>(watchdog);
    // A stop is tested first, so a call ended by it does not set m_cutShort.
    if (self->Stopped())
        return 1;
    if (!self->Expired())
        return 0;
    self->m_cutShort = true;
    return 1;
}

}  // namespace ravlink
