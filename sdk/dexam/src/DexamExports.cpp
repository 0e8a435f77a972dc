// The C interface: handles are the capture sessions themselves, known to a table so that a null
// or stale handle fails cleanly; one lock per call orders the calls on all handles.
#include "Dexam.h"

#include <map>
#include <memory>
#include <mutex>

#include "CaptureSession.h"

namespace {

using dexam::CaptureSession;

// Each key is the session's own address, so a handle passed in is compared with the keys and not
// dereferenced until it is found.
struct Table {
    std::mutex lock;
    std::map<void*, std::unique_ptr<CaptureSession>> sessions;
};

Table& Sessions()
{
    static Table table;
    return table;
}

// Looks the handle up and runs the call with the lock still held, so the session cannot be
// destroyed midway; a Dexam_Stop waiting for its capture thread makes calls on other handles wait
// too.
template <typename Call>
int32_t OnSession(void* handle, Call call)
{
    Table& table = Sessions();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.sessions.find(handle);
    if (found == table.sessions.end())
        return DEXAM_E_HANDLE;
    try {
        return call(*found->second);
    } catch (...) {
        // No exception may cross the C interface; one such as std::system_error from starting the
        // thread becomes this code.
        return DEXAM_E_ENCODER;
    }
}

}  // namespace

extern "C" {

void* Dexam_CreateHandle(void)
{
    try {
        auto session = std::make_unique<CaptureSession>();
        // Read before the move; moving the unique_ptr leaves the session at the same address, so
        // the key stays right.
        void* handle = session.get();
        Table& table = Sessions();
        std::lock_guard<std::mutex> guard(table.lock);
        table.sessions[handle] = std::move(session);
        return handle;
    } catch (...) {
        return nullptr;
    }
}

int32_t Dexam_RegisterStreamCallBack(void* handle, DexamStreamCallBack callback, void* user)
{
    return OnSession(
        handle, [&](CaptureSession& session) { return session.RegisterCallBack(callback, user); });
}

int32_t Dexam_SetStreamPara(void* handle, const _ENCODED_STREAM_PARA_* para)
{
    return OnSession(handle, [&](CaptureSession& session) {
        return para == nullptr ? DEXAM_E_PARAM : session.SetPara(*para);
    });
}

int32_t Dexam_Start(void* handle)
{
    return OnSession(handle, [](CaptureSession& session) { return session.Start(); });
}

int32_t Dexam_Stop(void* handle)
{
    return OnSession(handle, [](CaptureSession& session) { return session.Stop(); });
}

int32_t Dexam_GetCaptureResult(void* handle)
{
    return OnSession(handle, [](CaptureSession& session) { return session.CaptureResult(); });
}

void Dexam_DestroyHandle(void* handle)
{
    // Declared outside the inner block so that it outlives the guard; the entry is erased by then,
    // and a second destroy of the handle returns early.
    std::unique_ptr<CaptureSession> doomed;
    {
        Table& table = Sessions();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.sessions.find(handle);
        if (found == table.sessions.end())
            return;
        doomed = std::move(found->second);
        table.sessions.erase(found);
    }
    // Stops and joins outside the table's lock.
}

}  // extern "C"
