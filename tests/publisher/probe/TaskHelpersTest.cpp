// The publisher's process-wide helpers: ports, the local address, stream names and task ids.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "probe/LocalIpv4.h"
#include "probe/PortConfig.h"
#include "probe/TaskHelpers.h"

namespace {

using namespace mediaprobe;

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
    EXPECT_EQ(PortConfig::instance()->GetRtspPort(), 8001);
    EXPECT_EQ(PortConfig::instance()->GetHttpPort(), 8002);
    EXPECT_EQ(PortConfig::instance()->GetRtmpPort(), 8003);
}

TEST(TaskIds, CountUpAndAreNeverReused)
{
    const int first = NextTaskId();
    EXPECT_GE(first, 0);
    EXPECT_EQ(NextTaskId(), first + 1);
    EXPECT_EQ(NextTaskId(), first + 2);
}

TEST(StreamNames, AreFiveToNineteenLowerCaseLettersAndDigits)
{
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
    EXPECT_EQ(names.size(), 20u);
}

TEST(StreamNames, AreDrawnAgainWhileTaken)
{
    std::set<std::string> offered;
    const std::string name = MakeStreamName([&offered](const std::string& candidate) {
        offered.insert(candidate);
        return offered.size() <= 3;
    });
    EXPECT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered.count(name), 1u);
    EXPECT_EQ(MakeStreamName([](const std::string&) { return true; }), "");
}

TEST(LocalIpv4, LooksUpUntilOneLookupSucceeds)
{
    int lookups = 0;
    bool succeed = false;
    LocalIpv4Cache cache([&](std::string& out) {
        ++lookups;
        if (!succeed)
            return false;
        out = "192.0.2.7";
        return true;
    });
    std::string address = "stale";
    EXPECT_FALSE(cache.Get(address));
    EXPECT_EQ(address, "");
    succeed = true;
    EXPECT_TRUE(cache.Get(address));
    EXPECT_EQ(address, "192.0.2.7");
    EXPECT_FALSE(cache.Get(address));
    EXPECT_EQ(address, "192.0.2.7");
    EXPECT_EQ(lookups, 2);
}

TEST(LocalIpv4, IsNeverALoopbackAddress)
{
    std::string address;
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
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    EXPECT_FALSE(IsTcpPortFree(port));
    close(holder);
    EXPECT_TRUE(IsTcpPortFree(port));
    EXPECT_FALSE(IsTcpPortFree(-1));
    EXPECT_FALSE(IsTcpPortFree(65536));
}

}  // namespace
