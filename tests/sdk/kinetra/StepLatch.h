// A latch on the playback layer's steps back, or on its seeks, for the life of a test: given to
// the library's instance, so that the players started while it lives take it. While held, a step
// back (a seek) waits at its next picture until let go or its port stops (or a newer seek comes).
#pragma once

#include <memory>

#include "play/StepGate.h"
#include "port/PortTable.h"

namespace kinetra_test {

class StepLatch {
public:
    enum class Holds { StepsBack, Seeks };

    explicit StepLatch(Holds holds = Holds::StepsBack) : m_holds(holds) { Give(m_gate); }
    ~StepLatch()
    {
        m_gate->Hold(false);
        Give(nullptr);
    }
    StepLatch(const StepLatch&) = delete;
    StepLatch& operator=(const StepLatch&) = delete;

    void Hold(bool hold) { m_gate->Hold(hold); }
    // While set, a held step stays held after its port stops, until the latch is let go.
    void HoldThroughStops(bool hold) { m_gate->HoldThroughStops(hold); }
    // Steps back waiting at the latch now, and those of them whose port stops.
    int Waiting() const { return m_gate->Waiting(); }
    int Stopped() const { return m_gate->Stopped(); }

private:
    void Give(std::shared_ptr<kinetra::StepGate> gate) const
    {
        if (m_holds == Holds::Seeks)
            kinetra::PortTable::Instance().SetSeekGate(std::move(gate));
        else
            kinetra::PortTable::Instance().SetStepGate(std::move(gate));
    }

    const Holds m_holds;
    const std::shared_ptr<kinetra::StepGate> m_gate = std::make_shared<kinetra::StepGate>();
};

}  // namespace kinetra_test
