// The C interface: each call finds its session in the table and forwards; nothing escapes as an
// exception.
#include "Ravlink.h"

#include <exception>
#include <memory>

#include "SessionTable.h"

using ravlink::RvlSession;
using ravlink::SessionTable;

namespace {

// Holds a shared reference for the whole call, so an RVL_Destroy on another thread can take the
// session out of the table but not free it under the call.
template <typename Call>
int32_t WithSession(int32_t id, Call call)
{
    try {
        const std::shared_ptr<RvlSession> session = SessionTable::Instance().Find(id);
        return session ? call(*session) : RVL_ERR_INVALID_SESSION;
    } catch (const std::exception&) {
        return RVL_ERR_CONNECT;
    }
}

}  // namespace

extern "C" {

int32_t RVL_Create(const char* url, int32_t /*reserved*/)
{
    if (url == nullptr || *url == '\0')
        return -1;
    try {
        return SessionTable::Instance().Create(url);
    } catch (const std::exception&) {
        return -1;
    }
}

// RvlSession::Open works from a copy of the settings, so a timeout set after it has begun does not
// change that open.
int32_t RVL_SetTimeout(int32_t id, int32_t timeoutMs)
{
    return WithSession(id, [&](RvlSession& s) { return s.SetTimeout(timeoutMs); });
}

// For mode 2 a port of 0 becomes 80; for modes 0 and 1 the port must still lie in 0 to 65535 but
// is then dropped.
int32_t RVL_SetTransmitMode(int32_t id, int32_t mode, int32_t port)
{
    return WithSession(id, [&](RvlSession& s) { return s.SetTransmitMode(mode, port); });
}

int32_t RVL_SetMsgCallBack(int32_t id, RvlMsgCallback callback, void* user)
{
    return WithSession(id, [&](RvlSession& s) { return s.SetMsgCallback(callback, user); });
}

int32_t RVL_Open(int32_t id, RvlDataCallback callback, void* user)
{
    return WithSession(id, [&](RvlSession& s) { return s.Open(callback, user); });
}

// The id stays in the table: a second close returns 0, and a later open gives RVL_ERR_WRONG_STATE.
int32_t RVL_Close(int32_t id)
{
    return WithSession(id, [](RvlSession& s) { return s.Close(); });
}

int32_t RVL_Destroy(int32_t id)
{
    try {
        // Taken out before it is closed, so later calls with this id find nothing, and of two
        // concurrent destroys only one gets the session.
        const std::shared_ptr<RvlSession> session = SessionTable::Instance().Take(id);
        return session ? session->Close() : RVL_ERR_INVALID_SESSION;
    } catch (const std::exception&) {
        return RVL_ERR_CONNECT;
    }
}

}  // extern "C"
