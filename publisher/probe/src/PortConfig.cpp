#include "probe/PortConfig.h"

#include <new>

namespace mediaprobe {

PortConfig* PortConfig::instance()
{
    // Lives until the process ends; never freed.
    static std::atomic<PortConfig*> s_instance{nullptr};
    PortConfig* current = s_instance.load();
    if (current != nullptr)
        return current;
    auto* made = new (std::nothrow) PortConfig();
    if (made == nullptr)
        return nullptr;
    if (!s_instance.compare_exchange_strong(current, made)) {
        delete made;  // another thread made it first
        return current;
    }
    return made;
}

}  // namespace mediaprobe
