// The RTSP connection while media flows: small pieces wait in the socket for a batch, yet never
// past the bound, and an awaited answer, a large piece or the rest of a frame is read at once.
// Driven through the session core against the scripted server, the loop on its own thread as in a
// session.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ScriptedRtspServer.h"
#include "rtspcore/EventLoop.h"
#include "rtspcore/RtspClientCore.h"

using namespace std::chrono_literals;

namespace {

// Long enough for what must come on a loaded machine, yet half the bound the first test holds to.
constexpr auto kGenerous = 5s;

class ReceiveBatchingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::atomic<bool> answered{false};
        int result = -1;
        m_core.SendOptions([&](int r, const rtspcore::RtspMessage*) {
            result = r;
            answered = true;
        });
        m_loop.Run(answered);
        ASSERT_EQ(result, 0);
        m_core.SetInterleavedReceiver(0, [this](const uint8_t*, size_t size) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_arrivals.push_back(size);
            m_changed.notify_all();
        });
    }
    void TearDown() override
    {
        m_stop = true;
        m_loop.Wake();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    // Hands the loop to its own thread with batching bounded by `bound`.
    void Play(std::chrono::microseconds bound)
    {
        m_core.SetReceiveBatching(bound.count());
        m_thread = std::thread([this] { m_loop.Run(m_stop); });
    }
    // An RTP packet of `size` bytes on the video channel: the last of its frame when `endsFrame`.
    void Send(size_t size, bool endsFrame = true)
    {
        std::vector<uint8_t> packet(size, 0x5A);
        packet[0] = 0x80;
        packet[1] = endsFrame ? 0x80 | 96 : 96;
        EXPECT_TRUE(m_server.SendInterleaved(0, packet));
    }
    bool WaitForArrivals(size_t count, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_arrivals.size() >= count; });
    }
    std::vector<size_t> Arrivals()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_arrivals;
    }

    testpeer::ScriptedRtspServer m_server;
    rtspcore::EventLoop m_loop;
    rtspcore::RtspClientCore m_core{m_loop, m_server.Url(), "BatchTest", 0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<size_t> m_arrivals;
};

constexpr size_t kSmall = 200;
constexpr size_t kLarge = rtspcore::RtspClientCore::kBatchBytes + 1000;

}  // namespace

TEST_F(ReceiveBatchingTest, SmallPiecesRideWithTheNextBatchAndAnswersAreReadAtOnce)
{
    Play(10s);
    Send(kLarge);
    ASSERT_TRUE(WaitForArrivals(1, kGenerous));
    Send(kSmall);
    // Held: nothing larger follows and the bound is far off.
    EXPECT_FALSE(WaitForArrivals(2, 300ms));
    Send(kLarge);
    ASSERT_TRUE(WaitForArrivals(3, kGenerous));
    const auto arrivals = Arrivals();
    EXPECT_EQ(arrivals, (std::vector<size_t>{kLarge, kSmall, kLarge}));

    // An awaited answer (a keep-alive's) is small, yet comes long before the bound.
    bool answered = false;
    m_loop.Trigger([this, &answered] {
        m_core.SendGetParameter(m_server.Url(),
                                [this, &answered](int, const rtspcore::RtspMessage*) {
                                    std::lock_guard<std::mutex> lock(m_mutex);
                                    answered = true;
                                    m_changed.notify_all();
                                });
    });
    std::unique_lock<std::mutex> lock(m_mutex);
    EXPECT_TRUE(m_changed.wait_for(lock, kGenerous, [&] { return answered; }));
}

TEST_F(ReceiveBatchingTest, TheRestOfAFrameIsNotHeldBack)
{
    Play(10s);
    Send(kLarge);
    ASSERT_TRUE(WaitForArrivals(1, kGenerous));
    // A frame read up to a packet that does not end it: its last, small packet comes at once.
    Send(kLarge, false);
    ASSERT_TRUE(WaitForArrivals(2, kGenerous));
    Send(kSmall);
    EXPECT_TRUE(WaitForArrivals(3, kGenerous));
}

TEST_F(ReceiveBatchingTest, FramesSmallerThanABatchAreReadAsTheyCome)
{
    Play(10s);
    Send(kLarge);
    ASSERT_TRUE(WaitForArrivals(1, kGenerous));
    // Small frames after a large one wait until a batch of them is there...
    const size_t batch = rtspcore::RtspClientCore::kBatchBytes / kSmall + 1;
    for (size_t i = 0; i < batch; ++i) {
        Send(kSmall);
    }
    ASSERT_TRUE(WaitForArrivals(1 + batch, kGenerous));
    // ...and from then on each comes on its own, none waiting for the next.
    Send(kSmall);
    EXPECT_TRUE(WaitForArrivals(2 + batch, kGenerous));
}

TEST_F(ReceiveBatchingTest, ATrickleOfSmallPiecesComesWithinTheBound)
{
    Play(100ms);
    Send(kLarge);
    ASSERT_TRUE(WaitForArrivals(1, kGenerous));
    // Below the batch, each piece is read once the bound passes, then as it comes.
    for (size_t i = 2; i <= 4; ++i) {
        Send(kSmall);
        ASSERT_TRUE(WaitForArrivals(i, kGenerous)) << "piece " << i;
    }
}
