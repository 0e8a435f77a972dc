// Receiver reports count what arrived; only a BYE of the media sender ends the subsession.
#include <gtest/gtest.h>

#include <vector>

#include "rtspcore/RtcpReceiver.h"
#include "sdk/rtspcore/RtpTestPackets.h"

using rtspcore::RtcpReceiver;

namespace {

std::vector<uint8_t> Rtp(uint16_t seq, uint32_t ssrc)
{
    return testpackets::RtpPacket(96, seq, ssrc, 20);
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

}  // namespace

TEST(RtcpReceiverTest, ByeOnlyForTheSender)
{
    RtcpReceiver rtcp(0x1111, 90000);
    auto p = Rtp(1, 0xABCD);
    rtcp.OnRtp(p.data(), p.size(), 0);
    auto foreign = testpackets::RtcpBye(0x9999);
    EXPECT_FALSE(rtcp.OnRtcp(foreign.data(), foreign.size(), 0));
    auto own = testpackets::RtcpBye(0xABCD);
    EXPECT_TRUE(rtcp.OnRtcp(own.data(), own.size(), 0));
    auto truncated = own;
    truncated.resize(6);
    EXPECT_FALSE(rtcp.OnRtcp(truncated.data(), truncated.size(), 0));
}

TEST(RtcpReceiverTest, SetupSsrcFixesTheSender)
{
    RtcpReceiver rtcp(0x1111, 90000);
    rtcp.SetSenderSsrc(0x42);
    auto p = Rtp(1, 0xABCD);  // an injected packet does not make its SSRC the sender
    rtcp.OnRtp(p.data(), p.size(), 0);
    auto bye = testpackets::RtcpBye(0xABCD);
    EXPECT_FALSE(rtcp.OnRtcp(bye.data(), bye.size(), 0));
    auto own = testpackets::RtcpBye(0x42);
    EXPECT_TRUE(rtcp.OnRtcp(own.data(), own.size(), 0));
}

// The sender's clock comes from its own reports only, whole: seconds, fraction and RTP time.
TEST(RtcpReceiverTest, SenderClockFromTheSendersReports)
{
    RtcpReceiver rtcp(0x1111, 90000);
    auto p = Rtp(1, 0xABCD);
    rtcp.OnRtp(p.data(), p.size(), 0);
    auto foreign = testpackets::RtcpSenderReport(0x9999, 0x1111111122222222, 7);
    rtcp.OnRtcp(foreign.data(), foreign.size(), 0);
    EXPECT_EQ(rtcp.SenderReports(), 0u);
    auto own = testpackets::RtcpSenderReport(0xABCD, 0xE8001234ABCD5678, 0x80000001);
    own.insert(own.end(), {0x81, 202, 0, 0});  // compound with an (empty) SDES
    rtcp.OnRtcp(own.data(), own.size(), 0);
    EXPECT_EQ(rtcp.SenderReports(), 1u);
    EXPECT_EQ(rtcp.LastSenderClock().ntp, 0xE8001234ABCD5678u);
    EXPECT_EQ(rtcp.LastSenderClock().rtpTime, 0x80000001u);
}

TEST(RtcpReceiverTest, ReportCountsLossAndWrap)
{
    RtcpReceiver rtcp(0x1111, 90000);
    for (uint16_t seq : {65534, 65535, 1, 2}) {  // 0 is lost
        auto p = Rtp(seq, 0xABCD);
        rtcp.OnRtp(p.data(), p.size(), 0);
    }
    const auto report = rtcp.BuildReport(0);
    ASSERT_GE(report.size(), 32u);
    EXPECT_EQ(report[0], 0x81);
    EXPECT_EQ(report[1], 201);
    EXPECT_EQ(Word(report, 4), 0x1111u);
    EXPECT_EQ(Word(report, 8), 0xABCDu);
    EXPECT_EQ(Word(report, 12) & 0xFFFFFF, 1u);  // cumulative lost
    EXPECT_EQ(Word(report, 16), 65536u + 2);     // one wrap, highest 2
    EXPECT_EQ(report.size() % 4, 0u);
    EXPECT_EQ(report[33], 202);  // SDES follows
}
