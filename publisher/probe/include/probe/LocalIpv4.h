// The local IPv4 address that the publisher's URLs carry: the first up, non-loopback IPv4
// interface address, looked up until one lookup succeeds and cached from then on.
// Any thread: the cache is guarded by its own lock.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace mediaprobe {

class LocalIpv4Cache {
public:
    // Writes a dotted address to its argument, or answers false.
    using Lookup = std::function<bool(std::string&)>;

    explicit LocalIpv4Cache(Lookup lookup);

    // Writes the cached address (empty before a lookup has succeeded) to `out`; true only when
    // this very call looked up and succeeded, false when it used the cache or the lookup failed.
    bool Get(std::string& out);

private:
    Lookup m_lookup;
    std::mutex m_mutex;
    std::string m_address;
    bool m_found = false;
};

// The first address of an interface that is up, IPv4 and not loopback (the host name of a Linux
// machine often resolves to 127.0.1.1, which no peer can reach).
bool LookUpInterfaceIpv4(std::string& out);

// The process-wide cache over LookUpInterfaceIpv4.
bool GetLocalIpv4(std::string& out);

}  // namespace mediaprobe
