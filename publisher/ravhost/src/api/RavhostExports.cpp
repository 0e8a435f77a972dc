// The C interface: each export hands over to the process's one server and turns any exception
// into a code, so nothing unwinds into the caller.
#include "Ravhost.h"

#include "api/RavhostServer.h"

using ravhost::RavhostServer;

namespace {
// Runs an export's body at once and passes its code through; the lambdas may capture arguments by
// reference because they finish before the export returns.
template <typename Call>
int32_t Guarded(Call call)
{
    try {
        return call();
    } catch (...) {
        // Whatever was thrown, such as std::bad_alloc from an allocation or std::system_error from
        // a mutex, becomes this one code, so the caller cannot tell them apart.
        return RVH_E_SYSTEM;
    }
}
}  // namespace

extern "C" {

int32_t RVH_Create(int32_t typeMask, RvhServerConfig config)
{
    return Guarded([&] { return RavhostServer::Instance().Create(typeMask, config); });
}

int32_t RVH_Start(int32_t maxConnections)
{
    return Guarded([&] { return RavhostServer::Instance().Start(maxConnections); });
}

int32_t RVH_Stop(void)
{
    return Guarded([] { return RavhostServer::Instance().Stop(); });
}

int32_t RVH_Destroy(void)
{
    return Guarded([] { return RavhostServer::Instance().Destroy(); });
}

RVH_PUBLISH RVH_CreatePublish(const RvhPublishInfo* info)
{
    // The result here is a handle and not a code, so Guarded does not fit; null stands for a
    // refusal and for an exception alike.
    try {
        return RavhostServer::Instance().CreatePublish(info);
    } catch (...) {
        return nullptr;
    }
}

int32_t RVH_SetPublishParam(RVH_PUBLISH publish, const RvhPublishParam* param)
{
    return Guarded([&] { return RavhostServer::Instance().SetPublishParam(publish, param); });
}

int32_t RVH_StartPublish(RVH_PUBLISH publish)
{
    return Guarded([&] { return RavhostServer::Instance().StartPublish(publish); });
}

int32_t RVH_InputData(RVH_PUBLISH publish, int32_t dataType, const void* data, int32_t length)
{
    // Checked before the handle is looked up: a nonzero type with a dead handle gives RVH_E_PARAM,
    // not RVH_E_HANDLE.
    if (dataType != 0)
        return RVH_E_PARAM;
    return Guarded([&] { return RavhostServer::Instance().InputData(publish, data, length); });
}

int32_t RVH_StopPublish(RVH_PUBLISH publish)
{
    return Guarded([&] { return RavhostServer::Instance().StopPublish(publish); });
}

int32_t RVH_DestroyPublish(RVH_PUBLISH publish)
{
    return Guarded([&] { return RavhostServer::Instance().DestroyPublish(publish); });
}

}  // extern "C"
