#include "port/PortSettings.h"

#include <utility>

namespace kinetra {

void PortSettings::Reset()
{
    SetKey({});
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

}  // namespace kinetra
