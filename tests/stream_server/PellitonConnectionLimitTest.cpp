// The connection limit of a started server as outside clients meet it, for both kinds of server:
// the busy reply beyond 256 working connections in each protocol's words, slow clients that must
// not hold every slot, and one address that must not hold them all.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "LoopbackClient.h"
#include "PellitonHostKit.h"

using namespace pellitonhost;
using testnet::LoopbackClient;

namespace {

struct ServerKind {
    const char* name;
    int32_t type;
    // One whole request that keeps the connection open, and the start of its reply.
    const char* request;
    const char* replyStart;
    // What a connection the server has no room for reads after it sent `request`.
    const char* busyReply;
};

void PrintTo(const ServerKind& kind, std::ostream* out)
{
    *out << kind.name;
}

const ServerKind kKinds[] = {
    {"Hls", PEL_SERVER_HLS, "GET /none.m3u8 HTTP/1.1\r\nHost: t\r\nConnection: Keep-Alive\r\n\r\n",
     "HTTP/1.1 404 ", "HTTP/1.1 500 Sorry, server is busy now!\r\n\r\n"},
    // An RTSP client matches a reply to its request by its CSeq.
    {"Rtsp", PEL_SERVER_RTSP, "OPTIONS rtsp://127.0.0.1/live/none RTSP/1.0\r\nCSeq: 1\r\n\r\n",
     "RTSP/1.0 200 ", "RTSP/1.0 503 Service Unavailable\r\nCSeq: 1\r\n"},
};

constexpr int kMaxConnections = 256;

class PellitonConnectionLimit : public ::testing::TestWithParam<ServerKind> {
protected:
    void SetUp() override
    {
        m_port = FreeTcpPort();
        ASSERT_EQ(PEL_OK, HLS_RVH_Create(GetParam().type, m_port));
        ASSERT_EQ(PEL_OK, HLS_RVH_Start(2));
    }
    void TearDown() override
    {
        m_clients.clear();
        EXPECT_EQ(PEL_OK, HLS_RVH_Stop());
        EXPECT_EQ(PEL_OK, HLS_RVH_Destory());
    }

    // The head of the reply to one request on the connection.
    std::string Ask(LoopbackClient& client)
    {
        client.Send(GetParam().request);
        return client.ReceiveUntil("\r\n\r\n", 20000);
    }
    ::testing::AssertionResult Served(LoopbackClient& client)
    {
        const std::string reply = Ask(client);
        if (reply.rfind(GetParam().replyStart, 0) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "reply: [" << reply << "]";
    }
    // Whether the connection gets the server's busy reply, and is closed: RTSP answers its request,
    // HTTP sends its line at once.
    ::testing::AssertionResult Refused(LoopbackClient& client)
    {
        const std::string reply = GetParam().type == PEL_SERVER_RTSP
                                      ? Ask(client)
                                      : client.ReceiveUntil("\r\n\r\n", 20000);
        if (reply.rfind(GetParam().busyReply, 0) != 0)
            return ::testing::AssertionFailure() << "reply: [" << reply << "]";
        if (!client.ClosedByPeer(20000))
            return ::testing::AssertionFailure() << "not closed";
        return ::testing::AssertionSuccess();
    }
    LoopbackClient& Connect(const char* from = nullptr)
    {
        m_clients.push_back(std::make_unique<LoopbackClient>(m_port, 0, from));
        return *m_clients.back();
    }

    int m_port = 0;
    std::vector<std::unique_ptr<LoopbackClient>> m_clients;
};

}  // namespace

TEST_P(PellitonConnectionLimit, ConnectionBeyondTheLimitGetsTheServersBusyLine)
{
    // From four addresses, none holding more than an address may.
    const char* kFrom[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};
    for (int i = 0; i < kMaxConnections; ++i)
        ASSERT_TRUE(Served(Connect(kFrom[i % 4]))) << i;
    EXPECT_TRUE(Refused(Connect("127.0.0.5")));
    EXPECT_TRUE(Served(*m_clients.front()));
}

TEST_P(PellitonConnectionLimit, OneAddressCannotTakeEveryPlace)
{
    // Three quarters of the places: the rest stay for the other addresses.
    constexpr int kOneAddress = kMaxConnections * 3 / 4;
    for (int i = 0; i < kOneAddress; ++i)
        ASSERT_TRUE(Served(Connect("127.0.0.2"))) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Refused(Connect("127.0.0.2"))) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(Served(Connect("127.0.0.1"))) << i;
    EXPECT_TRUE(Served(*m_clients.front()));
}

TEST_P(PellitonConnectionLimit, SlowClientsCannotHoldEverySlot)
{
    // More connections than slots, each holding a request open with its header lines sent and
    // the blank line that ends them never coming.
    std::string partial = GetParam().request;
    partial.resize(partial.size() - 2);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(Connect().Send(partial)) << i;
    // Clients that send whole requests are served, and keep their connections.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(Served(Connect())) << i;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PellitonConnectionLimit, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<ServerKind>& info) {
                             return info.param.name;
                         });
