// The access units of real encoder output survive packing and unpacking unchanged, and the
// unpacker finds the same key frames as FFmpeg.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "media/nal/NalSyntax.h"
#include "media/rtp/RtpCodecFactory.h"
#include "testkit/FfmpegMedia.h"

namespace {

// Sends whole encoded fixtures through packer and unpacker, one access unit at a time, and
// compares what comes back with what FFmpeg demuxed. Packets go straight from one to the other, in
// order and without loss, so a difference is due to packing or unpacking. Units are compared as
// lists of NAL units, because the length of the start codes is not kept.
struct StreamCase {
    const char* name;
    const char* fixture;
    const char* encodingName;
};

// Copies each NAL out of its span, so the lists can be compared by content and don't depend on the
// unit's buffer.
std::vector<std::vector<uint8_t>> Nals(const std::vector<uint8_t>& unit)
{
    std::vector<std::vector<uint8_t>> nals;
    for (const media::NalSpan& nal : media::SplitAnnexB(unit.data(), unit.size()))
        nals.emplace_back(nal.data, nal.data + nal.size);
    return nals;
}

class RtpRealStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(RtpRealStream, SurvivesPackingAtThePublishersPacketSize)
{
    const auto source = pstest::DemuxFirst(testenv::Fixture(GetParam().fixture), true);
    ASSERT_FALSE(source.packets.empty());
    media::RtpPackerConfig config;  // 1440-byte payloads
    auto packer = media::CreateRtpPacker(GetParam().encodingName, config);
    auto unpacker = media::CreateRtpUnpacker(GetParam().encodingName);
    std::vector<media::AccessUnit> back;
    for (std::size_t i = 0; i < source.packets.size(); ++i) {
        media::AccessUnit unit;
        unit.data = source.packets[i].data;
        unit.timestamp = static_cast<uint32_t>(i * 3600);  // 25 frames/s in a 90 kHz clock
        ASSERT_TRUE(packer->Feed(unit));
        std::vector<uint8_t> packet;
        // The packer is emptied after each unit, since one unit may give many packets.
        while (packer->Pull(packet)) {
            // 12 bytes of RTP header on top of the largest payload.
            ASSERT_LE(packet.size(), 12u + 1440u);
            ASSERT_TRUE(unpacker->Feed(packet.data(), packet.size())) << unpacker->LastError();
        }
        // Reuses `unit` as the target; its input was already packed, and the next round starts
        // with a new one.
        while (unpacker->Pull(unit))
            back.push_back(unit);
    }
    // The unpacker is not flushed, so the count fits just if each unit, the last one included, is
    // completed by its own packets.
    ASSERT_EQ(back.size(), source.packets.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        // The same NAL units; start codes come out in their 4-byte form.
        EXPECT_EQ(Nals(back[i].data), Nals(source.packets[i].data)) << "unit " << i;
        EXPECT_EQ(back[i].keyFrame, source.packets[i].keyFrame) << "unit " << i;
    }
    // The packer was given no parameter sets; it has to pick them out of the units it was fed.
    EXPECT_FALSE(packer->GetParameterSets().sps.empty());
    EXPECT_FALSE(packer->GetParameterSets().pps.empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RtpRealStream,
                         ::testing::Values(StreamCase{"H264", "h264.ts", "H264"},
                                           StreamCase{"H265", "h265.ps", "H265"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
