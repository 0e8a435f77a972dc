// Malformed packets are refused cleanly: Feed says false, nothing half-built comes out, and the
// unpacker keeps working for the next good packet.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/rtp/RtpCodecFactory.h"
#include "rtp/RtpTestPackets.h"

namespace {

using rtptest::Packet;

// Feeds hand-made broken RTP packets to the unpacker of each codec and follows what is left
// behind. A table row names the codec and lists its packets; those before the last set up a state,
// such as an open fragment, which the last one then violates. The test expects the refusal, an
// error text and no unit even after flushing, then sends one well-formed packet to the same
// unpacker. That packet has to continue the sequence numbers of the refused one, or the unpacker
// would see a loss.
struct MalformedCase {
    const char* name;
    const char* encodingName;
    std::vector<std::vector<uint8_t>> packets;  // all but the last are accepted
};

std::vector<uint8_t> VersionOne()
{
    auto packet = Packet(1, 0, true, {0x65, 1, 2});
    // The top two bits of the first byte are the RTP version; 0x40 makes them 01 where 10 is
    // required.
    packet[0] = 0x40;
    return packet;
}

std::vector<uint8_t> PaddingBeyondPayload()
{
    auto packet = Packet(1, 0, true, {0x65, 1, 2, 200});
    // Sets the padding bit. The last byte then counts the padding, and 200 is far more than the
    // four payload bytes there are.
    packet[0] |= 0x20;
    return packet;
}

std::vector<uint8_t> ExtensionBeyondPacket()
{
    auto packet = Packet(1, 0, true, {0xBE, 0xDE, 0x10, 0x00, 0x65});
    // Sets the extension bit, so the payload is read as an extension header: the profile BE DE,
    // then a length of 0x1000 words. That is 16384 bytes, with a single one following.
    packet[0] |= 0x10;
    return packet;
}

std::vector<MalformedCase> Cases()
{
    // AAC rows open with the length of the headers in bits, then 16-bit headers of a 13-bit size
    // and a 3-bit index. 0x0020 announces two headers; 0x0010 and 0x0018 are sizes 2 and 3, five
    // bytes where two follow. MPEG audio rows carry two zero bytes and a 16-bit offset: after a
    // first fragment of two bytes the next must say 2, so 3 is refused. Offset 4 would fit if the
    // missing packet 2 had held two bytes, so there the sequence gap is what counts.
    return {
        {"ShortHeader", "H264", {{0x80, 96, 0, 1, 0, 0}}},
        {"NotVersionTwo", "H264", {VersionOne()}},
        {"PaddingLongerThanPayload", "H264", {PaddingBeyondPayload()}},
        {"ExtensionLongerThanPacket", "H264", {ExtensionBeyondPacket()}},
        {"H264ZeroLengthPayload", "H264", {Packet(1, 0, true, {})}},
        {"H264NalTypeZero", "H264", {Packet(1, 0, true, {0x00, 1, 2})}},
        {"H264StapB", "H264", {Packet(1, 0, true, {0x19, 0, 0, 0, 2, 0x41, 1})}},
        {"H264FuB", "H264", {Packet(1, 0, true, {0x1D, 0x85, 1, 2})}},
        {"H264TruncatedFu", "H264", {Packet(1, 0, true, {0x7C})}},
        {"H264FuWithoutData", "H264", {Packet(1, 0, true, {0x7C, 0x85})}},
        {"H264FuStartAndEnd", "H264", {Packet(1, 0, true, {0x7C, 0xC5, 1})}},
        {"H264FuOfAggregate", "H264", {Packet(1, 0, true, {0x7C, 0x98, 1})}},
        {"H264FuWithoutStart", "H264", {Packet(1, 0, true, {0x7C, 0x45, 1, 2})}},
        {"H264SingleInsideFu",
         "H264",
         {Packet(1, 0, false, {0x7C, 0x85, 1, 2}), Packet(2, 0, true, {0x41, 1})}},
        {"H264StapAHugeLength", "H264", {Packet(1, 0, true, {0x18, 0xFF, 0xFF, 0x41, 1})}},
        {"H264StapAZeroLength", "H264", {Packet(1, 0, true, {0x18, 0x00, 0x00, 0x41, 1})}},
        {"H264StapACutSize", "H264", {Packet(1, 0, true, {0x18, 0x00, 0x02, 0x41, 1, 0x00})}},
        {"H264StapAEmpty", "H264", {Packet(1, 0, true, {0x18})}},
        {"H264StapAHoldingAnFu", "H264", {Packet(1, 0, true, {0x18, 0x00, 0x03, 0x7C, 0x85, 1})}},
        {"H265ShortPayload", "H265", {Packet(1, 0, true, {0x26})}},
        {"H265Paci", "H265", {Packet(1, 0, true, {0x64, 0x01, 1, 2, 3})}},
        {"H265TypeAbovePaci", "H265", {Packet(1, 0, true, {0x7E, 0x01, 1, 2, 3})}},
        {"H265TruncatedFu", "H265", {Packet(1, 0, true, {0x62, 0x01, 0x93})}},
        {"H265ApHugeLength", "H265", {Packet(1, 0, true, {0x60, 0x01, 0xFF, 0xF0, 0x26, 0x01})}},
        {"G711Empty", "PCMU", {Packet(1, 0, true, {}, 0)}},
        {"AacNoHeaders", "mpeg4-generic", {Packet(1, 0, true, {0x00})}},
        {"AacZeroHeaderLength", "mpeg4-generic", {Packet(1, 0, true, {0x00, 0x00, 1, 2})}},
        {"AacHeadersBeyondPayload", "mpeg4-generic", {Packet(1, 0, true, {0xFF, 0xF0, 0x00})}},
        {"AacHeaderCutOff", "mpeg4-generic", {Packet(1, 0, true, {0x00, 0x0C, 0x00, 0x10})}},
        {"AacZeroSizeFrame",
         "mpeg4-generic",
         {Packet(1, 0, true, {0x00, 0x20, 0, 0x10, 0, 0, 1, 2})}},
        {"AacSizesBeyondPayload",
         "mpeg4-generic",
         {Packet(1, 0, true, {0x00, 0x20, 0, 0x10, 0, 0x18, 1, 2})}},
        {"AacFragmentEndsShort",
         "mpeg4-generic",
         {Packet(1, 0, true, {0x00, 0x10, 0x01, 0x00, 1, 2})}},
        {"MpaHeaderOnly", "MPA", {Packet(1, 0, true, {0, 0, 0, 0}, 14)}},
        {"MpaZeroBitsSet", "MPA", {Packet(1, 0, true, {0, 1, 0, 0, 7, 7}, 14)}},
        {"MpaFragmentWithoutStart", "MPA", {Packet(1, 0, true, {0, 0, 0, 2, 7, 7}, 14)}},
        {"MpaFragmentAtWrongOffset",
         "MPA",
         {Packet(1, 0, false, {0, 0, 0, 0, 7, 7}, 14), Packet(2, 0, false, {0, 0, 0, 3, 7}, 14)}},
        {"MpaFragmentAfterALoss",
         "MPA",
         {Packet(1, 0, false, {0, 0, 0, 0, 7, 7}, 14), Packet(3, 0, false, {0, 0, 0, 4, 7}, 14)}},
        {"G7221Empty", "G7221", {Packet(1, 0, true, {}, 97)}},
        {"G7221PartFrame", "G7221", {Packet(1, 0, true, std::vector<uint8_t>(70, 7), 97)}},
    };
}

class RtpMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(RtpMalformed, IsRefusedAndTheNextUnitStillComesThrough)
{
    const MalformedCase& c = GetParam();
    auto unpacker = media::CreateRtpUnpacker(c.encodingName);
    ASSERT_NE(unpacker, nullptr);
    // Written as `i + 1 <` so the last packet is left out and an empty list could not make the
    // unsigned bound wrap.
    for (std::size_t i = 0; i + 1 < c.packets.size(); ++i)
        EXPECT_TRUE(unpacker->Feed(c.packets[i].data(), c.packets[i].size()));
    const auto& bad = c.packets.back();
    EXPECT_FALSE(unpacker->Feed(bad.data(), bad.size()));
    EXPECT_FALSE(unpacker->LastError().empty());
    // Flushing comes before the pull, because it would push out a unit still being held; without
    // it a leftover could go unnoticed.
    unpacker->Flush();
    media::AccessUnit unit;
    EXPECT_FALSE(unpacker->Pull(unit)) << "a half-built unit came out";

    // A good unit after the refusal comes out whole.
    const bool nal = std::string(c.encodingName).rfind("H26", 0) == 0;
    const bool aac = std::string(c.encodingName) == "mpeg4-generic";
    const bool mpa = std::string(c.encodingName) == "MPA";
    // The smallest well-formed payload for each format, ending in 9 so one check serves them all.
    // For AAC, 0x0010 announces 16 bits of headers and the next 0x0010 is a size of 2. G.722.1
    // takes 80 bytes as a whole frame, where the table's 70 were refused.
    std::vector<uint8_t> payload;
    if (nal)
        payload = std::string(c.encodingName) == "H264" ? std::vector<uint8_t>{0x65, 9, 9}
                                                        : std::vector<uint8_t>{0x26, 0x01, 9};
    else if (aac)
        payload = {0x00, 0x10, 0x00, 0x10, 9, 9};
    else if (mpa)
        payload = {0, 0, 0, 0, 9, 9};
    else if (std::string(c.encodingName) == "G7221")
        payload.assign(80, 9);
    else
        payload = {9, 9};
    // The next sequence number: a gap would rightly drop the unit as damaged.
    const uint16_t next = static_cast<uint16_t>(((bad[2] << 8) | bad[3]) + 1);
    const auto good = Packet(next, 90000, true, payload);
    ASSERT_TRUE(unpacker->Feed(good.data(), good.size())) << unpacker->LastError();
    if (mpa)
        unpacker->Flush();  // an MPEG audio unit ends when the next one starts
    ASSERT_TRUE(unpacker->Pull(unit));
    EXPECT_EQ(unit.timestamp, 90000u);
    // The last byte shows that the payload reached the unit up to its end.
    EXPECT_EQ(unit.data.back(), 9);
}

INSTANTIATE_TEST_SUITE_P(Table, RtpMalformed, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
