// The library's instance: the process's ports, 0 to KNTR4_MAX_PORTS - 1, and what their players
// share. A port object lives as long as the process, so a call that raced with Kntr4_FreePort
// still finds a valid (released) object. Thread-safe.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "Kinetra.h"
#include "play/StepBackBudget.h"
#include "play/StepGate.h"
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
    // The memory every port's kept pictures for steps back share.
    StepBackBudget& StepBack() { return m_stepBack; }
    void SetStepBackBytes(size_t bytes) { m_stepBack.SetBytes(bytes); }
    // The latches a test holds steps back, seeks and the first picture after each (re)start of
    // play with, for the players started from now on; null (the default) for none.
    void SetStepGate(std::shared_ptr<StepGate> gate);
    std::shared_ptr<StepGate> GetStepGate() const;
    void SetSeekGate(std::shared_ptr<StepGate> gate);
    std::shared_ptr<StepGate> GetSeekGate() const;
    void SetRestartGate(std::shared_ptr<StepGate> gate);
    std::shared_ptr<StepGate> GetRestartGate() const;
    // The latch a test holds the reading of file indexes with, for the files opened from now on:
    // while held, an index worker reads nothing until let go or its file closes.
    void SetIndexGate(std::shared_ptr<StepGate> gate);
    std::shared_ptr<StepGate> GetIndexGate() const;

private:
    PortTable() = default;

    std::mutex m_mutex;
    std::array<std::unique_ptr<Port>, KNTR4_MAX_PORTS> m_ports;
    std::array<bool, KNTR4_MAX_PORTS> m_held{};
    std::atomic<uint32_t> m_orphanError{KNTR4_ERR_NONE};
    StepBackBudget m_stepBack{StepBackBudget::kDefaultBytes};
    mutable std::mutex m_gateMutex;
    std::shared_ptr<StepGate> m_stepGate;
    std::shared_ptr<StepGate> m_seekGate;
    std::shared_ptr<StepGate> m_restartGate;
    std::shared_ptr<StepGate> m_indexGate;
};

}  // namespace kinetra
