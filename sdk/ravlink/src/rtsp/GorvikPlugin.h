// The RTSP client plug-in, loaded at run time and initialised while any session holds it. Each
// holder gets a lease; the last lease to go uninitialises the plug-in. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "RvlStream.h"

namespace ravlink {

class GorvikPlugin {
public:
    // libGorvik.so in the folder of the running program.
    static std::string DefaultPath();
    // A lease on the plug-in at `path`, or null with `*error` = RVL_ERR_PLUGIN_LOAD when it cannot
    // be loaded, lacks an export or fails to initialise.
    static std::shared_ptr<GorvikPlugin> Acquire(const std::string& path, int32_t* error);

    ~GorvikPlugin();
    GorvikPlugin(const GorvikPlugin&) = delete;
    GorvikPlugin& operator=(const GorvikPlugin&) = delete;

    int32_t Create(StreamParam* param, INetStream** stream) const;
    int32_t Destroy(INetStream* stream) const;

    struct Exports {
        PFN_MODULE_Init init = nullptr;
        PFN_MODULE_UnInit uninit = nullptr;
        PFN_MODULE_Create create = nullptr;
        PFN_MODULE_Destroy destroy = nullptr;
    };

private:
    GorvikPlugin(std::string path, Exports exports);

    const std::string m_path;
    const Exports m_exports;
};

}  // namespace ravlink
