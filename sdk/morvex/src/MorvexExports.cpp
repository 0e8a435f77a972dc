// The C interface: each export finds its transform in the handle table (a null or unknown handle
// gives MORVEX_E_HANDLE), catches every exception and maps it to a result.
#include <map>
#include <memory>
#include <mutex>

#include "Morvex.h"
#include "MorvexTransform.h"

using morvex::MorvexTransform;

namespace {

// Guards the table alone. It is released before a transform is called, so a long call on one
// handle does not hold up the others.
std::mutex g_tableLock;
// The key is the transform's own address, which is also the handle the host gets; no two living
// transforms can share it.
std::map<void*, std::shared_ptr<MorvexTransform>> g_table;

// Gives out a shared reference, so a transform stays alive for a call in progress even when
// MORVEX_Release erases its entry meanwhile.
std::shared_ptr<MorvexTransform> Find(void* handle)
{
    std::lock_guard<std::mutex> guard(g_tableLock);
    const auto found = g_table.find(handle);
    return found == g_table.end() ? nullptr : found->second;
}

template <typename Call>
int32_t WithTransform(void* handle, Call call)
{
    try {
        const std::shared_ptr<MorvexTransform> transform = Find(handle);
        return transform == nullptr ? MORVEX_E_HANDLE : call(*transform);
    } catch (...) {
        return MORVEX_E_SYSTEM;
    }
}

}  // namespace

extern "C" {

int32_t MORVEX_Create(void** handle, const MorvexCreateParam* param)
{
    if (handle == nullptr || param == nullptr)
        return MORVEX_E_PARAM;
    try {
        std::unique_ptr<MorvexTransform> transform;
        const int32_t result = MorvexTransform::Create(*param, transform);
        if (result != MORVEX_OK)
            return result;
        // Taken before the move below, after which get() would return null.
        void* key = transform.get();
        std::lock_guard<std::mutex> guard(g_tableLock);
        g_table.emplace(key, std::shared_ptr<MorvexTransform>(std::move(transform)));
        *handle = key;
        // The handle is written only once the table owns the transform; on every failure the
        // host's variable stays as it was.
        return MORVEX_OK;
    } catch (...) {
        return MORVEX_E_SYSTEM;
    }
}

int32_t MORVEX_RegisterDetailDataCallBack(void* handle, MorvexDetailDataCallBack callback,
                                          void* user)
{
    return WithTransform(handle,
                         [&](MorvexTransform& t) { return t.RegisterCallBack(callback, user); });
}

int32_t MORVEX_Start(void* handle, int32_t, int32_t)
{
    return WithTransform(handle, [](MorvexTransform& t) { return t.Start(); });
}

int32_t MORVEX_InputData(void* handle, int32_t, const void* data, int32_t length)
{
    return WithTransform(handle, [&](MorvexTransform& t) {
        return t.InputData(static_cast<const uint8_t*>(data), length);
    });
}

int32_t MORVEX_Stop(void* handle)
{
    return WithTransform(handle, [](MorvexTransform& t) { return t.Stop(); });
}

int32_t MORVEX_Release(void* handle)
{
    // Declared outside the locked block, so that if this is the last reference, the destructor
    // runs after the table lock is released.
    std::shared_ptr<MorvexTransform> transform;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        const auto found = g_table.find(handle);
        if (found == g_table.end())
            return MORVEX_E_HANDLE;
        // Taking and erasing the entry under one lock lets only one of two competing releases go
        // on; the other gets MORVEX_E_HANDLE.
        transform = std::move(found->second);
        g_table.erase(found);
    }
    try {
        // Another thread may still hold the transform for a moment; closing it here keeps the
        // promise that no callback follows.
        transform->Close();
    } catch (...) {
        // The entry is already gone, so releasing the handle again gives MORVEX_E_HANDLE.
        return MORVEX_E_SYSTEM;
    }
    return MORVEX_OK;
}

}  // extern "C"
