// A latch on the playback layer's steps back, on its seeks, or on the first picture after each
// (re)start of play, for the life of a test: given to the library's instance, so that the players
// started while it lives take it. While held, a step back (a seek, a restarted play) waits at its
// next picture until let go or its port stops (or a newer seek comes).
#pragma once

#include <memory>

#include "play/StepGate.h"
#include "port/PortTable.h"

namespace kinetra_test {

class StepLatch {
public:
    enum class Holds { StepsBack, Seeks, Restarts };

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
        kinetra::PortTable& table = kinetra::PortTable::Instance();
        switch (m_holds) {
            case Holds::StepsBack:
                table.SetStepGate(std::move(gate));
                break;
            case Holds::Seeks:
                table.SetSeekGate(std::move(gate));
                break;
            case Holds::Restarts:
                table.SetRestartGate(std::move(gate));
                break;
        }
    }

    const Holds m_holds;
    const std::shared_ptr<kinetra::StepGate> m_gate = std::make_shared<kinetra::StepGate>();
};

}  // namespace kinetra_test
