// The epoll server with a line protocol of its own: session ids, the busy reply, idle time-outs
// and the bound on a slowly arriving request on a moved clock, room made for a new connection by
// closing one that still waits for its request, routing to several connections, gathered and
// partial writes, posting from another thread, what connections that fall behind give up and
// when one that takes nothing is closed, shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackClient.h"
#include "PeerFlood.h"
#include "Pelliton.h"
#include "WaitUntil.h"
#include "net/RVH_DefaultIOChannel.h"
#include "net/RVH_HandlerFactory.h"
#include "net/RVH_IOChannelFactory.h"
#include "net/RVH_TcpServer.h"
#include "util/RVH_Log.h"

namespace pelliton {
namespace {

using testnet::LoopbackClient;
using namespace std::chrono_literals;

using testnet::WaitUntil;

// Log lines of the module, kept for the checks that name one.
struct LogCapture {
    static std::mutex lock;
    static std::vector<std::string> lines;
    static void Sink(int, const char* text)
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.emplace_back(text);
    }
    static int Count(const std::string& part)
    {
        std::lock_guard<std::mutex> guard(lock);
        int count = 0;
        for (const std::string& line : lines)
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
};
std::mutex LogCapture::lock;
std::vector<std::string> LogCapture::lines;

// What the handlers and the completion handler saw.
struct Probe {
    std::atomic<int> starts{0};
    std::atomic<int> partials{0};  // decodes that found part of a line
    std::atomic<int> lines{0};     // decodes that found a whole one
    std::atomic<int> closes{0};
    std::atomic<int> timeouts{0};
    std::atomic<int> errors{0};
    std::mutex lock;
    std::vector<std::pair<std::vector<RVH_SessionId>, std::vector<RVH_SessionId>>> completed;
    // Byte offset of the first byte of every successful write.
    std::vector<std::string> writes;
    // "hold" keeps its work thread until Release.
    std::atomic<int> holding{0};
    std::mutex holdLock;
    std::condition_variable holdWake;
    bool released = false;
    void Hold()
    {
        ++holding;
        std::unique_lock<std::mutex> guard(holdLock);
        holdWake.wait(guard, [this] { return released; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(holdLock);
        released = true;
        holdWake.notify_all();
    }
};

class LineDecoder : public RVH_MsgDecoder {
public:
    explicit LineDecoder(Probe& probe) : m_probe(probe) {}
    int decode(RVH_Buffer& input) override
    {
        const char* text = input.c_str();
        const char* end = static_cast<const char*>(std::memchr(text, '\n', input.length()));
        if (end == nullptr) {
            if (input.length() > 0)
                ++m_probe.partials;
            return 1;
        }
        line.assign(text, end);
        input.erase(static_cast<int>(end - text) + 1);
        ++m_probe.lines;
        return 0;
    }
    std::string line;

private:
    Probe& m_probe;
};

std::string IdText(RVH_SessionId id)
{
    return std::to_string(RVH_SessionKey(id)) + "." + std::to_string(RVH_SessionSequence(id));
}

class LineHandler : public RVH_Handler {
public:
    explicit LineHandler(Probe& probe) : m_probe(probe) {}
    int start(RVH_Request& request, RVH_Response&) override
    {
        request.setDecoder(new LineDecoder(m_probe));
        ++m_probe.starts;
        return 0;
    }
    int handle(RVH_Request& request, RVH_Response& response) override
    {
        const std::string line = static_cast<LineDecoder*>(request.decoder.get())->line;
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "id") {
            response.getMessage()->header().append((IdText(response.fromId()) + "\n").c_str());
        } else if (command == "hold") {
            m_probe.Hold();
            response.getMessage()->header().append("held\n");
        } else if (command == "play") {
            m_playing = true;
            response.getMessage()->header().append("playing\n");
        } else if (command == "quit") {
            response.getMessage()->header().append("bye\n");
            return 1;
        } else if (command == "twenty") {
            for (int i = 0; i < 20; ++i)
                response.newMessage()->header().printf("m%02d\n", i);
        } else if (command == "alpha") {
            response.getMessage()->header().append("abcdefghijklmnopqrstuvwxyz\n");
        } else if (command == "empty") {
            response.getMessage();
        } else if (command == "to") {
            RVH_Message* message = response.getMessage();
            message->header().append("hello\n");
            for (RVH_SessionId id; words >> id;)
                message->addTo(id);
        } else if (command == "big") {
            std::string block(8 << 20, 'b');
            response.getMessage()->header().add(block.data(), static_cast<int>(block.size()));
        }
        return 0;
    }
    void error(RVH_Response&) override { ++m_probe.errors; }
    void timeout(RVH_Response&) override { ++m_probe.timeouts; }
    void close() override { ++m_probe.closes; }
    bool holdsSlot() const override { return m_playing; }

private:
    Probe& m_probe;
    std::atomic<bool> m_playing{false};
};

class RecordingCompletion : public RVH_CompletionHandler {
public:
    explicit RecordingCompletion(Probe& probe) : m_probe(probe) {}
    void completionMessage(RVH_Message* message) override
    {
        {
            std::lock_guard<std::mutex> guard(m_probe.lock);
            m_probe.completed.emplace_back(message->successList(), message->failureList());
        }
        delete message;
    }

private:
    Probe& m_probe;
};

class LineFactory : public RVH_HandlerFactory {
public:
    explicit LineFactory(Probe& probe) : m_probe(probe) {}
    RVH_Handler* createHandler() override { return new LineHandler(m_probe); }
    RVH_CompletionHandler* createCompletionHandler() override
    {
        return new RecordingCompletion(m_probe);
    }

private:
    Probe& m_probe;
};

// Records every gathered send; optionally lets at most `cap` bytes through and refuses every
// second call as a full socket would.
class RecordingChannel : public RVH_DefaultIOChannel {
public:
    RecordingChannel(Probe& probe, int cap) : m_probe(probe), m_cap(cap) {}
    int writev(const iovec* buffers, int count) override
    {
        if (m_cap > 0 && (m_calls++ % 2) == 1) {
            errno = EAGAIN;
            return -1;
        }
        iovec limited = buffers[0];
        if (m_cap > 0 && limited.iov_len > static_cast<size_t>(m_cap))
            limited.iov_len = static_cast<size_t>(m_cap);
        const int sent = m_cap > 0 ? RVH_DefaultIOChannel::writev(&limited, 1)
                                   : RVH_DefaultIOChannel::writev(buffers, count);
        if (sent > 0) {
            std::lock_guard<std::mutex> guard(m_probe.lock);
            m_probe.writes.push_back(std::to_string(count) + ":" +
                                     std::string(static_cast<const char*>(buffers[0].iov_base), 1));
        }
        return sent;
    }

private:
    Probe& m_probe;
    int m_cap;
    int m_calls = 0;
};

class RecordingChannelFactory : public RVH_IOChannelFactory {
public:
    RecordingChannelFactory(Probe& probe, int cap) : m_probe(probe), m_cap(cap) {}
    RVH_IOChannel* createChannel() override { return new RecordingChannel(m_probe, m_cap); }

private:
    Probe& m_probe;
    int m_cap;
};

class TcpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogCapture::lines.clear();
        m_previousSink = RVH_SetLogSink(&LogCapture::Sink);
        server = std::make_unique<RVH_TcpServer>(0, new LineFactory(probe));
    }
    void TearDown() override
    {
        probe.Release();
        server.reset();
        RVH_SetLogSink(m_previousSink);
    }
    void Start() { ASSERT_EQ(server->start(), 0); }
    // Deadlines follow `seconds` instead of the real clock.
    void UseTestClock()
    {
        server->setClock([this] { return RVH_TimeVal{seconds.load(), 0}; });
    }
    // Sends part of a line and waits until the server has read it.
    void SendPart(LoopbackClient& client, const std::string& bytes)
    {
        const int before = probe.partials;
        ASSERT_TRUE(client.Send(bytes));
        ASSERT_TRUE(WaitUntil([&] { return probe.partials == before + 1; }));
    }
    std::string Ask(LoopbackClient& client, const std::string& line)
    {
        client.Send(line + "\n");
        return client.ReceiveUntil("\n");
    }
    size_t WriteCount()
    {
        std::lock_guard<std::mutex> guard(probe.lock);
        return probe.writes.size();
    }

    Probe probe;
    std::atomic<int64_t> seconds{1000};
    std::unique_ptr<RVH_TcpServer> server;
    RVH_LogSink m_previousSink = nullptr;
};

TEST_F(TcpServerTest, SessionIdsStartAt1024AndReuseTheKeyWithTheNextSequence)
{
    Start();
    {
        LoopbackClient first(server->boundPort());
        EXPECT_EQ(Ask(first, "id"), "1024.0\n");
        {
            LoopbackClient second(server->boundPort());
            EXPECT_EQ(Ask(second, "id"), "1025.0\n");
        }
        // The connections may live on different loops: one close at a time fixes the order.
        ASSERT_TRUE(WaitUntil([&] { return probe.closes == 1; }));
    }
    ASSERT_TRUE(WaitUntil([&] { return probe.closes == 2; }));
    LoopbackClient third(server->boundPort());
    // The most recently freed key comes back first, one generation on.
    EXPECT_EQ(Ask(third, "id"), "1024.1\n");
}

TEST_F(TcpServerTest, ConnectionBeyondTheLimitGetsTheBusyReplyAndIsClosed)
{
    server->settings().maxConnections = 256;
    server->settings().requestQueueLimit = 100;
    server->settings().busyText = "HTTP/1.1 500 Sorry, server is busy now!\r\n";
    // Still: none of them has been idle long enough to give its place up.
    UseTestClock();
    Start();
    // From four addresses: none holds more than an address may.
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < 256; ++i) {
        const std::string from = "127.0.0." + std::to_string(1 + i % 4);
        clients.push_back(std::make_unique<LoopbackClient>(server->boundPort(), 0, from.c_str()));
        ASSERT_EQ(Ask(*clients.back(), "id"), IdText(1024 + i) + "\n");
    }
    LoopbackClient refused(server->boundPort(), 0, "127.0.0.5");
    EXPECT_EQ(refused.Receive(100), "HTTP/1.1 500 Sorry, server is busy now!\r\n\r\n");
    EXPECT_TRUE(refused.ClosedByPeer());
    EXPECT_EQ(LogCapture::Count("System busy, session.count 257 [256]"), 1);
    EXPECT_EQ(Ask(*clients.front(), "id"), "1024.0\n");
    EXPECT_EQ(Ask(*clients.back(), "id"), "1279.0\n");
}

TEST_F(TcpServerTest, IdleConnectionTimesOutOnTheInjectedClock)
{
    UseTestClock();
    server->settings().timeout = 60;
    Start();
    LoopbackClient idle(server->boundPort());
    LoopbackClient busy(server->boundPort());
    ASSERT_EQ(Ask(idle, "id"), "1024.0\n");
    ASSERT_EQ(Ask(busy, "id"), "1025.0\n");

    seconds = 1059;
    server->wake();
    ASSERT_EQ(Ask(busy, "id"), "1025.0\n");  // its read deadline is now 1119
    EXPECT_EQ(probe.timeouts, 0);

    seconds = 1061;
    server->wake();
    EXPECT_TRUE(idle.ClosedByPeer());
    EXPECT_TRUE(WaitUntil([&] { return probe.timeouts == 1; }));
    EXPECT_EQ(LogCapture::Count("session(1024.0) timeout, "), 1);
    EXPECT_EQ(Ask(busy, "id"), "1025.0\n");
}

TEST_F(TcpServerTest, RequestMustArriveWithinItsOwnBoundWhateverTricklesIn)
{
    UseTestClock();
    server->settings().timeout = 60;
    server->settings().requestTimeout = 15;
    Start();
    LoopbackClient served(server->boundPort());
    ASSERT_EQ(Ask(served, "id"), "1024.0\n");
    LoopbackClient slow(server->boundPort());
    SendPart(slow, "i");
    LoopbackClient silent(server->boundPort());
    ASSERT_TRUE(WaitUntil([&] { return probe.starts == 3; }));

    // One byte every 5 s keeps the connection readable, but not its request pending.
    for (int step = 1; step <= 2; ++step) {
        seconds += 5;
        server->wake();
        SendPart(slow, "d");
    }
    EXPECT_EQ(probe.timeouts, 0);
    seconds = 1015;
    server->wake();
    EXPECT_TRUE(slow.ClosedByPeer());
    EXPECT_TRUE(silent.ClosedByPeer());
    EXPECT_TRUE(WaitUntil([&] { return probe.timeouts == 2; }));
    // Idle between requests is bound only by the idle time-out.
    EXPECT_EQ(Ask(served, "id"), "1024.0\n");
}

TEST_F(TcpServerTest, FullServerClosesTheConnectionWaitingLongestForItsRequest)
{
    UseTestClock();
    server->settings().maxConnections = 4;
    server->settings().workerThreads = 1;
    Start();
    LoopbackClient served(server->boundPort());
    ASSERT_EQ(Ask(served, "id"), "1024.0\n");
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    for (int i = 0; i < 3; ++i) {
        slow.push_back(std::make_unique<LoopbackClient>(server->boundPort()));
        SendPart(*slow.back(), "i");
        ++seconds;
    }
    // Each newcomer takes the place of the oldest connection still waiting, and is served.
    std::vector<std::unique_ptr<LoopbackClient>> newcomers;
    for (int i = 0; i < 3; ++i) {
        newcomers.push_back(std::make_unique<LoopbackClient>(server->boundPort()));
        EXPECT_EQ(Ask(*newcomers.back(), "id").size(), 7u) << i;
        EXPECT_TRUE(slow[static_cast<size_t>(i)]->ClosedByPeer()) << i;
    }
    EXPECT_EQ(LogCapture::Count("still waits for its request, closed for a new one"), 3);
    // Every connection has been served once: the next one is refused.
    LoopbackClient refused(server->boundPort());
    EXPECT_EQ(refused.Receive(100), "System busy, try again later.\r\n");
    EXPECT_TRUE(refused.ClosedByPeer());
    EXPECT_EQ(Ask(served, "id"), "1024.0\n");
}

TEST_F(TcpServerTest, RequestQueueBoundCountsRequestsNotTheClosesQueuedBesideThem)
{
    server->settings().workerThreads = 1;
    server->settings().requestQueueLimit = 3;
    Start();
    LoopbackClient holder(server->boundPort());
    holder.Send("hold\n");
    ASSERT_TRUE(WaitUntil([&] { return probe.holding == 1; }));
    // Connections that come and go while the work thread is held queue their closes on it.
    for (int i = 0; i < 5; ++i)
        LoopbackClient(server->boundPort()).Reset();
    ASSERT_TRUE(WaitUntil([&] { return LogCapture::Count(" read error, ") == 5; }));

    // Newcomers are taken, and their requests wait, up to the bound of requests.
    std::vector<std::unique_ptr<LoopbackClient>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(std::make_unique<LoopbackClient>(server->boundPort()));
        waiting.back()->Send("id\n");
        ASSERT_TRUE(WaitUntil([&] { return probe.lines == 2 + i; })) << i;
    }
    LoopbackClient refused(server->boundPort());
    EXPECT_EQ(refused.Receive(100), "System busy, try again later.\r\n");
    EXPECT_EQ(LogCapture::Count("System busy"), 1);

    probe.Release();
    EXPECT_EQ(holder.ReceiveUntil("\n"), "held\n");
    for (auto& client : waiting)
        EXPECT_EQ(client->ReceiveUntil("\n").size(), 7u);
}

TEST_F(TcpServerTest, FullServerGivesTheIdlestConnectionThatPlaysNothingToANewcomer)
{
    UseTestClock();
    server->settings().maxConnections = 4;
    server->settings().idleSlotSeconds = 5;
    server->settings().workerThreads = 1;
    Start();
    LoopbackClient oldest(server->boundPort());
    ASSERT_EQ(Ask(oldest, "id"), "1024.0\n");
    LoopbackClient player(server->boundPort());
    ASSERT_EQ(Ask(player, "play"), "playing\n");
    seconds = 1001;
    LoopbackClient older(server->boundPort());
    ASSERT_EQ(Ask(older, "id"), "1026.0\n");
    seconds = 1004;
    LoopbackClient recent(server->boundPort());
    ASSERT_EQ(Ask(recent, "id"), "1027.0\n");

    // Idle 6 s and 5 s: each newcomer takes the place of the one idle longest.
    seconds = 1006;
    std::vector<std::unique_ptr<LoopbackClient>> newcomers;
    for (LoopbackClient* closed : {&oldest, &older}) {
        newcomers.push_back(std::make_unique<LoopbackClient>(server->boundPort()));
        EXPECT_EQ(Ask(*newcomers.back(), "id").size(), 7u);
        EXPECT_TRUE(closed->ClosedByPeer());
        EXPECT_TRUE(WaitUntil([&] { return probe.timeouts == (closed == &oldest ? 1 : 2); }));
    }
    EXPECT_EQ(LogCapture::Count("idle and plays nothing, closed for a new one"), 2);
    // The rest were idle for less, or play, however long ago they spoke: the newcomer is refused.
    LoopbackClient refused(server->boundPort());
    EXPECT_EQ(refused.Receive(100), "System busy, try again later.\r\n");
    EXPECT_TRUE(refused.ClosedByPeer());
    EXPECT_EQ(Ask(player, "id"), "1025.0\n");
    EXPECT_EQ(Ask(recent, "id"), "1027.0\n");
}

TEST_F(TcpServerTest, OneAddressHoldsNoMoreThanItsBoundAndTheOthersAreServed)
{
    UseTestClock();
    server->settings().maxConnections = 8;
    server->settings().maxConnectionsPerAddress = 3;
    server->settings().idleSlotSeconds = 5;
    server->settings().workerThreads = 1;
    Start();
    LoopbackClient other(server->boundPort(), 0, "127.0.0.3");
    ASSERT_EQ(Ask(other, "id").size(), 7u);
    std::vector<std::unique_ptr<LoopbackClient>> crowd;
    for (int i = 0; i < 3; ++i) {
        ++seconds;
        crowd.push_back(std::make_unique<LoopbackClient>(server->boundPort(), 0, "127.0.0.2"));
        ASSERT_EQ(Ask(*crowd.back(), "id").size(), 7u) << i;
    }
    // The server has room, the address has none while its own connections are fresh.
    LoopbackClient refused(server->boundPort(), 0, "127.0.0.2");
    EXPECT_EQ(refused.Receive(100), "System busy, try again later.\r\n");
    EXPECT_TRUE(refused.ClosedByPeer());
    LoopbackClient elsewhere(server->boundPort(), 0, "127.0.0.1");
    EXPECT_EQ(Ask(elsewhere, "id").size(), 7u);

    // Once they idle past the bound, a newcomer of the address takes its own idlest one's place,
    // never another address's, though that one has idled longer.
    seconds += 10;
    LoopbackClient newcomer(server->boundPort(), 0, "127.0.0.2");
    EXPECT_EQ(Ask(newcomer, "id").size(), 7u);
    EXPECT_TRUE(crowd.front()->ClosedByPeer());
    EXPECT_EQ(Ask(other, "id").size(), 7u);
    EXPECT_EQ(Ask(elsewhere, "id").size(), 7u);
    EXPECT_EQ(Ask(*crowd.back(), "id").size(), 7u);
}

TEST_F(TcpServerTest, ConnectionBeyondTheLimitGoesToTheLoopThatCanMakeRoom)
{
    server->settings().maxConnections = 4;
    server->settings().workerThreads = 2;
    Start();
    // Connections go round the two loops in turn: the second one, on the second loop, waits.
    LoopbackClient first(server->boundPort());
    ASSERT_EQ(Ask(first, "id"), "1024.0\n");
    LoopbackClient slow(server->boundPort());
    SendPart(slow, "i");
    LoopbackClient third(server->boundPort());
    ASSERT_EQ(Ask(third, "id"), "1026.0\n");
    LoopbackClient fourth(server->boundPort());
    ASSERT_EQ(Ask(fourth, "id"), "1027.0\n");
    // Its turn would put the newcomer on the first loop, where nobody waits.
    LoopbackClient newcomer(server->boundPort());
    EXPECT_EQ(Ask(newcomer, "id").size(), 7u);
    EXPECT_TRUE(slow.ClosedByPeer());
}

TEST_F(TcpServerTest, HandlerAskingToCloseGetsItsReplyWrittenFirst)
{
    Start();
    LoopbackClient client(server->boundPort());
    EXPECT_EQ(Ask(client, "quit"), "bye\n");
    EXPECT_TRUE(client.ClosedByPeer());
    EXPECT_TRUE(WaitUntil([&] { return probe.closes == 1; }));
}

TEST_F(TcpServerTest, PeerEndingItsSideDuringTheRequestStillGetsTheReply)
{
    Start();
    LoopbackClient client(server->boundPort());
    client.Send("id\n");
    client.ShutdownSend();
    EXPECT_EQ(client.ReceiveUntil("\n"), "1024.0\n");
    EXPECT_TRUE(client.ClosedByPeer());
    EXPECT_TRUE(WaitUntil([&] { return probe.closes == 1; }));
}

TEST_F(TcpServerTest, EmptyMessageCompletesAtOnceWithItsAddresseeFailed)
{
    Start();
    LoopbackClient client(server->boundPort());
    client.Send("empty\n");
    // Nothing was sent for it: the next reply is the first bytes on the wire.
    EXPECT_EQ(Ask(client, "id"), "1024.0\n");
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(probe.lock);
        return probe.completed.size() == 2;
    }));
    std::lock_guard<std::mutex> guard(probe.lock);
    EXPECT_TRUE(probe.completed[0].first.empty());
    EXPECT_EQ(probe.completed[0].second, std::vector<RVH_SessionId>{1024});
}

TEST_F(TcpServerTest, MessageToThreeWithOneClosedReachesTwo)
{
    Start();
    LoopbackClient a(server->boundPort());
    LoopbackClient b(server->boundPort());
    auto c = std::make_unique<LoopbackClient>(server->boundPort());
    ASSERT_EQ(Ask(a, "id"), "1024.0\n");
    ASSERT_EQ(Ask(b, "id"), "1025.0\n");
    ASSERT_EQ(Ask(*c, "id"), "1026.0\n");
    c.reset();
    ASSERT_TRUE(WaitUntil([&] { return probe.closes == 1; }));
    // A reply reaches its client before its completion reaches the handler: wait for all three,
    // or a late one would pass for the completion of the message below.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(probe.lock);
        if (probe.completed.size() != 3)
            return false;
        probe.completed.clear();
        return true;
    }));
    EXPECT_EQ(Ask(a, "to 1025 1026"), "hello\n");
    EXPECT_EQ(b.ReceiveUntil("\n"), "hello\n");
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(probe.lock);
        return probe.completed.size() == 1;
    }));
    std::lock_guard<std::mutex> guard(probe.lock);
    EXPECT_EQ(probe.completed[0].first.size(), 2u);
    EXPECT_EQ(probe.completed[0].second, std::vector<RVH_SessionId>{1026});
    EXPECT_EQ(LogCapture::Count("session(1026.0) invalid, unknown TO"), 1);
}

TEST_F(TcpServerTest, TwentyQueuedMessagesLeaveInTwoGathers)
{
    server->setChannelFactory(new RecordingChannelFactory(probe, 0));
    Start();
    LoopbackClient client(server->boundPort());
    client.Send("twenty\n");
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += "m" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
    EXPECT_EQ(client.Receive(expected.size()), expected);
    ASSERT_TRUE(WaitUntil([&] { return WriteCount() == 2; }));
    std::lock_guard<std::mutex> guard(probe.lock);
    EXPECT_EQ(probe.writes, (std::vector<std::string>{"16:m", "4:m"}));
}

TEST_F(TcpServerTest, HalfWrittenMessageResumesAtTheRightByte)
{
    server->setChannelFactory(new RecordingChannelFactory(probe, 7));
    Start();
    LoopbackClient client(server->boundPort());
    client.Send("alpha\n");
    EXPECT_EQ(client.Receive(27), "abcdefghijklmnopqrstuvwxyz\n");
    ASSERT_TRUE(WaitUntil([&] { return WriteCount() == 4; }));
    std::lock_guard<std::mutex> guard(probe.lock);
    EXPECT_EQ(probe.writes, (std::vector<std::string>{"1:a", "1:h", "1:o", "1:v"}));
}

TEST_F(TcpServerTest, PostToSessionReachesALiveConnectionOnly)
{
    const RVH_Piece none{0, nullptr};
    EXPECT_EQ(server->postToSession(1024, RVH_Piece{0, "x"}, none), PEL_ERR_SYSTEM);
    Start();
    LoopbackClient client(server->boundPort());
    ASSERT_EQ(Ask(client, "id"), "1024.0\n");
    EXPECT_EQ(server->postToSession(1024, RVH_Piece{4, "$\x01\x00\x02"}, RVH_Piece{0, "ab"}), 0);
    EXPECT_EQ(client.Receive(6), std::string("$\x01\x00\x02"
                                             "ab",
                                             6));
    EXPECT_EQ(server->postToSession(1025, RVH_Piece{0, "x"}, none), PEL_ERR_SYSTEM);
    client.Close();
    ASSERT_TRUE(WaitUntil([&] { return probe.closes == 1; }));
    EXPECT_EQ(server->postToSession(1024, RVH_Piece{0, "x"}, none), PEL_ERR_SYSTEM);
}

TEST_F(TcpServerTest, ResetPeerDuringALargeWriteIsAnErrorNotASignal)
{
    // The output bound counts a connection's own reply too: this one is let through.
    server->settings().outputLimit = 64 << 20;
    Start();
    {
        // A small receive buffer keeps the write under way when the peer resets.
        LoopbackClient client(server->boundPort(), 4096);
        client.Send("big\n");
        ASSERT_EQ(client.Receive(1000).size(), 1000u);
        client.Reset();
    }
    ASSERT_TRUE(WaitUntil([&] { return probe.closes == 1; }));
    LoopbackClient next(server->boundPort());
    EXPECT_EQ(Ask(next, "id"), "1024.1\n");
}

TEST_F(TcpServerTest, AReplyPastTheOutputBoundClosesItsConnection)
{
    // 8 MiB of copied reply is past the default bound: it is not held for a peer that may never
    // read it.
    Start();
    LoopbackClient client(server->boundPort());
    client.Send("big\n");
    EXPECT_EQ(client.Receive(1000).size(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return probe.closes == 1; }));
}

namespace {

// Pictures of three parts as a stream's fan-out posts them: each part a piece of kPart bytes
// that opens with the picture's number (two bytes), the part's and whether the picture is a key.
constexpr int kPart = 8000;
constexpr int kParts = 3;
// Pieces that are no pictures: the end, and a mark of how far the reader has come.
constexpr uint16_t kEnd = 0xFFFF;
constexpr uint16_t kMark = 0xFFFE;

void PostPicture(RVH_TcpServer& server, const std::vector<RVH_SessionId>& ids, uint16_t picture,
                 bool key)
{
    for (int part = 0; part < kParts; ++part) {
        std::string bytes(kPart, static_cast<char>(picture));
        bytes[0] = static_cast<char>(picture >> 8);
        bytes[1] = static_cast<char>(picture & 0xFF);
        bytes[2] = static_cast<char>(part);
        bytes[3] = key ? 1 : 0;
        const bool media = picture != kEnd && picture != kMark;
        const PictureGate::Unit unit{media ? PictureGate::PICTURE : PictureGate::NOT_MEDIA, key,
                                     media && part > 0};
        server.postToSessions(ids, RVH_Piece{kPart, bytes.data()}, RVH_Piece{0, nullptr}, unit);
    }
}

// A picture as a player received it.
struct Received {
    uint16_t picture;
    bool key;
    int parts;     // how many came
    bool inOrder;  // 0, 1, 2, one after the other
    bool Whole() const { return inOrder && parts == kParts; }
};

// Reads parts until the end piece: the pictures they make. `latest`: the number of the latest
// whole picture or mark.
std::vector<Received> ReadPictures(LoopbackClient& client, std::atomic<int>& latest)
{
    std::vector<Received> pictures;
    for (;;) {
        const std::string part = client.Receive(kPart, 30000);
        if (part.size() != static_cast<size_t>(kPart))
            return pictures;
        const uint16_t picture = static_cast<uint16_t>(static_cast<uint8_t>(part[0]) << 8 |
                                                       static_cast<uint8_t>(part[1]));
        if (picture == kEnd)
            return pictures;
        const int index = part[2];
        if (picture == kMark) {
            latest = index == kParts - 1 ? kMark : latest.load();
            continue;
        }
        if (pictures.empty() || pictures.back().picture != picture)
            pictures.push_back({picture, part[3] == 1, 0, true});
        Received& last = pictures.back();
        last.inOrder = last.inOrder && index == last.parts;
        ++last.parts;
        if (last.Whole())
            latest = picture;
    }
}

}  // namespace

TEST_F(TcpServerTest, AConnectionWhoseOldestPictureWaitsTooLongLosesWholePicturesUpToAKey)
{
    UseTestClock();
    // The kernel keeps little of what the players do not read: their queues show it.
    server->settings().mediaSendBuffer = 4096;
    // One loop offers each picture to both connections in one step and in the order posted, so
    // none of them reaches a connection only after the clock has moved on.
    server->settings().workerThreads = 1;
    Start();
    // `slow` stops reading and then reads again; `stalled` never reads; `witness` reads.
    LoopbackClient slow(server->boundPort(), 4096);
    LoopbackClient stalled(server->boundPort(), 4096);
    LoopbackClient witness(server->boundPort());
    ASSERT_EQ(Ask(slow, "id"), "1024.0\n");
    ASSERT_EQ(Ask(stalled, "id"), "1025.0\n");
    ASSERT_EQ(Ask(witness, "id"), "1026.0\n");
    const std::vector<RVH_SessionId> both{1024, 1025};
    // A key picture every fifth. However many connections hold them, they are one copy in memory
    // and count once on the listener's account.
    uint16_t picture = 0;
    for (; picture < 40; ++picture)
        PostPicture(*server, both, picture, picture % 5 == 0);
    // Posted after them on the same loop: once the witness has it, both connections were offered
    // every picture at the present time.
    PostPicture(*server, {1026}, kMark, false);
    ASSERT_EQ(witness.Receive(kParts * kPart, 30000).size(), static_cast<size_t>(kParts * kPart));
    ASSERT_TRUE(WaitUntil([&] { return server->outputs().Held() > 30 * kParts * kPart; }));
    EXPECT_LT(server->outputs().Held(), 41 * kParts * (kPart + 1024));
    EXPECT_EQ(0, LogCapture::Count(".0) held "));
    // Past the stall bound, the next picture finds the oldest one waiting too long: both give up
    // their pictures (the account holds them until the second does), and the listener logs one
    // line for the two.
    seconds += 3;
    PostPicture(*server, both, picture++, true);
    ASSERT_TRUE(WaitUntil([&] {
        return server->outputs().Held() < 10 * kParts * kPart &&
               LogCapture::Count(".0) held ") == 1;
    }));
    // It reads again: once it has taken what waits for it, the stream goes on at its pace.
    PostPicture(*server, both, kMark, false);
    std::atomic<int> latest{-1};
    std::vector<Received> pictures;
    std::thread reader([&] { pictures = ReadPictures(slow, latest); });
    bool kept = WaitUntil([&] { return latest == kMark; });
    for (; kept && picture < 60; ++picture) {
        PostPicture(*server, both, picture, picture % 5 == 0);
        kept = WaitUntil([&] { return latest == picture; });
        EXPECT_TRUE(kept) << "picture " << picture << " did not come";
    }
    PostPicture(*server, both, kEnd, false);
    if (!kept)
        slow.Close();
    reader.join();

    ASSERT_FALSE(pictures.empty());
    EXPECT_LT(pictures.size(), 60u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_TRUE(pictures[i].Whole()) << "picture " << pictures[i].picture;
        if (i > 0 && pictures[i].picture != pictures[i - 1].picture + 1) {
            EXPECT_TRUE(pictures[i].key) << "after a gap, picture " << pictures[i].picture;
        }
    }
    EXPECT_EQ(59, pictures.back().picture);
    EXPECT_EQ(0, probe.closes);
    slow.Close();
    stalled.Close();
    witness.Close();
    EXPECT_TRUE(WaitUntil([&] { return server->outputs().Held() == 0; }));
}

TEST_F(TcpServerTest, AConnectionThatTakesNothingIsClosedOnlyAfterTheSendTimeout)
{
    UseTestClock();
    server->settings().timeout = 60;
    server->settings().sendTimeout = 60;
    server->settings().workerThreads = 1;
    // Far less than the connection holds: it is no reason to close it.
    server->settings().totalOutputLimit = 64 * 1024;
    server->settings().mediaSendBuffer = 4096;
    Start();
    LoopbackClient stalled(server->boundPort(), 4096);
    LoopbackClient other(server->boundPort());
    ASSERT_EQ(Ask(stalled, "id"), "1024.0\n");
    ASSERT_EQ(Ask(other, "id"), "1025.0\n");
    // A key picture that begins to leave and never ends, and pictures past the stall bound.
    const std::string picture(200 * 1024, 'k');
    server->postToSessions({1024}, RVH_Piece{static_cast<int>(picture.size()), picture.data()},
                           RVH_Piece{0, nullptr}, PictureGate::Unit{PictureGate::PICTURE, true});
    ASSERT_FALSE(stalled.Receive(1000).empty());
    for (int step = 0; step < 19; ++step) {
        seconds += 3;
        server->postToSessions({1024}, RVH_Piece{kPart, picture.data()}, RVH_Piece{0, nullptr},
                               PictureGate::Unit{PictureGate::PICTURE, false});
        // The one loop has handled the picture and looked at its deadlines once this is answered.
        server->wake();
        ASSERT_EQ(Ask(other, "id"), "1025.0\n");
    }
    EXPECT_EQ(0, probe.closes);
    seconds += 4;
    server->wake();
    EXPECT_TRUE(stalled.ClosedByPeer(30000));
    EXPECT_EQ(1, probe.timeouts.load());
    EXPECT_TRUE(WaitUntil([&] { return server->outputs().Held() == 0; }));
}

// A peer that reads slowly takes from what its kernel holds while the server's own write waits
// for room for many seconds: it stays past the send timeout as long as it reads, and goes once
// it stops.
TEST_F(TcpServerTest, APeerThatReadsSlowlyStaysPastTheSendTimeoutUntilItStops)
{
    UseTestClock();
    server->settings().timeout = 60;
    server->settings().sendTimeout = 15;
    server->settings().workerThreads = 1;
    server->settings().mediaSendBuffer = 1024 * 1024;
    Start();
    LoopbackClient slow(server->boundPort(), 4096);
    LoopbackClient other(server->boundPort());
    ASSERT_EQ(Ask(slow, "id"), "1024.0\n");
    ASSERT_EQ(Ask(other, "id"), "1025.0\n");
    const std::string picture(4 * 1024 * 1024, 'k');
    server->postToSessions({1024}, RVH_Piece{static_cast<int>(picture.size()), picture.data()},
                           RVH_Piece{0, nullptr}, PictureGate::Unit{PictureGate::PICTURE, true});
    for (int step = 0; step < 8; ++step) {
        ASSERT_EQ(8192u, slow.Receive(8192).size()) << step;
        seconds += 5;
        // The one loop has looked at its deadlines once this is answered.
        server->wake();
        ASSERT_EQ(Ask(other, "id"), "1025.0\n");
    }
    EXPECT_EQ(0, probe.timeouts.load());
    // It stops: the deadline that finds its last reads gives it one more, the next closes it.
    for (int step = 0; step < 2; ++step) {
        seconds += 16;
        server->wake();
        ASSERT_EQ(Ask(other, "id"), "1025.0\n");
    }
    EXPECT_TRUE(WaitUntil([&] { return probe.timeouts.load() == 1; }));
}

// Players that never read, opened one a second for a minute, each with a key picture of 1.6 MB
// of its own begun on the wire: each holds its picture until the send timeout closes it, so the
// listener's account holds that of a dozen or so of them, not of a minute's worth.
TEST_F(TcpServerTest, NeverReadersOpenedOneASecondHoldTheirPicturesOnlyUntilTheSendTimeout)
{
    UseTestClock();
    server->settings().timeout = 60;
    server->settings().workerThreads = 1;
    server->settings().mediaSendBuffer = 4096;
    server->settings().maxConnections = 128;
    Start();
    LoopbackClient other(server->boundPort());
    ASSERT_EQ(Ask(other, "id"), "1024.0\n");
    const std::string picture(1600 * 1024, 'k');
    std::vector<std::unique_ptr<LoopbackClient>> readers;
    for (int second = 0; second < 60; ++second) {
        seconds += 1;
        readers.push_back(std::make_unique<LoopbackClient>(server->boundPort(), 4096));
        const std::string id = Ask(*readers.back(), "id");
        ASSERT_FALSE(id.empty());
        server->postToSessions({static_cast<RVH_SessionId>(std::stoul(id))},
                               RVH_Piece{static_cast<int>(picture.size()), picture.data()},
                               RVH_Piece{0, nullptr},
                               PictureGate::Unit{PictureGate::PICTURE, true});
        // The one loop has queued the picture and looked at its deadlines once this is answered.
        server->wake();
        ASSERT_EQ(Ask(other, "id"), "1024.0\n");
    }
    EXPECT_LT(server->outputs().Highest(), 32 * 1000 * 1000) << server->outputs().Highest();
}

TEST_F(TcpServerTest, HundredsOfPeersThatAskAndNeverReadAreClosedWhilePlayersKeepEverything)
{
    // The clock stands still: no send timeout closes a peer, only what it owes.
    UseTestClock();
    server->settings().maxConnections = 512;
    server->settings().maxConnectionsPerAddress = 0;
    // The kernel keeps little of what a peer that is sent reports does not read: it waits here.
    server->settings().mediaSendBuffer = 4096;
    Start();
    // A peer's flood of requests alone stops at the replies it is read ahead of (64 KiB); the
    // reports others send it then take it past what it may owe.
    server->outputs().SetRule(
        OutputRule{OutputRule{}.queueBytes, OutputRule{}.pictureWaitMillis, 96 * 1024});
    constexpr int kPeers = 200;
    constexpr int kPlayers = 3;
    std::vector<std::unique_ptr<LoopbackClient>> peers;
    std::vector<RVH_SessionId> everyone;
    for (int i = 0; i < kPeers + kPlayers; ++i) {
        auto client = std::make_unique<LoopbackClient>(
            server->boundPort(), i < kPeers ? testnet::kFloodReceiveBuffer : 0);
        const std::string id = Ask(*client, "id");
        ASSERT_FALSE(id.empty()) << "connection " << i;
        everyone.push_back(static_cast<RVH_SessionId>(std::stoul(id)));
        peers.push_back(std::move(client));
    }
    const std::vector<std::unique_ptr<LoopbackClient>> players(
        std::make_move_iterator(peers.end() - kPlayers), std::make_move_iterator(peers.end()));
    peers.resize(kPeers);
    const std::vector<RVH_SessionId> playerIds(everyone.end() - kPlayers, everyone.end());
    PostPicture(*server, everyone, kMark, false);
    for (const auto& player : players)
        ASSERT_EQ(player->Receive(kParts * kPart, 30000).size(), std::size_t{kParts * kPart});
    EXPECT_GT(testnet::Flood(peers, "alpha\n", 100000), kPeers * 100L);
    for (const auto& player : players)
        ASSERT_EQ(Ask(*player, "alpha"), "abcdefghijklmnopqrstuvwxyz\n");

    std::vector<std::atomic<int>> latest(kPlayers);
    std::vector<std::future<std::vector<Received>>> received;
    for (int i = 0; i < kPlayers; ++i)
        received.push_back(std::async(std::launch::async, [&players, &latest, i] {
            return ReadPictures(*players[static_cast<std::size_t>(i)],
                                latest[static_cast<std::size_t>(i)]);
        }));
    constexpr uint16_t kPictures = 8;
    for (uint16_t picture = 0; picture < kPictures; ++picture) {
        for (auto& each : latest)
            each = -1;
        PostPicture(*server, playerIds, picture, picture == 0);
        PostPicture(*server, everyone, kMark, false);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return std::all_of(latest.begin(), latest.end(),
                                   [](const std::atomic<int>& each) { return each == kMark; });
            },
            30s));
    }
    PostPicture(*server, playerIds, kEnd, false);
    for (auto& each : received) {
        const std::vector<Received> pictures = each.get();
        ASSERT_EQ(pictures.size(), kPictures);
        for (uint16_t picture = 0; picture < kPictures; ++picture)
            EXPECT_TRUE(pictures[picture].picture == picture && pictures[picture].Whole());
    }
    // Every peer is closed for what it owes (at once, or once its running step returns), with
    // one line for them all in this interval.
    EXPECT_TRUE(WaitUntil([&] { return probe.closes == kPeers; }, 30s)) << probe.closes;
    EXPECT_EQ(1, LogCapture::Count("takes none, closed"));
    for (const auto& player : players) {
        ASSERT_EQ(player->Receive((kParts - 1) * kPart).size(), std::size_t{(kParts - 1) * kPart});
        EXPECT_EQ(Ask(*player, "alpha"), "abcdefghijklmnopqrstuvwxyz\n");
    }
}

TEST_F(TcpServerTest, ShutdownWithClientsConnectedClosesEverything)
{
    Start();
    const int port = server->boundPort();
    LoopbackClient client(port);
    ASSERT_EQ(Ask(client, "id"), "1024.0\n");
    server->shutdown();
    EXPECT_FALSE(server->isRunning());
    EXPECT_TRUE(client.ClosedByPeer());
    EXPECT_EQ(probe.closes, 1);
    EXPECT_EQ(LogCapture::Count("Server is shutdown."), 1);
    LoopbackClient late(port);
    EXPECT_FALSE(late.connected());
    // The same server object starts again.
    Start();
    LoopbackClient again(server->boundPort());
    EXPECT_EQ(Ask(again, "id"), "1024.0\n");
}

}  // namespace
}  // namespace pelliton
