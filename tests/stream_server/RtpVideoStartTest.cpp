// Where a player's stream may start: which RTP video payloads begin a key picture, and the packet
// of parameter sets that goes ahead of one.
#include <gtest/gtest.h>

#include "media/rtp/RtpPacket.h"
#include "proto/RtpVideoStart.h"

namespace pelliton {
namespace {

// Each row pairs an RTP payload, without its RTP header, with two independent expectations. A
// parameter set starts a key picture yet holds no picture, while a later IDR fragment holds
// picture data but is no place to start.
struct PayloadCase {
    const char* name;
    NalFormat format;
    std::vector<uint8_t> payload;
    bool startsKey;
    bool holdsPicture;
};

TEST(RtpVideoStart, PayloadsThatBeginAKeyPicture)
{
    // The unit type is the low five bits of the first byte in H.264 and bits 1 to 6 in H.265: 0x65
    // gives 5, an IDR slice, and 0x26 gives 19. In a fragment the next header byte carries the
    // start bit and the real type, so 0x85 is the first piece of type 5 and 0x05 a later one.
    // Aggregates put a two-byte size before each unit; the overrunning one claims 9 bytes with 1
    // left, and neither flag may be set.
    const PayloadCase cases[] = {
        {"H.264 IDR slice", NalFormat::H264, {0x65, 0x88}, true, true},
        {"H.264 other slice", NalFormat::H264, {0x41, 0x9a}, false, true},
        {"H.264 SPS", NalFormat::H264, {0x67, 0x42}, true, false},
        {"H.264 SEI", NalFormat::H264, {0x06, 0x05}, false, false},
        {"H.264 IDR first fragment", NalFormat::H264, {0x7c, 0x85, 0x88}, true, true},
        {"H.264 IDR later fragment", NalFormat::H264, {0x7c, 0x05, 0x88}, false, true},
        {"H.264 STAP-A of SPS and PPS",
         NalFormat::H264,
         {0x78, 0, 2, 0x67, 0x42, 0, 2, 0x68, 0xce},
         true,
         false},
        {"H.264 STAP-A with a slice",
         NalFormat::H264,
         {0x78, 0, 2, 0x06, 0x05, 0, 2, 0x41, 0x9a},
         false,
         true},
        {"H.264 STAP-A that overruns", NalFormat::H264, {0x78, 0, 9, 0x67}, false, false},
        {"H.265 IDR_W_RADL", NalFormat::H265, {0x26, 0x01, 0xaf}, true, true},
        {"H.265 trailing picture", NalFormat::H265, {0x02, 0x01, 0xd0}, false, true},
        {"H.265 VPS", NalFormat::H265, {0x40, 0x01, 0x0c}, true, false},
        {"H.265 CRA first fragment", NalFormat::H265, {0x62, 0x01, 0x95, 0xaf}, true, true},
        {"H.265 CRA later fragment", NalFormat::H265, {0x62, 0x01, 0x15, 0xaf}, false, true},
        {"H.265 AP of VPS and SPS",
         NalFormat::H265,
         {0x60, 0x01, 0, 2, 0x40, 0x01, 0, 2, 0x42, 0x01},
         true,
         false},
        {"no unit format", NalFormat::NONE, {0x65, 0x88}, false, false},
    };
    for (const PayloadCase& c : cases) {
        const VideoPayloadUnits units =
            ReadVideoPayload(c.format, c.payload.data(), c.payload.size());
        EXPECT_EQ(c.startsKey, units.startsKey) << c.name;
        EXPECT_EQ(c.holdsPicture, units.holdsPicture) << c.name;
    }
}

TEST(RtpVideoStart, ParameterSetPacketGoesJustAheadOfTheKeyPicture)
{
    VideoParameterSets sets;
    sets.sps = {0x67, 0x42, 0x00, 0x1e};
    sets.pps = {0x68, 0xce};
    media::RtpPacket key;
    key.payloadType = 96;
    // Zero is the edge case, since one less must wrap within 16 bits.
    key.sequence = 0;  // the sets take 65535
    key.timestamp = 9000;
    key.ssrc = 0x11223344;
    const std::vector<uint8_t> packet = ParameterSetPacket(NalFormat::H264, sets, key);
    media::RtpPacket parsed;
    ASSERT_TRUE(media::ParseRtpPacket(packet.data(), packet.size(), parsed));
    EXPECT_EQ(65535, parsed.sequence);
    EXPECT_EQ(9000u, parsed.timestamp);
    EXPECT_EQ(0x11223344u, parsed.ssrc);
    // The marker ends a picture, and here the picture is still to come under the same timestamp.
    EXPECT_FALSE(parsed.marker);
    // One aggregate header, then each set behind its big-endian size: 4 bytes of SPS, 2 of PPS.
    EXPECT_EQ((std::vector<uint8_t>{0x78, 0, 4, 0x67, 0x42, 0x00, 0x1e, 0, 2, 0x68, 0xce}),
              std::vector<uint8_t>(parsed.payload, parsed.payload + parsed.payloadSize));

    // H.265 needs the VPS too, placed first, and its aggregate header takes two bytes.
    sets.vps = {0x40, 0x01};
    sets.sps = {0x42, 0x01, 0x01};
    sets.pps = {0x44, 0x01};
    const std::vector<uint8_t> h265 = ParameterSetPacket(NalFormat::H265, sets, key);
    ASSERT_TRUE(media::ParseRtpPacket(h265.data(), h265.size(), parsed));
    EXPECT_EQ((std::vector<uint8_t>{0x60, 0x01, 0, 2, 0x40, 0x01, 0, 3, 0x42, 0x01, 0x01, 0, 2,
                                    0x44, 0x01}),
              std::vector<uint8_t>(parsed.payload, parsed.payload + parsed.payloadSize));

    // With one set missing no packet is built, even though the other two are present.
    sets.pps.clear();
    EXPECT_TRUE(ParameterSetPacket(NalFormat::H265, sets, key).empty());
}

}  // namespace
}  // namespace pelliton
