/*
 * Hands out port numbers and keeps the objects behind them. Take creates a slot's Port on first
 * use and marks it held; Give releases the Port and clears the mark but keeps the object, so the
 * next Take of that number reuses it. The gates sit under a mutex of their own, and their getters
 * return shared pointers, so a fetched gate stays alive after another replaces it.
 */
#include "port/PortTable.h"

namespace kinetra {

PortTable& PortTable::Instance()
{
    // Never destroyed: play threads of ports left open at exit must not meet a dead table.
    static PortTable* table = new PortTable;
    return *table;
}

int32_t PortTable::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int32_t n = 0; n < KNTR4_MAX_PORTS; ++n) {
        if (!m_held[n]) {
            if (!m_ports[n]) {
                m_ports[n] = std::make_unique<Port>(n);
            }
            m_held[n] = true;
            return n;
        }
    }
    return -1;
}

bool PortTable::Give(int32_t number)
{
    // Find takes and drops m_mutex itself, so Release runs without the table locked and the lock
    // below is not a second one on the same thread.
    Port* port = Find(number);
    if (port == nullptr || port->Release() != KNTR4_ERR_NONE) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The mark is cleared only after Release succeeded: until then Take cannot hand the number out
    // again, and a failed release leaves the port held.
    m_held[number] = false;
    return true;
}

void PortTable::SetStepGate(std::shared_ptr<StepGate> gate)
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    m_stepGate = std::move(gate);
}

std::shared_ptr<StepGate> PortTable::GetStepGate() const
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    return m_stepGate;
}

void PortTable::SetSeekGate(std::shared_ptr<StepGate> gate)
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    m_seekGate = std::move(gate);
}

std::shared_ptr<StepGate> PortTable::GetSeekGate() const
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    return m_seekGate;
}

void PortTable::SetRestartGate(std::shared_ptr<StepGate> gate)
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    m_restartGate = std::move(gate);
}

std::shared_ptr<StepGate> PortTable::GetRestartGate() const
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    return m_restartGate;
}

void PortTable::SetIndexGate(std::shared_ptr<StepGate> gate)
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    m_indexGate = std::move(gate);
}

std::shared_ptr<StepGate> PortTable::GetIndexGate() const
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    return m_indexGate;
}

Port* PortTable::Find(int32_t number)
{
    if (number < 0 || number >= KNTR4_MAX_PORTS) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held[number] ? m_ports[number].get() : nullptr;
}

}  // namespace kinetra
