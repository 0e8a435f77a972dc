// The C interface: thin shims over the publish manager that turn every exception into a code.
#include "Pelliton.h"
#include "api/PublishManager.h"

using pelliton::PublishManager;

namespace {
// Runs `call` on the one manager and passes its code on. Instance() is called inside the try
// block, so an exception while the manager is first built becomes a code as well; none may unwind
// into a host that uses the C interface.
template <typename Call>
PelError Guarded(Call call)
{
    try {
        return call(PublishManager::Instance());
    } catch (const std::bad_alloc&) {
        // Handlers are tried in order, so this one has to precede the catch-all for a memory
        // shortage to keep its own code.
        return PEL_ERR_NO_MEMORY;
    } catch (...) {
        return PEL_ERR_SYSTEM;
    }
}
}  // namespace

extern "C" {

// Has to succeed before the other exports do anything: until then they return PEL_ERR_WRONG_STATE,
// as does a second Create without a Destory between.
__attribute__((visibility("default"))) PelError HLS_RVH_Create(int32_t serverType, int32_t port)
{
    return Guarded([&](PublishManager& m) { return m.Create(serverType, port); });
}

// Deletes the remaining sessions too, so slot indices handed out earlier no longer name a publish.
__attribute__((visibility("default"))) PelError HLS_RVH_Destory(void)
{
    return Guarded([](PublishManager& m) { return m.Destroy(); });
}

__attribute__((visibility("default"))) PelError HLS_RVH_Start(int32_t workerThreads)
{
    return Guarded([&](PublishManager& m) { return m.Start(workerThreads); });
}

// Keeps the sessions and their slots. After another Start, each publish needs its own StartPublish
// again.
__attribute__((visibility("default"))) PelError HLS_RVH_Stop(void)
{
    return Guarded([](PublishManager& m) { return m.Stop(); });
}

// Success is any value from 0 up, so callers test for a negative result and not for a nonzero one.
__attribute__((visibility("default"))) PelError HLS_RVH_CreatePublish(const PelPublishInfo* info)
{
    return Guarded([&](PublishManager& m) { return m.CreatePublish(info); });
}

__attribute__((visibility("default"))) PelError HLS_RVH_SetMsgCallBack(
    int32_t index, RvhPublishMsgCallback callback, void* user)
{
    return Guarded([&](PublishManager& m) { return m.SetMsgCallBack(index, callback, user); });
}

__attribute__((visibility("default"))) PelError HLS_RVH_DestoryPublish(int32_t index)
{
    return Guarded([&](PublishManager& m) { return m.DestroyPublish(index); });
}

__attribute__((visibility("default"))) PelError HLS_RVH_StartPublish(int32_t index)
{
    return Guarded([&](PublishManager& m) { return m.StartPublish(index); });
}

__attribute__((visibility("default"))) PelError HLS_RVH_StopPublish(int32_t index)
{
    return Guarded([&](PublishManager& m) { return m.StopPublish(index); });
}

__attribute__((visibility("default"))) PelError HLS_RVH_SetPublishParam(int32_t index, int32_t type,
                                                                        const void* body,
                                                                        int32_t size)
{
    return Guarded([&](PublishManager& m) { return m.SetPublishParam(index, type, body, size); });
}

// Data is taken only between StartPublish and StopPublish; at other times the result is
// PEL_ERR_WRONG_STATE.
__attribute__((visibility("default"))) PelError HLS_RVH_InputData(int32_t index, int32_t dataType,
                                                                  const void* data, int32_t length)
{
    return Guarded([&](PublishManager& m) { return m.InputData(index, dataType, data, length); });
}

}  // extern "C"
