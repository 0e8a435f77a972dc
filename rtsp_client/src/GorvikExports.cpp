// The plug-in's C interface: thin shims over RTSPStream that never let an exception out.
#include <new>

#include "GorvikLog.h"
#include "RTSPStream.h"
#include "RvlStream.h"
#include "vrt.h"

#define GORVIK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Writes *stream on success alone; a failed creation leaves the caller's pointer as it was.
int32_t CreateStream(const char* func, StreamParam* param, INetStream** stream)
{
    // Every stream operation reads the block: a stream without one could only crash later.
    if (stream == nullptr || param == nullptr) {
        return GORVIK_ERR_BAD_PARAMETER;
    }
    INetStream* created = nullptr;
    // An exception may not cross the C boundary, so whatever construction throws becomes
    // GORVIK_ERR_CREATE.
    try {
        created = new gorvik::RTSPStream(param);
    } catch (...) {
        created = nullptr;
    }
    if (created == nullptr) {
        GORVIK_LOG(5, func, "RTSPStream CreateNew failed,url[%d]",
                   static_cast<int>(
                       reinterpret_cast<uintptr_t>(param != nullptr ? param->szUrl : nullptr)));
        return GORVIK_ERR_CREATE;
    }
    *stream = created;
    return GORVIK_OK;
}

}  // namespace

// The runtime comes up first; if it fails, Kesmo_Init isn't called and the host gets
// GORVIK_ERR_RUNTIME_INIT.
GORVIK_EXPORT int32_t MODULE_Init()
{
    if (VRT_Init() != 0) {
        GORVIK_LOG(5, "MODULE_Init", "VRT_Init failed");
        return GORVIK_ERR_RUNTIME_INIT;
    }
    Kesmo_Init("log4cxx.properties", 0);
    return GORVIK_OK;
}

GORVIK_EXPORT int32_t MODULE_UnInit()
{
    VRT_Fini();
    Kesmo_Fini();
    return GORVIK_OK;
}

// Does the same as RTSPC_Create; the two differ in the function name that a failure logs.
GORVIK_EXPORT int32_t MODULE_Create(StreamParam* param, INetStream** stream)
{
    return CreateStream("MODULE_Create", param, stream);
}

GORVIK_EXPORT int32_t RTSPC_Create(StreamParam* param, INetStream** stream)
{
    return CreateStream("RTSPC_Create", param, stream);
}

GORVIK_EXPORT int32_t MODULE_Destroy(INetStream* stream)
{
    if (stream == nullptr) {
        return GORVIK_ERR_BAD_PARAMETER;
    }
    // Deleting through the interface runs the RTSPStream destructor, which closes a session still
    // open. The host's pointer is dead afterwards, and a second destroy with it would be a double
    // delete.
    delete stream;
    return GORVIK_OK;
}

GORVIK_EXPORT int32_t RTSPC_Destroy(INetStream* stream)
{
    return MODULE_Destroy(stream);
}
