// RFC 2435 pictures joined from their fragments: the headers rebuilt around the scan, and a
// picture with a lost fragment dropped whole.
#include <vector>

#include <gtest/gtest.h>

#include "input/JpegRtpUnpacker.h"
#include "media/rtp/RtpPacket.h"

namespace {

constexpr uint8_t kPayloadType = 26;

// One RTP packet of a 16x16 type-1 picture: `offset` into the scan, the tables on the first.
std::vector<uint8_t> Fragment(uint16_t sequence, uint32_t offset, const std::vector<uint8_t>& scan,
                              bool last)
{
    std::vector<uint8_t> packet;
    media::AppendRtpHeader(packet, kPayloadType, last, sequence, 9000, 0x1234);
    packet.insert(packet.end(),
                  {0, static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 8),
                   static_cast<uint8_t>(offset), 1, 255, 2, 2});
    if (offset == 0) {
        packet.insert(packet.end(), {0, 0, 0, 128});
        for (int i = 0; i < 128; ++i) {
            packet.push_back(static_cast<uint8_t>(i < 64 ? 1 : 2));
        }
    }
    packet.insert(packet.end(), scan.begin(), scan.end());
    return packet;
}

TEST(JpegRtpUnpacker, RebuildsTheHeaders)
{
    trevox::JpegRtpUnpacker unpacker;
    const std::vector<uint8_t> first = {0x11, 0x22, 0x33};
    const std::vector<uint8_t> second = {0x44, 0x55};
    auto a = Fragment(1, 0, first, false);
    auto b = Fragment(2, 3, second, true);
    ASSERT_TRUE(unpacker.Feed(a.data(), a.size()));
    ASSERT_TRUE(unpacker.Feed(b.data(), b.size()));
    media::AccessUnit unit;
    ASSERT_TRUE(unpacker.Pull(unit));
    const std::vector<uint8_t>& jpeg = unit.data;
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    // Two quantisation tables, then the frame header with the size and 4:2:0 sampling.
    ASSERT_EQ(jpeg[2], 0xFF);
    ASSERT_EQ(jpeg[3], 0xDB);
    EXPECT_EQ(jpeg[6], 0);
    EXPECT_EQ(jpeg[7], 1);
    const size_t frame = 2 + 2 * (4 + 65);
    ASSERT_EQ(jpeg[frame + 1], 0xC0);
    EXPECT_EQ((jpeg[frame + 5] << 8) | jpeg[frame + 6], 16);
    EXPECT_EQ((jpeg[frame + 7] << 8) | jpeg[frame + 8], 16);
    EXPECT_EQ(jpeg[frame + 11], 0x22);
    // The scan follows the scan header whole, and the picture ends.
    const std::vector<uint8_t> tail(jpeg.end() - 7, jpeg.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0xFF, 0xD9}));
    EXPECT_EQ(unit.timestamp, 9000u);
}

TEST(JpegRtpUnpacker, LostFragmentDropsThePicture)
{
    trevox::JpegRtpUnpacker unpacker;
    auto a = Fragment(1, 0, {1, 2, 3}, false);
    auto c = Fragment(3, 6, {7, 8}, true);  // 2, at offset 3, was lost
    unpacker.Feed(a.data(), a.size());
    unpacker.Feed(c.data(), c.size());
    media::AccessUnit unit;
    EXPECT_FALSE(unpacker.Pull(unit));
    EXPECT_EQ(unpacker.DroppedUnits(), 1u);
    // The next whole picture comes out.
    auto d = Fragment(4, 0, {9}, true);
    unpacker.Feed(d.data(), d.size());
    EXPECT_TRUE(unpacker.Pull(unit));
}

TEST(JpegRtpUnpacker, RefusesCutPackets)
{
    trevox::JpegRtpUnpacker unpacker;
    std::vector<uint8_t> packet;
    media::AppendRtpHeader(packet, kPayloadType, true, 1, 0, 1);
    packet.insert(packet.end(), {0, 0, 0, 0, 1, 255});  // main header cut short
    EXPECT_FALSE(unpacker.Feed(packet.data(), packet.size()));
    auto noTables = Fragment(2, 0, {}, true);
    noTables.resize(noTables.size() - 100);  // tables cut short
    EXPECT_FALSE(unpacker.Feed(noTables.data(), noTables.size()));
    media::AccessUnit unit;
    EXPECT_FALSE(unpacker.Pull(unit));
}

}  // namespace
