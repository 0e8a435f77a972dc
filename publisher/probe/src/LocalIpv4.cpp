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
    // True is returned just once, by the call that found the address; later calls fill out but
    // return false.
    if (m_found) {
        out = m_address;
        return false;
    }
    std::string address;
    m_found = m_lookup && m_lookup(address);
    if (m_found)
        m_address = address;
    out = address;
    return m_found;
}

bool ChooseInterfaceIpv4(const ifaddrs* interfaces, std::string& out)
{
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        // Drops 127.x.x.x addresses even on an interface that is not flagged as loopback.
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
            out = text;
            return true;
        }
    }
    out = "127.0.0.1";
    return false;
}

bool LookUpInterfaceIpv4(std::string& out)
{
    ifaddrs* interfaces = nullptr;
    // A null list yields the same loopback fallback as a list without a match.
    if (getifaddrs(&interfaces) != 0)
        return ChooseInterfaceIpv4(nullptr, out);
    const bool found = ChooseInterfaceIpv4(interfaces, out);
    freeifaddrs(interfaces);
    return found;
}

bool GetLocalIpv4(std::string& out)
{
    static LocalIpv4Cache s_cache(LookUpInterfaceIpv4);
    return s_cache.Get(out);
}

}  // namespace mediaprobe
