// The process's ports, 0 to KNTR4_MAX_PORTS - 1. A port object lives as long as the process, so a
// call that raced with Kntr4_FreePort still finds a valid (released) object. Thread-safe.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "Kinetra.h"
#include "port/Port.h"

namespace kinetra {

class StepGate;

class PortTable {
public:
    static PortTable& Instance();

    // The lowest free port, or -1 when every port is held.
    int32_t Take();
    bool Give(int32_t number);
    // The held port with this number, or null.
    Port* Find(int32_t number);
    // The error of calls that named no held port.
    uint32_t OrphanError() const { return m_orphanError; }
    void SetOrphanError(uint32_t code) { m_orphanError = code; }
    // A latch that tests put in to hold every port's seeks in their decode (null: none). The
    // caller keeps it alive until it takes it out again.
    void SetSeekGate(StepGate* gate) { m_seekGate = gate; }
    StepGate* SeekGate() const { return m_seekGate; }

private:
    PortTable() = default;

    std::mutex m_mutex;
    std::array<std::unique_ptr<Port>, KNTR4_MAX_PORTS> m_ports;
    std::array<bool, KNTR4_MAX_PORTS> m_held{};
    std::atomic<uint32_t> m_orphanError{KNTR4_ERR_NONE};
    std::atomic<StepGate*> m_seekGate{nullptr};
};

}  // namespace kinetra
