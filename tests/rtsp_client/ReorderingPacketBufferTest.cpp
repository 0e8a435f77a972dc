// The packet path of one subsession: validation, reordering, the wait for a missing packet, the
// payload type 112 bypass, SSRC changes, and whole-packet delivery to the sink.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "DoNothingRTPSource.h"
#include "MRSink.h"
#include "rtspcore/EventLoop.h"

using gorvik::DoNothingRTPSource;

namespace {

// The cases below fill this by position, so the field order is part of the table's format: {3,
// 112} sets seq and pt, and {1, 97, 0x1000, 0, 11} reaches as far as size.
struct Arrival {
    uint16_t seq;
    uint8_t pt = 96;
    uint32_t ssrc = 0x1000;
    int64_t atMs = 0;  // arrival time on the test clock
    size_t size = 20;  // whole packet size
    uint8_t version = 2;
};

struct Case {
    const char* name;
    int sessionPayloadType;
    std::vector<Arrival> arrivals;
    std::vector<uint16_t> delivered;
};

// Writes only the version, payload type, sequence number and SSRC. The timestamp and payload keep
// the 0xAB filler, and a packet under 12 bytes is filler throughout because the header would not
// fit.
std::vector<uint8_t> Packet(const Arrival& a)
{
    std::vector<uint8_t> p(a.size, 0xAB);
    if (a.size >= 12) {
        // Version 2 gives 0x80, which leaves the padding, extension and CSRC count bits at zero.
        p[0] = static_cast<uint8_t>(a.version << 6);
        p[1] = a.pt;
        p[2] = static_cast<uint8_t>(a.seq >> 8);
        p[3] = static_cast<uint8_t>(a.seq);
        for (int i = 0; i < 4; ++i) {
            // Network byte order, highest byte first: 0x1000 becomes 00 00 10 00.
            p[8 + i] = static_cast<uint8_t>(a.ssrc >> (24 - 8 * i));
        }
    }
    return p;
}

// Joins a source and a sink on a private event loop with a clock the test sets, so waiting times
// are simulated and no case has to sleep.
class Harness {
public:
    explicit Harness(int payloadType)
        : m_source(m_loop, payloadType, [this] { return Now(); }),
          m_sink(gorvik::MRSink::createNew("video", "rtsp://h/x"))
    {
        // The value is in microseconds, so a gap is held for 200 ms. The arrival times in the
        // table are chosen on either side of that.
        m_source.setPacketReorderingThresholdTime(200000);
        m_sink->SetDataCallback(&Harness::OnData, this);
        m_sink->startPlaying(m_source);
    }

    void Feed(const std::vector<uint8_t>& packet, int64_t atMs)
    {
        // The clock moves before the packet goes in, because the source reads the time through
        // Now().
        m_nowMs = atMs;
        m_source.OnPacket(packet.data(), packet.size());
        // Deliveries of a queue run as zero-delay tasks, one per pass of the loop.
        for (int pass = 0; pass < 20; ++pass) {
            // The flag is set by a task of this pass and ends Run. Twenty passes are more than the
            // longest table row needs, which has eight arrivals.
            std::atomic<bool> done{false};
            m_loop.ScheduleDelayedTask(0, [&] { done = true; });
            m_loop.Run(done);
        }
    }

    std::vector<std::vector<uint8_t>> packets;

private:
    timeval Now() const
    {
        // Splits milliseconds into seconds and microseconds: 1250 becomes 1 s and 250000 us.
        return timeval{static_cast<time_t>(m_nowMs / 1000),
                       static_cast<suseconds_t>((m_nowMs % 1000) * 1000)};
    }

    static void OnData(int32_t, uint8_t* data, int32_t length, void* user)
    {
        // Copies the bytes, so the stored packet does not depend on the callback's buffer
        // afterwards.
        static_cast<Harness*>(user)->packets.emplace_back(data, data + length);
    }

    // Members are built in this order and destroyed in reverse: the sink goes first, then the
    // source, then the loop the source was given.
    rtspcore::EventLoop m_loop;
    int64_t m_nowMs = 1000;
    DoNothingRTPSource m_source;
    std::unique_ptr<gorvik::MRSink> m_sink;
};

// Rows that leave atMs at 0 never advance the clock, so only the missing packet can close a gap
// there. In the given-up row, 3 waits from 10 ms; when 4 arrives at 260 ms, 250 ms have passed, so
// 3 and 4 come out and 2 is too late at 270 ms. In the row within the threshold only 90 ms pass,
// so 3 and 4 stay queued.
std::vector<Case> Cases()
{
    return {
        {"in order", 96, {{1}, {2}, {3}}, {1, 2, 3}},
        {"one swap is put back in order", 96, {{1}, {3}, {2}}, {1, 2, 3}},
        {"a gap is given up after the threshold and the late packet refused",
         96,
         {{1, 96, 0x1000, 0}, {3, 96, 0x1000, 10}, {4, 96, 0x1000, 260}, {2, 96, 0x1000, 270}},
         {1, 3, 4}},
        {"a gap within the threshold holds the queue",
         96,
         {{1, 96, 0x1000, 0}, {3, 96, 0x1000, 10}, {4, 96, 0x1000, 100}},
         {1}},
        {"after a filled gap and a given-up one the stream goes on in order",
         96,
         {{1, 96, 0x1000, 0},
          {3, 96, 0x1000, 5},
          {2, 96, 0x1000, 10},
          {4, 96, 0x1000, 15},
          {6, 96, 0x1000, 20},
          {7, 96, 0x1000, 300},
          {8, 96, 0x1000, 310},
          {5, 96, 0x1000, 320}},
         {1, 2, 3, 4, 6, 7, 8}},
        {"duplicate of the tail", 96, {{1}, {2}, {2}}, {1, 2}},
        {"duplicate inside the queue", 96, {{1}, {3}, {4}, {3}, {2}}, {1, 2, 3, 4}},
        {"wrap from 65535 to 0", 96, {{65534}, {65535}, {0}, {1}}, {65534, 65535, 0, 1}},
        {"payload type 112 bypasses ordering", 96, {{10}, {11}, {3, 112}, {12}}, {10, 11, 3, 12}},
        {"a new SSRC starts the sequence over",
         96,
         {{100}, {101}, {5, 96, 0x2000}, {6, 96, 0x2000}},
         {100, 101, 5, 6}},
        {"short, wrong version and foreign payload type never delivered",
         97,
         {{1, 97, 0x1000, 0, 11}, {2, 97, 0x1000, 0, 20, 1}, {3, 96}, {4, 97}},
         {4}},
        {"a packet larger than the host buffer is dropped whole",
         96,
         {{1}, {2, 96, 0x1000, 0, 9300}, {3}},
         {1, 3}},
    };
}

}  // namespace

class ReorderingTableTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReorderingTableTest, DeliversTheExpectedSequence)
{
    const Case& c = GetParam();
    Harness harness(c.sessionPayloadType);
    for (const auto& a : c.arrivals) {
        harness.Feed(Packet(a), a.atMs);
    }
    std::vector<uint16_t> seqs;
    for (const auto& p : harness.packets) {
        // Reads back what Packet wrote: FF FE is 65534. The shortest arrival in the table has 11
        // bytes, so these indexes exist even if a packet that should be refused gets through.
        seqs.push_back(static_cast<uint16_t>((p[2] << 8) | p[3]));
    }
    EXPECT_EQ(seqs, c.delivered) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, ReorderingTableTest, ::testing::ValuesIn(Cases()));

// The first byte 0xB2 is binary 10 1 1 0010: version 2, padding, extension, two CSRCs. The 33
// bytes are 12 of header, 8 of CSRCs, 8 of extension, 2 of payload and 3 of padding, whose last
// byte holds its own count. The sink must receive all of them, not just the payload.
TEST(ReorderingPacketTest, HeaderExtrasDeliveredByteForByte)
{
    // CSRC count 2, extension bit, padding bit; 2 CSRCs, a 1-word extension, payload, 3 padding.
    std::vector<uint8_t> p = {0xB2, 96, 0, 7,    0,    0, 0, 1, 0, 0, 0x10, 0,    1,    2, 3, 4, 5,
                              6,    7,  8, 0xBE, 0xDE, 0, 1, 9, 9, 9, 9,    0x55, 0x66, 0, 0, 3};
    Harness harness(96);
    harness.Feed(p, 0);
    ASSERT_EQ(harness.packets.size(), 1u);
    EXPECT_EQ(harness.packets[0], p);
}
