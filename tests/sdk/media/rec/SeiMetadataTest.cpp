// Our metadata SEI: every record comes back as written, for both codecs, and malformed SEI is
// refused without touching what was read before.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/nal/NalSyntax.h"
#include "media/rec/SeiMetadata.h"
#include "testkit/ExtensionFixtures.h"

namespace {

using media::NalCodec;
using media::RecordingMetadata;

// Builds metadata with each of the four records filled, writes it as SEI units and reads it back,
// once as bare units and once after insertion into an access unit. Reading gathers records into
// one object over several calls, so the tests hand the same object to each call and compare at the
// end. A second group builds single H.264 SEI units by hand from small byte helpers, and checks
// for each both the return value and that a record read earlier is still there.
RecordingMetadata Everything()
{
    RecordingMetadata m;
    m.recorderTime = extfixtures::TimeAt(90000 * 3 + 4500);
    m.watermark = extfixtures::Watermark();
    m.fisheye = true;
    media::EncryptionDescriptor d;
    d.iterations = 1234;
    // Salt runs from 00 to 0F and the key check from F0 to FF, so a swapped, shifted or shortened
    // field changes the encoding.
    for (int i = 0; i < 16; ++i) {
        d.salt[i] = static_cast<uint8_t>(i);
        d.keyCheck[i] = static_cast<uint8_t>(0xF0 + i);
    }
    std::memset(d.nonce, 0x00, sizeof d.nonce);  // zeros force emulation prevention
    // Bit 32 is set and the lower half is zero: a counter cut to 32 bits would come back as 0.
    d.counter = 0x0000000100000000ull;
    d.clearBytes = 32;
    m.encryption = d;
    return m;
}

// Records compare by their encoding, which holds every field and no padding.
void ExpectSame(const RecordingMetadata& a, const RecordingMetadata& b)
{
    EXPECT_EQ(media::BuildMetadataSei(NalCodec::H264, a),
              media::BuildMetadataSei(NalCodec::H264, b));
}

class SeiRoundTrip : public ::testing::TestWithParam<NalCodec> {};

TEST_P(SeiRoundTrip, EveryRecordComesBack)
{
    const RecordingMetadata written = Everything();
    const auto nals = media::BuildMetadataSei(GetParam(), written);
    // One unit for each record: time, watermark, fisheye and encryption.
    ASSERT_EQ(nals.size(), 4u);
    RecordingMetadata read;
    // The fisheye record is a plain flag with no "absent" state, so it is checked to start as
    // false; otherwise its being true at the end would prove nothing.
    EXPECT_FALSE(read.fisheye);
    for (const auto& nal : nals) {
        // Escaped: no start code can hide in the unit.
        for (std::size_t i = 0; i + 2 < nal.size(); ++i)
            ASSERT_FALSE(nal[i] == 0 && nal[i + 1] == 0 && nal[i + 2] < 3) << "at " << i;
        // Each unit adds its own record to `read`, and the comparison after the loop needs the
        // records of all four.
        ASSERT_TRUE(media::ReadMetadataSei(GetParam(), nal.data(), nal.size(), read));
    }
    ExpectSame(written, read);
}

TEST_P(SeiRoundTrip, InsertedInFrontOfTheFirstSliceOfAUnit)
{
    const bool h264 = GetParam() == NalCodec::H264;
    // One parameter set and two slices, with a 4-byte start code first and 3-byte ones after it.
    // The second slice shows that the metadata goes in once, not in front of each slice.
    const std::vector<uint8_t> unit =
        h264 ? std::vector<uint8_t>{0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x65, 9, 9, 0, 0, 1, 0x65, 8}
             : std::vector<uint8_t>{0,    0, 0, 1, 0x40, 1, 7,    0, 0, 1,
                                    0x26, 1, 9, 0, 0,    1, 0x02, 1, 8};
    const auto withSei =
        media::InsertMetadataSei(GetParam(), unit.data(), unit.size(), Everything());
    const auto nals = media::SplitAnnexB(withSei.data(), withSei.size());
    // Three units of the original plus four SEI units.
    ASSERT_EQ(nals.size(), 7u);
    EXPECT_EQ(nals[0].data[0], h264 ? 0x67 : 0x40);  // parameter set first
    EXPECT_EQ(nals[5].data[0], h264 ? 0x65 : 0x26);  // the slices after the four SEI units
    RecordingMetadata read;
    ASSERT_TRUE(media::ReadAccessUnitMetadata(GetParam(), withSei.data(), withSei.size(), read));
    ExpectSame(Everything(), read);
}

INSTANTIATE_TEST_SUITE_P(Codecs, SeiRoundTrip, ::testing::Values(NalCodec::H264, NalCodec::H265),
                         [](const auto& info) {
                             return std::string(info.param == NalCodec::H264 ? "H264" : "H265");
                         });

// An H.264 SEI unit: header 06, the messages given, the stop byte, escaped.
std::vector<uint8_t> Sei(std::vector<uint8_t> messages)
{
    // The header goes in before escaping and the stop byte is appended before it too, so emulation
    // prevention runs over the finished unit.
    messages.insert(messages.begin(), 0x06);
    messages.push_back(0x80);
    return media::AddEmulationPrevention(messages.data(), messages.size());
}

// One user-data message under our UUID with `record` as its payload's tail.
std::vector<uint8_t> Ours(const std::vector<uint8_t>& record, int sizeDelta = 0)
{
    std::vector<uint8_t> message;
    message.reserve(2 + 16 + record.size());
    message.push_back(0x05);
    // The size is written as a single byte, so UUID, record and delta together must stay below
    // 255, since FF means that the size goes on in the next byte. The 11-byte time record gives 16
    // + 11 = 27; a delta of 40 makes the message claim 67 bytes it doesn't have.
    message.push_back(static_cast<uint8_t>(16 + record.size() + sizeDelta));
    message.insert(message.end(), media::SUITE_SEI_UUID, media::SUITE_SEI_UUID + 16);
    message.insert(message.end(), record.begin(), record.end());
    return message;
}

// The return value and the time are expected apart, because a unit with nothing for us to read is
// still accepted.
struct SeiCase {
    const char* name;
    std::vector<uint8_t> nal;
    bool accepted;
    bool hasTime;  // a recorder time was read
};

// A well-formed time record: kind 1, version 1, then the year with its low byte first (E8 07 is
// 0x07E8, 2024) and the month, 5.
std::vector<uint8_t> TimeRecord()
{
    return {1, 1, 0xE8, 0x07, 5, 6, 7, 8, 9, 0x10, 0x00};
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<SeiCase> SeiCases()
{
    const std::vector<uint8_t> time = TimeRecord();
    // Foreign or newer content is accepted and yields nothing: another UUID, an unknown kind, a
    // later version. What contradicts itself is refused: a record cut short, month 13, a size
    // beyond the unit. In the row of two FF bytes the payload type goes on and on, and no size is
    // left to follow it.
    return {
        {"TimeRecord", Sei(Ours(time)), true, true},
        {"OtherSeiBeforeOurs", Sei(Concat({0x01, 0x02, 0xAA, 0xBB}, Ours(time))), true, true},
        {"OtherUuid",
         Sei({0x05, 0x11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x01}), true,
         false},
        {"LaterRecordVersion", Sei(Ours({1, 2, 0xE8})), true, false},
        {"UnknownKind", Sei(Ours({99, 1, 0xE8})), true, false},
        {"TimeCutShort", Sei(Ours({1, 1, 0xE8, 0x07, 5, 6})), false, false},
        {"ImpossibleMonth", Sei(Ours({1, 1, 0xE8, 0x07, 13, 6, 7, 8, 9, 0, 0})), false, false},
        {"RecordWithoutVersion", Sei(Ours({1})), false, false},
        {"PayloadSizeBeyondUnit", Sei(Ours(time, 40)), false, false},
        {"PayloadTypeRunsOff", Sei({0xFF, 0xFF}), false, false},
        {"NotSei", {0x65, 0x88, 0x84}, false, false},
        {"HeaderOnly", {0x06}, false, false},
    };
}

class SeiMalformed : public ::testing::TestWithParam<SeiCase> {};

TEST_P(SeiMalformed, IsReadOrRefused)
{
    const SeiCase& c = GetParam();
    RecordingMetadata read;
    read.fisheye = true;  // read before: must survive
    EXPECT_EQ(media::ReadMetadataSei(NalCodec::H264, c.nal.data(), c.nal.size(), read), c.accepted);
    EXPECT_EQ(read.recorderTime.has_value(), c.hasTime);
    // Holds for accepted and refused rows alike, as none of them carries a fisheye record that
    // could set the flag itself.
    EXPECT_TRUE(read.fisheye);
}

INSTANTIATE_TEST_SUITE_P(Table, SeiMalformed, ::testing::ValuesIn(SeiCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
