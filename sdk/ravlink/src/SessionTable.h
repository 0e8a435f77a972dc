// The process-wide table from session id to session, behind the C interface. Ids are never reused,
// so a stale id cannot reach a newer session.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "RvlSession.h"

namespace ravlink {

class SessionTable {
public:
    static SessionTable& Instance();

    // The new session's id, or -1 when the ids are used up.
    int32_t Create(const std::string& url);
    // Null for an unknown id. The caller's reference keeps the session alive during its call.
    std::shared_ptr<RvlSession> Find(int32_t id) const;
    // Takes the session out of the table; null for an unknown id.
    std::shared_ptr<RvlSession> Take(int32_t id);
    // Closes and removes every session.
    void CloseAll();

private:
    mutable std::mutex m_mutex;
    int32_t m_nextId = 0;
    std::map<int32_t, std::shared_ptr<RvlSession>> m_sessions;
};

}  // namespace ravlink
