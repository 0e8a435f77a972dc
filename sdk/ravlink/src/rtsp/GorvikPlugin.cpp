/*
 * Loads plug-ins by path and shares each among its holders through counted leases. Acquire loads
 * the library on the first request for a path and initialises it when the count leaves zero; a
 * lease's destructor uninitialises it when the count returns to zero. g_mutex covers the table,
 * the counts and the init and uninit calls, so that these cannot overlap.
 */
#include "GorvikPlugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "Ravlink.h"

namespace ravlink {

namespace {

struct LoadedPlugin {
    GorvikPlugin::Exports exports;
    int leases = 0;
};

// Plug-ins stay mapped for the life of the process: a plug-in's threads may still be winding down
// after its last stream was destroyed, so unmapping its code early is never safe.
std::mutex g_mutex;
std::map<std::string, LoadedPlugin> g_loaded;

bool Load(const std::string& path, GorvikPlugin::Exports* exports)
{
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
    // the plug-in's symbols out of the lookup for libraries loaded after it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    exports->init = reinterpret_cast<PFN_MODULE_Init>(dlsym(handle, "MODULE_Init"));
    exports->uninit = reinterpret_cast<PFN_MODULE_UnInit>(dlsym(handle, "MODULE_UnInit"));
    exports->create = reinterpret_cast<PFN_MODULE_Create>(dlsym(handle, "MODULE_Create"));
    exports->destroy = reinterpret_cast<PFN_MODULE_Destroy>(dlsym(handle, "MODULE_Destroy"));
    if (exports->init != nullptr && exports->uninit != nullptr && exports->create != nullptr &&
        exports->destroy != nullptr)
        return true;
    dlclose(handle);  // nothing of it has run yet
    return false;
}

}  // namespace

std::string GorvikPlugin::DefaultPath()
{
    char exe[4096];
    // readlink writes no terminator, so the string is built from the returned length. When it
    // fails, the folder falls back to the working directory.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string folder = length > 0 ? std::string(exe, static_cast<std::size_t>(length)) : ".";
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : folder.substr(0, slash);
    return folder + "/libGorvik.so";
}

std::shared_ptr<GorvikPlugin> GorvikPlugin::Acquire(const std::string& path, int32_t* error)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_loaded.find(path);
    if (it == g_loaded.end()) {
        Exports exports;
        if (!Load(path, &exports)) {
            *error = RVL_ERR_PLUGIN_LOAD;
            return nullptr;
        }
        it = g_loaded.emplace(path, LoadedPlugin{exports, 0}).first;
    }
    LoadedPlugin& plugin = it->second;
    // A failed init leaves the entry in the table with no lease, so the next Acquire tries init
    // again without loading the library again.
    if (plugin.leases == 0 && plugin.exports.init() != GORVIK_OK) {
        *error = RVL_ERR_PLUGIN_LOAD;
        return nullptr;
    }
    ++plugin.leases;
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<GorvikPlugin>(new GorvikPlugin(path, plugin.exports));
}

GorvikPlugin::GorvikPlugin(std::string path, Exports exports)
    : m_path(std::move(path)), m_exports(exports)
{
}

GorvikPlugin::~GorvikPlugin()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    LoadedPlugin& plugin = g_loaded.at(m_path);
    // Still under the lock: an Acquire on another thread waits until uninit is done and then
    // initialises anew.
    if (--plugin.leases == 0)
        plugin.exports.uninit();
}

int32_t GorvikPlugin::Create(StreamParam* param, INetStream** stream) const
{
    return m_exports.create(param, stream);
}

int32_t GorvikPlugin::Destroy(INetStream* stream) const
{
    return m_exports.destroy(stream);
}

}  // namespace ravlink
