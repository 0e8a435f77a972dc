// The publisher's command line and the picking of the stream server's ports.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <vector>

#include "PickServerPorts.h"
#include "StartupArguments.h"
#include "probe/PortConfig.h"

namespace {

TEST(StartupArgumentsTest, LanguageFirstAndSkinLast)
{
    struct Case {
        QStringList arguments;
        bool languageGiven;
        int language;
        int skin;
    };
    const Case cases[] = {
        {{}, false, -1, 0},
        {{"1"}, true, 1, 0},
        {{"0"}, true, 0, 0},
        {{"2147483647"}, true, 2147483647, 0},
        {{"2147483648"}, false, -1, 0},
        {{"4294967295"}, false, -1, 0},
        {{"x"}, false, -1, 0},
        {{"-1"}, false, -1, 0},
        {{" 1"}, false, -1, 0},
        {{""}, false, -1, 0},
        // The player passes its language, a quoted file and its skin.
        {{"0", "/tmp/a b.rec", "3"}, true, 0, 3},
        {{"1", "2"}, true, 1, 2},
        {{"1", "/tmp/a.rec"}, true, 1, 0},
        // Without a language the skin comes from the configuration file with it.
        {{"x", "2"}, false, -1, 0},
    };
    for (const Case& c : cases) {
        const StartupArguments parsed = ParseStartupArguments(c.arguments);
        const QString line = c.arguments.join('|');
        EXPECT_EQ(parsed.languageGiven, c.languageGiven) << line.toStdString();
        EXPECT_EQ(parsed.language, c.language) << line.toStdString();
        EXPECT_EQ(parsed.skin, c.skin) << line.toStdString();
    }
}

// Draws the given candidates in turn, then the last one again and again.
std::function<int()> Sequence(std::vector<int> candidates)
{
    auto next = std::make_shared<std::size_t>(0);
    return [candidates, next] {
        const int value = candidates[std::min(*next, candidates.size() - 1)];
        ++*next;
        return value;
    };
}

TEST(PickServerPortsTest, ThreeDifferentFreePortsInOrder)
{
    const std::set<int> free = {8123, 9000, 10999};
    // Taken candidates are skipped and an earlier pick is never picked again.
    ASSERT_TRUE(PickServerPorts([&](int port) { return free.count(port) > 0; },
                                Sequence({8001, 8123, 8123, 8002, 9000, 9000, 8123, 10999})));
    const mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
    EXPECT_EQ(ports->GetRtspPort(), 8123);
    EXPECT_EQ(ports->GetHttpPort(), 9000);
    EXPECT_EQ(ports->GetRtmpPort(), 10999);
}

TEST(PickServerPortsTest, GivesUpWhenNoPortIsFree)
{
    int tested = 0;
    EXPECT_FALSE(PickServerPorts(
        [&](int) {
            ++tested;
            return false;
        },
        Sequence({8500})));
    EXPECT_EQ(tested, kMaxPortDraws);
    // Only one port free: the second can never be found.
    EXPECT_FALSE(PickServerPorts([](int port) { return port == 8500; }, Sequence({8500})));
}

// A port in the range that another program has bound on every address.
class HeldPort {
public:
    HeldPort()
    {
        for (int port = 8000; port < 11000 && m_port == 0; ++port) {
            m_fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_ANY);
            address.sin_port = htons(static_cast<uint16_t>(port));
            if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                listen(m_fd, 1) == 0) {
                m_port = port;
            } else {
                close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~HeldPort()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST(PickServerPortsTest, PortHeldElsewhereIsNeverPicked)
{
    const HeldPort held;
    ASSERT_NE(held.Port(), 0);
    // The held port is offered first for every pick, with the real free-port test.
    for (int round = 0; round < 3; ++round) {
        std::vector<int> candidates;
        for (int n = 0; n < 50; ++n)
            candidates.push_back(held.Port());
        for (int port = 8000; port < 11000; ++port)
            candidates.push_back(port);
        ASSERT_TRUE(PickServerPorts({}, Sequence(candidates)));
        const mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
        const std::set<int> picked = {ports->GetRtspPort(), ports->GetHttpPort(),
                                      ports->GetRtmpPort()};
        EXPECT_EQ(picked.count(held.Port()), 0U);
        EXPECT_EQ(picked.size(), 3U);
    }
}

TEST(PickServerPortsTest, RandomPicksAreDifferentAndInRange)
{
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(PickServerPorts());
        const mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
        const std::set<int> picked = {ports->GetRtspPort(), ports->GetHttpPort(),
                                      ports->GetRtmpPort()};
        EXPECT_EQ(picked.size(), 3U);
        EXPECT_GE(*picked.begin(), 8000);
        EXPECT_LE(*picked.rbegin(), 10999);
    }
}

}  // namespace
