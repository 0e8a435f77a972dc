// The publisher's process-wide helpers: ports, the local address, stream names and task ids.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "probe/LocalIpv4.h"
#include "probe/PortConfig.h"
#include "probe/TaskHelpers.h"

namespace {

using namespace mediaprobe;

// Checks the helpers that publishing tasks share within one process: the port settings, task ids,
// random stream names, the machine's IPv4 address and the test for a free TCP port. Ports and ids
// live as long as the process, so their tests depend on what ran before: the default ports are
// read before the setters are called, and ids are compared with the first one drawn. The address
// is tested in layers, first the cache over a scripted lookup, then the choice from a made-up
// interface list, and last the real machine.
TEST(PortConfig, KeepsThePortsOfOneInstance)
{
    PortConfig* config = PortConfig::instance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(PortConfig::instance(), config);
    EXPECT_EQ(config->GetRtspPort(), 554);
    EXPECT_EQ(config->GetHttpPort(), 8554);
    EXPECT_EQ(config->GetRtmpPort(), 1935);
    config->SetRtspPort(8001);
    config->SetHttpPort(8002);
    config->SetRtmpPort(8003);
    // Read through a fresh instance() call to show that the values belong to the shared object.
    // They stay set after the test ends.
    EXPECT_EQ(PortConfig::instance()->GetRtspPort(), 8001);
    EXPECT_EQ(PortConfig::instance()->GetHttpPort(), 8002);
    EXPECT_EQ(PortConfig::instance()->GetRtmpPort(), 8003);
}

TEST(TaskIds, CountUpAndAreNeverReused)
{
    // Taken as the base instead of a fixed number, because other code in the process may have
    // drawn ids already.
    const int first = NextTaskId();
    EXPECT_GE(first, 0);
    EXPECT_EQ(NextTaskId(), first + 1);
    EXPECT_EQ(NextTaskId(), first + 2);
}

TEST(StreamNames, AreFiveToNineteenLowerCaseLettersAndDigits)
{
    // Lengths 5 to 19 make 15 values. Over 2000 names an even draw gives each about 133 times, so
    // a missing length points to a wrong range and not to bad luck.
    std::set<std::size_t> lengths;
    bool letters = false;
    bool digits = false;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = MakeStreamName();
        ASSERT_GE(name.size(), 5u);
        ASSERT_LE(name.size(), 19u);
        lengths.insert(name.size());
        for (char c : name) {
            ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << name;
            // The assertion above leaves only letters and digits, and digits come before letters
            // in ASCII, so one comparison is enough to tell them apart.
            letters |= c >= 'a';
            digits |= c <= '9';
        }
    }
    EXPECT_EQ(lengths.size(), 15u);
    EXPECT_TRUE(letters);
    EXPECT_TRUE(digits);
}

// Names drawn within one second differ: they do not come from a clock-seeded generator.
TEST(StreamNames, DifferFromCallToCall)
{
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.insert(MakeStreamName());
    // The set drops repeats, so a single name drawn twice would leave 19.
    EXPECT_EQ(names.size(), 20u);
}

TEST(StreamNames, AreDrawnAgainWhileTaken)
{
    std::set<std::string> offered;
    const std::string name = MakeStreamName([&offered](const std::string& candidate) {
        offered.insert(candidate);
        // True means the name is taken. The candidate is stored first, so the set holds 1, 2 and 3
        // names for the refused ones and 4 for the one let through.
        return offered.size() <= 3;
    });
    EXPECT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered.count(name), 1u);
    // When every candidate is taken the search gives up with an empty name instead of running
    // forever, so an empty result has to be treated as a failure.
    EXPECT_EQ(MakeStreamName([](const std::string&) { return true; }), "");
}

TEST(LocalIpv4, LooksUpUntilOneLookupSucceeds)
{
    int lookups = 0;
    bool succeed = false;
    // The lookup reads succeed by reference, so the test can switch it from failing to working
    // between calls. It writes an address even when it fails, and the cache is expected to hand
    // that one on.
    LocalIpv4Cache cache([&](std::string& out) {
        ++lookups;
        if (!succeed) {
            out = "127.0.0.1";
            return false;
        }
        out = "192.0.2.7";
        return true;
    });
    std::string address = "stale";
    // Meanwhile the address the failed lookup gives.
    EXPECT_FALSE(cache.Get(address));
    EXPECT_EQ(address, "127.0.0.1");
    succeed = true;
    EXPECT_TRUE(cache.Get(address));
    EXPECT_EQ(address, "192.0.2.7");
    // False here does not mean the address is missing: true marks the call whose lookup succeeded,
    // and later calls fill in the kept address without another lookup, which is why the count
    // stays at 2.
    EXPECT_FALSE(cache.Get(address));
    EXPECT_EQ(address, "192.0.2.7");
    EXPECT_EQ(lookups, 2);
}

// The interfaces a machine may list, and the address its URLs then carry.
TEST(LocalIpv4, ChoosesAReachableAddressElseTheLoopbackOne)
{
    struct Interface {
        const char* address;  // IPv4, or null for an interface without one
        unsigned flags;
    };
    struct Case {
        std::vector<Interface> interfaces;
        const char* chosen;
        bool reachable;
    };
    const unsigned up = IFF_UP;
    const unsigned loopback = IFF_UP | IFF_LOOPBACK;
    const Case cases[] = {
        {{{"127.0.0.1", loopback}, {"192.0.2.7", up}, {"10.0.0.2", up}}, "192.0.2.7", true},
        {{{"127.0.0.1", loopback}}, "127.0.0.1", false},
        // Down, without an IPv4 address, or a loopback address on another interface.
        {{{"127.0.0.1", loopback}, {"192.0.2.7", 0}, {nullptr, up}, {"127.0.1.1", up}},
         "127.0.0.1",
         false},
        {{{nullptr, up}, {"10.0.0.2", up}}, "10.0.0.2", true},
        {{}, "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        // Both vectors get their full size at once, because the list entries point into them and
        // growing either would leave those pointers dangling.
        std::vector<sockaddr_in> addresses(c.interfaces.size());
        std::vector<ifaddrs> list(c.interfaces.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i] = ifaddrs{};
            list[i].ifa_flags = c.interfaces[i].flags;
            // Without an address ifa_addr stays null from the reset above, as getifaddrs may also
            // report it, so the chooser has to test the pointer before reading the family.
            if (c.interfaces[i].address != nullptr) {
                addresses[i].sin_family = AF_INET;
                ASSERT_EQ(inet_pton(AF_INET, c.interfaces[i].address, &addresses[i].sin_addr), 1);
                list[i].ifa_addr = reinterpret_cast<sockaddr*>(&addresses[i]);
            }
            list[i].ifa_next = i + 1 < list.size() ? &list[i + 1] : nullptr;
        }
        std::string chosen;
        // An empty list is passed as an explicit null, since data() of an empty vector need not be
        // null.
        EXPECT_EQ(ChooseInterfaceIpv4(list.empty() ? nullptr : list.data(), chosen), c.reachable)
            << c.chosen;
        EXPECT_EQ(chosen, c.chosen);
    }
}

TEST(LocalIpv4, IsNeverALoopbackAddress)
{
    std::string address;
    // A machine with loopback alone has nothing to compare, so the test is skipped there instead
    // of failing.
    if (!LookUpInterfaceIpv4(address))
        GTEST_SKIP() << "no IPv4 interface besides loopback";
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    EXPECT_NE(ntohl(parsed.s_addr) >> 24, 127u) << address;
    std::string cached;
    GetLocalIpv4(cached);
    EXPECT_EQ(cached, address);
}

TEST(TcpPorts, AreTakenWhileAnotherSocketHoldsThem)
{
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 from the zeroed address, so the system picks a free one and the test
    // cannot collide with a service on a fixed port. getsockname then tells which port it was.
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    EXPECT_FALSE(IsTcpPortFree(port));
    // No connection was ever accepted, so nothing lingers on the port and it can be bound again at
    // once.
    close(holder);
    EXPECT_TRUE(IsTcpPortFree(port));
    EXPECT_FALSE(IsTcpPortFree(-1));
    // Cut to 16 bits, 65536 would become port 0 and -1 would become 65535, so the range has to be
    // checked before the conversion.
    EXPECT_FALSE(IsTcpPortFree(65536));
}

}  // namespace
