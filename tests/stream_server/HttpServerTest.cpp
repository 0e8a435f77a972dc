// The HTTP adapter on the epoll server, spoken to over 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "HttpEchoServer.h"
#include "LoopbackClient.h"
#include "WaitUntil.h"
#include "util/RVH_Log.h"

namespace pelliton {
namespace {

using testnet::LoopbackClient;
using testnet::WaitUntil;

// Swallows log lines so that refusals and closed connections do not clutter the test output.
void Quiet(int, const char*) {}

// The parameter: whether the handler runs on the loop thread instead of "work".
class HttpServerTest : public ::testing::TestWithParam<bool> {
protected:
    // Only builds the server; each test calls Start() itself, so that it can change the settings
    // or the clock first.
    void SetUp() override
    {
        m_previousSink = RVH_SetLogSink(&Quiet);
        server = httptest::MakeEchoServer(counters, GetParam());
    }
    void TearDown() override
    {
        // The server goes before the old sink returns, so what it logs while stopping is still
        // swallowed.
        server.reset();
        RVH_SetLogSink(m_previousSink);
    }
    void Start() { ASSERT_EQ(server->start(), 0); }

    // One whole reply: headers, then as many body bytes as Content-Length says.
    static std::string ReadReply(LoopbackClient& client)
    {
        std::string head = client.ReceiveUntil("\r\n\r\n");
        std::smatch length;
        // A reply without this header is returned as its headers alone, since there is no count of
        // body bytes to wait for.
        if (!std::regex_search(head, length, std::regex("Content-Length: (\\d+)\r\n")))
            return head;
        // Asking for exactly the announced count leaves a pipelined reply behind this one for the
        // next call.
        return head + client.Receive(std::stoul(length[1]));
    }
    static std::string Body(const std::string& reply)
    {
        const size_t end = reply.find("\r\n\r\n");
        // An empty result means either an empty body or a reply whose headers never ended, so
        // tests of an empty body also look at the headers.
        return end == std::string::npos ? "" : reply.substr(end + 4);
    }

    // Declared before the server because its handlers hold a reference to the counters; members
    // are destroyed in reverse order, so the counters outlive it.
    httptest::EchoCounters counters;
    std::unique_ptr<RVH_TcpServer> server;
    RVH_LogSink m_previousSink = nullptr;
};

// The path is neither /echo nor /missing, so the handler answers "hello". The lower-case
// keep-alive also shows that the value is accepted in a different case from the reply's
// Keep-Alive.
const char kKeepAliveGet[] = "GET /x HTTP/1.1\r\nHost: t\r\nConnection: keep-alive\r\n\r\n";

TEST_P(HttpServerTest, KeepAliveReplyCarriesTheStandardHeaders)
{
    Start();
    LoopbackClient client(server->boundPort());
    // The second round on the same connection proves that the first reply left it open.
    for (int i = 0; i < 2; ++i) {
        client.Send(kKeepAliveGet);
        const std::string reply = ReadReply(client);
        // regex_match must cover the whole reply, so an added, missing or reordered header fails
        // the test. The date is matched by its shape only, as the real clock supplies it.
        EXPECT_TRUE(std::regex_match(
            reply, std::regex("HTTP/1\\.1 200 OK\r\n"
                              "Connection: Keep-Alive\r\n"
                              "Content-Length: 5\r\n"
                              "Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d [A-Z][a-z]{2} \\d{4} "
                              "\\d\\d:\\d\\d:\\d\\d GMT\r\n"
                              "Content-Type: text/html; charset=ISO-8859-1\r\n"
                              "Server: ravhost\r\n\r\nhello")))
            << reply;
    }
}

TEST_P(HttpServerTest, WithoutKeepAliveTheReplySaysCloseAndTheConnectionEnds)
{
    Start();
    LoopbackClient client(server->boundPort());
    // HTTP/1.1 alone does not keep the connection here: the request has to ask for it with a
    // Connection header.
    client.Send("GET / HTTP/1.1\r\nHost: t\r\n\r\n");
    const std::string reply = ReadReply(client);
    EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos) << reply;
    EXPECT_EQ(Body(reply), "hello");
    EXPECT_TRUE(client.ClosedByPeer());
}

TEST_P(HttpServerTest, PipelinedRequestsAreAnsweredInOrder)
{
    Start();
    LoopbackClient client(server->boundPort());
    // All three requests leave in one send, so later ones may already be in the server's input
    // while the first is handled. They use different paths to make each reply recognisable by its
    // body or status.
    client.Send(std::string(kKeepAliveGet) +
                "POST /echo HTTP/1.1\r\nConnection: Keep-Alive\r\nContent-Type: text/plain\r\n"
                "Content-Length: 3\r\n\r\nabc" +
                "GET /missing HTTP/1.1\r\nConnection: Keep-Alive\r\n\r\n");
    EXPECT_EQ(Body(ReadReply(client)), "hello");
    const std::string echo = ReadReply(client);
    EXPECT_EQ(Body(echo), "abc");
    EXPECT_NE(echo.find("Content-Type: text/plain\r\n"), std::string::npos) << echo;
    // Each reply starts afresh: nothing of the one before it on the connection carries over.
    const std::string missing = ReadReply(client);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(missing.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << missing;
    EXPECT_NE(missing.find("Content-Type: text/html; charset=ISO-8859-1\r\n"), std::string::npos);
    EXPECT_EQ(missing.find("text/plain"), std::string::npos) << missing;
    // An empty body is announced, so the connection stays usable.
    EXPECT_NE(missing.find("Content-Length: 0\r\n"), std::string::npos);
    client.Send(kKeepAliveGet);
    const std::string last = ReadReply(client);
    EXPECT_EQ(last.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << last;
    EXPECT_EQ(Body(last), "hello");
}

TEST_P(HttpServerTest, RequestPipelinedBehindAClosingOneIsDropped)
{
    Start();
    LoopbackClient client(server->boundPort());
    // The first request has no Connection header, so its reply closes the connection, although the
    // one behind it asks for keep-alive.
    client.Send("GET /a HTTP/1.1\r\n\r\n" + std::string(kKeepAliveGet));
    const std::string reply = ReadReply(client);
    EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos) << reply;
    EXPECT_EQ(Body(reply), "hello");
    // Nothing more comes: the connection ends without answering the second request.
    EXPECT_EQ(client.Receive(1), "");
    EXPECT_TRUE(client.ClosedByPeer(0));
}

TEST_P(HttpServerTest, RequestSplitAcrossPacketsDecodesTheSame)
{
    Start();
    LoopbackClient client(server->boundPort());
    const std::string request =
        "POST /echo HTTP/1.1\r\nConnection: Keep-Alive\r\nContent-Type: text/plain\r\n"
        "Content-Length: 11\r\n\r\nhello world";
    // Pieces of 9 bytes ignore the request's structure: the first is "POST /ech", which ends
    // inside the path, and later ones end inside headers and the body. The pause makes it likely
    // that the server reads them separately.
    for (size_t at = 0; at < request.size(); at += 9) {
        client.Send(request.substr(at, 9));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string reply = ReadReply(client);
    EXPECT_EQ(Body(reply), "hello world");
    EXPECT_NE(reply.find("Content-Type: text/plain\r\n"), std::string::npos);
}

TEST_P(HttpServerTest, ChunkedBodyIsEchoedAndTheNextRequestFollows)
{
    Start();
    LoopbackClient client(server->boundPort());
    // The chunk sizes 5 and 6 cover "hello" and " chunk" with its leading space. The empty line
    // after the zero chunk ends the message; without it the server would go on waiting.
    client.Send(
        "POST /echo HTTP/1.1\r\nConnection: Keep-Alive\r\nTransfer-Encoding: chunked\r\n\r\n"
        "5\r\nhello\r\n6\r\n chunk\r\n0\r\n\r\n");
    EXPECT_EQ(Body(ReadReply(client)), "hello chunk");
    client.Send(kKeepAliveGet);
    EXPECT_EQ(Body(ReadReply(client)), "hello");
}

TEST_P(HttpServerTest, OversizedInputIsRefusedAndClosed)
{
    Start();
    struct Case {
        std::string request;
        const char* statusLine;
    };
    // Refusals are sent as HTTP/1.0 and close even where the request asked for keep-alive. The
    // 2000000 body bytes are announced but never sent, so that refusal has to come from the header
    // alone.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nConnection: Keep-Alive\r\nX: " + std::string(20000, 'x') + "\r\n\r\n",
         "HTTP/1.0 431 Request Header Fields Too Large\r\n"},
        {"POST /echo HTTP/1.1\r\nConnection: Keep-Alive\r\nContent-Length: 2000000\r\n\r\n",
         "HTTP/1.0 413 Request Entity Too Large\r\n"},
        {"POST /echo HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", "HTTP/1.0 400 Bad Request\r\n"},
    };
    for (const Case& c : cases) {
        // Each case needs its own connection, because the refusal ends the one it was sent on.
        LoopbackClient client(server->boundPort());
        client.Send(c.request);
        const std::string reply = ReadReply(client);
        EXPECT_EQ(reply.rfind(c.statusLine, 0), 0u) << reply;
        EXPECT_NE(reply.find("Connection: close\r\nContent-Length: 0\r\n"), std::string::npos);
        EXPECT_TRUE(client.ClosedByPeer());
    }
}

TEST_P(HttpServerTest, BusyReplyBeyondTheConnectionLimit)
{
    server->settings().maxConnections = 2;
    server->settings().busyText = "HTTP/1.1 500 Sorry, server is busy now!\r\n";
    Start();
    LoopbackClient first(server->boundPort());
    LoopbackClient second(server->boundPort());
    first.Send(kKeepAliveGet);
    second.Send(kKeepAliveGet);
    // Reading both replies first makes sure that the server has accepted these two connections
    // before the third arrives.
    EXPECT_EQ(Body(ReadReply(first)), "hello");
    EXPECT_EQ(Body(ReadReply(second)), "hello");
    LoopbackClient third(server->boundPort());
    // The third client sends no request, so the refusal follows from connecting alone. The reply
    // is busyText plus one more line end, which closes the header block, and asking for 100 bytes
    // would show anything sent beyond it.
    EXPECT_EQ(third.Receive(100), "HTTP/1.1 500 Sorry, server is busy now!\r\n\r\n");
    EXPECT_TRUE(third.ClosedByPeer());
    // Turning the third client away must not disturb the connections already within the limit.
    first.Send(kKeepAliveGet);
    EXPECT_EQ(Body(ReadReply(first)), "hello");
}

TEST_P(HttpServerTest, IdleKeepAliveConnectionTimesOut)
{
    // Atomic because the test changes the time while the running server reads it through the
    // clock.
    std::atomic<int64_t> seconds{50};
    server->setClock([&] { return RVH_TimeVal{seconds.load(), 0}; });
    server->settings().timeout = 60;
    Start();
    LoopbackClient client(server->boundPort());
    client.Send(kKeepAliveGet);
    EXPECT_EQ(Body(ReadReply(client)), "hello");
    // The request was served at 50 with a timeout of 60, so the connection is due at 110 and 111
    // is just past it.
    seconds = 111;
    // Changing the test's clock does not end a wait in the loop; waking it makes it look at the
    // time again.
    server->wake();
    EXPECT_TRUE(client.ClosedByPeer());
    // The client can see the close before the handler's timeout() has been counted, so the count
    // is waited for.
    EXPECT_TRUE(WaitUntil([&] { return counters.timeouts == 1; }));
}

// Every test above runs twice, once for each thread choice, with the suffix OnWork or OnLoop in
// its name.
INSTANTIATE_TEST_SUITE_P(WorkOrLoop, HttpServerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnLoop" : "OnWork";
                         });

}  // namespace
}  // namespace pelliton
