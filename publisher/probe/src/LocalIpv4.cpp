#include "probe/LocalIpv4.h"

#include <utility>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace mediaprobe {

LocalIpv4Cache::LocalIpv4Cache(Lookup lookup) : m_lookup(std::move(lookup)) {}

bool LocalIpv4Cache::Get(std::string& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool looked = false;
    if (!m_found) {
        std::string address;
        if (m_lookup && m_lookup(address)) {
            m_address = address;
            m_found = true;
            looked = true;
        }
    }
    out = m_address;
    return looked;
}

bool LookUpInterfaceIpv4(std::string& out)
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* entry = interfaces; entry != nullptr && !found; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
            out = text;
            found = true;
        }
    }
    freeifaddrs(interfaces);
    return found;
}

bool GetLocalIpv4(std::string& out)
{
    static LocalIpv4Cache s_cache(LookUpInterfaceIpv4);
    return s_cache.Get(out);
}

}  // namespace mediaprobe
