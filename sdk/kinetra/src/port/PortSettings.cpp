/*
 * Guards a port's key and display settings with one mutex: readers get copies, so nothing they
 * hold changes under them, and writers replace whole values.
 */
#include "port/PortSettings.h"

#include <utility>

namespace kinetra {

void PortSettings::Reset()
{
    // SetKey locks the mutex itself, so it runs before the lock below; the version goes up rather
    // than back to zero.
    SetKey({});
    std::lock_guard<std::mutex> lock(m_mutex);
    m_display = DisplaySettings();
}

void PortSettings::SetKey(std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_key.bytes = std::move(bytes);
    ++m_key.version;
}

SecretKey PortSettings::Key() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_key;
}

uint64_t PortSettings::KeyVersion() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_key.version;
}

DisplaySettings PortSettings::Display() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_display;
}

uint32_t PortSettings::ChangeDisplay(const std::function<uint32_t(DisplaySettings&)>& change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    DisplaySettings changed = m_display;
    // `change` runs with the mutex held, so it must not call this object's methods, which would
    // lock it again.
    const uint32_t code = change(changed);
    if (code == KNTR4_ERR_NONE) {
        m_display = changed;
    }
    return code;
}

}  // namespace kinetra
