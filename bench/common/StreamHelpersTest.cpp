/*
 * Tests the packing of a stream, the rewriting of RTP headers and the reading of a process's CPU
 * time. The packing tests run the real transform on fixture files, and the CPU tests read /proc
 * for this very process and for an impossible pid. Only the restamping works on bytes written out
 * in the test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ProcessCpu.h"
#include "RtpPackedStream.h"
#include "TestEnv.h"

namespace bench {
namespace {

TEST(RtpPackedStreamTest, PacksAProgramStreamIntoRtpWithItsHeaderAndParameterSets)
{
    RtpPackedStream stream;
    ASSERT_TRUE(stream.Pack(testenv::Fixture("h264.ps")));
    // Must hold before the next line, which reads the first four bytes.
    ASSERT_EQ(stream.header.size(), 40u);
    EXPECT_EQ(std::string(stream.header.begin(), stream.header.begin() + 4), "QXVB");
    EXPECT_GE(stream.params.size(), 16u);
    // Four seconds at 25 pictures a second, each picture one packet at least.
    EXPECT_GE(stream.packets.size(), 100u);
    uint32_t lastMs = 0;
    for (const RtpPacket& packet : stream.packets) {
        // The fixed RTP header takes 12 bytes, so a longer packet carries something after it.
        ASSERT_GT(packet.bytes.size(), 12u);
        EXPECT_LE(packet.bytes.size(), 1440u);
        EXPECT_EQ(packet.bytes[0] >> 6, 2);  // RTP version 2
        // Equal times are allowed, as one picture may span several packets.
        EXPECT_GE(packet.timeMs, lastMs);
        lastMs = packet.timeMs;
    }
    EXPECT_GE(lastMs, 3000u);
}

TEST(RtpPackedStreamTest, AFileThatIsNotThereGivesNoStream)
{
    RtpPackedStream stream;
    EXPECT_FALSE(stream.Pack(testenv::Fixture("no_such_file.ps")));
    EXPECT_TRUE(stream.packets.empty());
}

struct StampCase {
    uint16_t sequence;
    uint32_t timestamp;
};

TEST(RestampTest, WritesSequenceAndTimeStampAndKeepsTheRestOfThePacket)
{
    // The extremes test all bits clear and all bits set; the mixed values have different bytes, so
    // a swapped order would show.
    const StampCase cases[] = {{0, 0}, {1, 90}, {0x1234, 0x89abcdef}, {0xffff, 0xffffffff}};
    for (const StampCase& c : cases) {
        std::vector<uint8_t> packet = {0x80, 0x60, 0xaa, 0xbb, 1, 2, 3, 4, 5, 6, 7, 8, 0x65, 0x42};
        const std::vector<uint8_t> before = packet;
        Restamp(packet, c.sequence, c.timestamp);
        EXPECT_EQ(packet[2] << 8 | packet[3], c.sequence);
        EXPECT_EQ(RtpTimestamp(packet), c.timestamp);
        EXPECT_EQ(packet[0], before[0]);
        EXPECT_EQ(packet[1], before[1]);
        EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 8, packet.end()),
                  std::vector<uint8_t>(before.begin() + 8, before.end()));
    }
}

TEST(ProcessCpuTest, CountsTheTimeAProcessSpends)
{
    const double start = ProcessCpuSeconds(getpid());
    // Spins until the clock ticks past the start; the bound only guards a broken reading.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Being volatile keeps the compiler from removing the loop, which has to burn real CPU time.
    volatile uint64_t work = 0;
    // The reading moves in whole clock ticks, so a fixed amount of work might not show; the loop
    // repeats until it does.
    while (ProcessCpuSeconds(getpid()) <= start && std::chrono::steady_clock::now() < limit) {
        for (int i = 0; i < 100000; ++i)
            work = work + static_cast<uint64_t>(i);
    }
    EXPECT_GT(ProcessCpuSeconds(getpid()), start);
}

TEST(ProcessCpuTest, AProcessThatIsGoneCountsNothing)
{
    // No /proc entry exists for -1, so the text is empty, both counters stay 0 and the exact
    // comparison holds.
    EXPECT_EQ(ProcessCpuSeconds(-1), 0.0);
}

}  // namespace
}  // namespace bench
