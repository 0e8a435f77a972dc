/*
 * Hands out ids counting up from 0 and maps them to shared sessions. The lock covers only the map:
 * sessions are closed outside it, so a slow close does not hold up lookups, and a host callback
 * may use the C interface meanwhile.
 */
#include "SessionTable.h"

#include <limits>

namespace ravlink {

SessionTable& SessionTable::Instance()
{
    static SessionTable table;
    return table;
}

int32_t SessionTable::Create(const std::string& url)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The largest value is never handed out, so the increment below cannot overflow.
    if (m_nextId == std::numeric_limits<int32_t>::max())
        return -1;
    const int32_t id = m_nextId++;
    m_sessions.emplace(id, std::make_shared<RvlSession>(id, url));
    return id;
}

std::shared_ptr<RvlSession> SessionTable::Find(int32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(id);
    return it == m_sessions.end() ? nullptr : it->second;
}

std::shared_ptr<RvlSession> SessionTable::Take(int32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return nullptr;
    // Moved out before the erase, which destroys the entry.
    std::shared_ptr<RvlSession> session = std::move(it->second);
    m_sessions.erase(it);
    return session;
}

void SessionTable::CloseAll()
{
    std::map<int32_t, std::shared_ptr<RvlSession>> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sessions.swap(m_sessions);
    }
    for (auto& entry : sessions)
        entry.second->Close();
}

}  // namespace ravlink
