// The local IPv4 address that the publisher's URLs carry: the first up, non-loopback IPv4
// interface address, looked up until one lookup succeeds and cached from then on; until then the
// loopback address, which players on this machine can still reach.
// Any thread: the cache is guarded by its own lock.
#pragma once

#include <functional>
#include <mutex>
#include <string>

struct ifaddrs;

namespace mediaprobe {

class LocalIpv4Cache {
public:
    // Writes a dotted address to its argument and answers true, or answers false with the
    // address to use meanwhile (if any) written.
    using Lookup = std::function<bool(std::string&)>;

    explicit LocalIpv4Cache(Lookup lookup);

    // Writes the cached address, else what the failed lookup gave meanwhile, to `out`; true only
    // when this very call looked up and succeeded, false when it used the cache or the lookup
    // failed.
    bool Get(std::string& out);

private:
    Lookup m_lookup;
    std::mutex m_mutex;
    std::string m_address;
    bool m_found = false;
};

// Writes the first address of an interface in the list that is up, IPv4 and not loopback (the
// host name of a Linux machine often resolves to 127.0.1.1, which no peer can reach) and answers
// true; with none, writes the loopback address, so that a URL still names a host, and answers
// false.
bool ChooseInterfaceIpv4(const ifaddrs* interfaces, std::string& out);

// ChooseInterfaceIpv4 over this machine's interfaces.
bool LookUpInterfaceIpv4(std::string& out);

// The process-wide cache over LookUpInterfaceIpv4.
bool GetLocalIpv4(std::string& out);

}  // namespace mediaprobe
