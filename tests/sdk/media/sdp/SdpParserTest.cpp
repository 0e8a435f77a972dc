// The SDP reader: the media entries a description gives, and the parameter-set parsing behind it.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/MediaHeader.h"
#include "media/sdp/BitReader.h"
#include "media/sdp/SdpInfo.h"
#include "media/sdp/SpsParser.h"
#include "media/sdp/TextDecoders.h"
#include "sdp/SpsWriter.h"

namespace {

using sdptest::Base64;
using sdptest::SpsFields;
using sdptest::WriteSps;

// Zeroes the whole struct before parsing, so a field the parser leaves alone reads as 0. Table
// rows that expect no entry rely on this, because they still look at media[0] when mediaCount is
// 0.
media::SdpInfo Parse(const std::string& text)
{
    media::SdpInfo info;
    std::memset(&info, 0, sizeof info);
    media::ParseSdp(text.data(), text.size(), &info);
    return info;
}

std::vector<uint8_t> ConfigOf(const media::SdpMediaInfo& media)
{
    // The braces pick the iterator-range constructor, since pointers cannot become uint8_t
    // elements; the result is a copy of the first configLength bytes only.
    return {media.config, media.config + media.configLength};
}

// Builds the expected config layout: each unit in the given order behind a four-byte start code. A
// 3-byte unit therefore takes 7 bytes, which is where the sizes in the tests below come from.
std::vector<uint8_t> WithStartCodes(const std::vector<std::vector<uint8_t>>& nals)
{
    std::vector<uint8_t> out;
    for (const auto& nal : nals) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), nal.begin(), nal.end());
    }
    return out;
}

// A four-byte H.264 picture parameter set: the low five bits of 0x68 are 8, the PPS unit type. Its
// base64 form is the aM44gA== of the spelling table, so that config is 4 + 4 = 8 bytes long.
std::vector<uint8_t> Pps()
{
    return {0x68, 0xCE, 0x38, 0x80};
}

TEST(ParseSdp, H264WithParameterSets)
{
    SpsFields fields;
    // Sizes are in macroblocks of 16 pixels: 120 * 16 = 1920 and 68 * 16 = 1088. The bottom crop
    // counts units of two lines in a 4:2:0 frame-coded picture, so 4 removes 8 lines.
    fields.widthInMbs = 120;
    fields.heightInMapUnits = 68;
    fields.crop[3] = 4;  // 1088 lines cropped to 1080
    const auto sps = WriteSps(fields);
    const auto info = Parse(
        "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
        "a=fmtp:96 packetization-mode=1; sprop-parameter-sets=" +
        Base64(sps) + "," + Base64(Pps()) + "\r\n");
    ASSERT_EQ(info.mediaCount, 1u);
    const auto& video = info.media[0];
    EXPECT_EQ(video.mediaKind, 1u);
    EXPECT_EQ(video.codec, VIDEO_H264);
    EXPECT_EQ(video.payloadType, 96u);
    EXPECT_EQ(video.clockRate, 90000u);
    EXPECT_EQ(ConfigOf(video), WithStartCodes({sps, Pps()}));
    // The stored set sizes include the four-byte start code, so spsSize + ppsSize adds up to the
    // config length here.
    EXPECT_EQ(video.spsSize, sps.size() + 4);
    EXPECT_EQ(video.ppsSize, Pps().size() + 4);
    EXPECT_EQ(video.width, 1920u);
    EXPECT_EQ(video.height, 1080u);
}

// The picture size has to come from the SPS wherever it stands in the list, while the config keeps
// the order of the list: PPS first, then SPS.
TEST(ParseSdp, PpsListedFirstDoesNotHideTheSps)
{
    const auto sps = WriteSps({});
    const auto info = Parse(
        "m=video 0 RTP/AVP 97\na=rtpmap:97 H264/90000\n"
        "a=fmtp:97 sprop-parameter-sets=" +
        Base64(Pps()) + "," + Base64(sps) + "\n");
    EXPECT_EQ(info.media[0].width, 320u);
    EXPECT_EQ(info.media[0].height, 240u);
    EXPECT_EQ(ConfigOf(info.media[0]), WithStartCodes({Pps(), sps}));
}

TEST(ParseSdp, H265ParameterSetsAreKept)
{
    // The unit type sits in bits 1 to 6 of the first byte: 0x40, 0x42 and 0x44 give 32, 33 and 34,
    // that is VPS, SPS and PPS. The units are too short to describe a picture, so only their
    // storage is checked.
    const std::vector<uint8_t> vps = {0x40, 0x01, 0x0C}, sps = {0x42, 0x01, 0x01},
                               pps = {0x44, 0x01, 0xC1};
    const auto info =
        Parse("m=video 0 RTP/AVP 98\na=rtpmap:98 H265/90000\na=fmtp:98 sprop-vps=" + Base64(vps) +
              ";sprop-sps=" + Base64(sps) + "; sprop-pps=" + Base64(pps) + "\n");
    EXPECT_EQ(info.media[0].codec, VIDEO_H265);
    EXPECT_EQ(ConfigOf(info.media[0]), WithStartCodes({vps, sps, pps}));
    EXPECT_EQ(info.media[0].vpsSize, 7u);
    EXPECT_EQ(info.media[0].spsSize, 7u);
    EXPECT_EQ(info.media[0].ppsSize, 7u);
}

// The config text is hexadecimal, so 1210 becomes the two bytes 0x12 0x10. The three length
// parameters are bit widths of the AU header fields, and the clock comes from the rtpmap line, not
// from the config.
TEST(ParseSdp, AacParametersForTheUnpacker)
{
    const auto info = Parse(
        "m=audio 0 RTP/AVP 97\na=rtpmap:97 mpeg4-generic/44100/2\n"
        "a=fmtp:97 streamtype=5; profile-level-id=15; mode=AAC-hbr; config=1210; SizeLength=13; "
        "IndexLength=3; IndexDeltaLength=3\n");
    const auto& audio = info.media[0];
    EXPECT_EQ(audio.codec, AUDIO_AAC);
    EXPECT_EQ(audio.clockRate, 44100u);
    EXPECT_EQ(ConfigOf(audio), (std::vector<uint8_t>{0x12, 0x10}));
    EXPECT_EQ(audio.aacSizeLength, 13u);
    EXPECT_EQ(audio.aacIndexLength, 3u);
    EXPECT_EQ(audio.aacIndexDeltaLength, 3u);
}

// One description and what its first entry must hold. When mediaCount is 0 the other numbers are 0
// as well, matching the zeroed struct from Parse.
struct EntryCase {
    const char* name;
    const char* text;
    uint32_t mediaCount;
    uint32_t kind, codec, payloadType, clockRate, configLength;  // of the first entry
};

// The rows pin these rules: static payload types need no rtpmap but accept its clock; at most two
// audio or video entries are kept; an fmtp line counts only if its payload type matches and the
// rtpmap came before it. A dynamic type without rtpmap still makes an entry, with codec and clock
// 0. The config 000001B0 is eight hex digits, hence length 4.
const EntryCase kEntryCases[] = {
    {"StaticALaw", "m=audio 0 RTP/AVP 8\n", 1, 0, AUDIO_G711_ALAW, 8, 8000, 0},
    {"StaticTypeTakesTheRtpmapClock", "m=audio 0 RTP/AVP 0\na=rtpmap:0 PCMU/16000\n", 1, 0,
     AUDIO_G711_ULAW, 0, 16000, 0},
    {"ThirdMediaIgnored",
     "m=audio 0 RTP/AVP 0\nm=video 0 RTP/AVP 26\nm=audio 0 RTP/AVP 96\na=rtpmap:96 G7221/16000\n",
     2, 0, AUDIO_G711_ULAW, 0, 8000, 0},
    {"ApplicationMediaIgnored", "m=application 9 UDP/BFCP *\n", 0, 0, 0, 0, 0, 0},
    {"FmtpOfUnknownPayloadType",
     "m=video 0 RTP/AVP 96\na=rtpmap:96 MP4V-ES/90000\na=fmtp:95 config=000001B0\n", 1, 1,
     VIDEO_MPEG4, 96, 90000, 0},
    {"FmtpBeforeRtpmapKeepsNothing",
     "m=video 0 RTP/AVP 96\na=fmtp:96 config=000001B0\na=rtpmap:96 MP4V-ES/90000\n", 1, 1,
     VIDEO_MPEG4, 96, 90000, 0},
    {"Mpeg4Config", "m=video 0 RTP/AVP 96\na=rtpmap:96 MP4V-ES/90000\na=fmtp:96 config=000001B0\n",
     1, 1, VIDEO_MPEG4, 96, 90000, 4},
    {"CrLfAndLeadingBlanks", "  m=audio 0 RTP/AVP 96\r\n \ta=rtpmap:96 G726-16/8000\r\n", 1, 0,
     AUDIO_G726_16, 96, 8000, 0},
    {"DynamicTypeWithoutRtpmap", "m=video 0 RTP/AVP 96\n", 1, 1, 0, 96, 0, 0},
    {"Empty", "", 0, 0, 0, 0, 0, 0},
};

class SdpEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(SdpEntries, GiveTheFirstEntry)
{
    const EntryCase& c = GetParam();
    const auto info = Parse(c.text);
    // Stops the test on a wrong count, since comparing the fields of an entry that should not
    // exist would only add noise.
    ASSERT_EQ(info.mediaCount, c.mediaCount);
    const auto& first = info.media[0];
    EXPECT_EQ(first.mediaKind, c.kind);
    EXPECT_EQ(first.codec, c.codec);
    EXPECT_EQ(first.payloadType, c.payloadType);
    EXPECT_EQ(first.clockRate, c.clockRate);
    EXPECT_EQ(first.configLength, c.configLength);
}

// The row name becomes part of the test name, so it must be unique within the table and hold only
// letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Table, SdpEntries, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Media types, encoding names and format parameter names as cameras spell them: the registered
// form, all lower case, all upper case, or mixed. Each must give the codec and its configuration.
struct SpellingCase {
    // Unlike EntryCase there is no mediaCount, because each description here must give exactly one
    // entry.
    const char* name;
    const char* text;
    uint32_t kind, codec, configLength, aacSizeLength;
};

// Rows for one codec differ in spelling but expect the same numbers. Config lengths follow from
// the payload: QAEM is 3 bytes plus a start code, 7 in all, while the MPEG-4 and AAC hex configs
// are stored without one, giving 4 and 2.
const SpellingCase kSpellingCases[] = {
    {"H264Upper",
     "m=video 0 RTP/AVP 96\na=rtpmap:96 H264/90000\na=fmtp:96 sprop-parameter-sets=aM44gA==\n", 1,
     VIDEO_H264, 8, 0},
    {"H264Lower",
     "m=video 0 RTP/AVP 96\na=rtpmap:96 h264/90000\na=fmtp:96 sprop-parameter-sets=aM44gA==\n", 1,
     VIDEO_H264, 8, 0},
    {"H264Mixed",
     "m=Video 0 RTP/AVP 96\na=rtpmap:96 h264/90000\na=fmtp:96 Packetization-Mode=1;"
     "Sprop-Parameter-Sets=aM44gA==\n",
     1, VIDEO_H264, 8, 0},
    {"H265Lower", "m=video 0 RTP/AVP 98\na=rtpmap:98 h265/90000\na=fmtp:98 sprop-vps=QAEM\n", 1,
     VIDEO_H265, 7, 0},
    {"H265Mixed", "m=VIDEO 0 RTP/AVP 98\na=rtpmap:98 H265/90000\na=fmtp:98 SPROP-VPS=QAEM\n", 1,
     VIDEO_H265, 7, 0},
    {"Mp4vLower", "m=video 0 RTP/AVP 96\na=rtpmap:96 mp4v-es/90000\na=fmtp:96 config=000001B0\n", 1,
     VIDEO_MPEG4, 4, 0},
    {"Mp4vMixed", "m=video 0 RTP/AVP 96\na=rtpmap:96 Mp4v-Es/90000\na=fmtp:96 Config=000001B0\n", 1,
     VIDEO_MPEG4, 4, 0},
    {"AacUpper",
     "m=audio 0 RTP/AVP 97\na=rtpmap:97 MPEG4-GENERIC/16000/1\na=fmtp:97 mode=AAC-hbr;"
     "config=1408;sizelength=13\n",
     0, AUDIO_AAC, 2, 13},
    {"AacLower",
     "m=audio 0 RTP/AVP 97\na=rtpmap:97 mpeg4-generic/16000/1\na=fmtp:97 mode=AAC-hbr;"
     "config=1408;sizelength=13\n",
     0, AUDIO_AAC, 2, 13},
    {"AacMixed",
     "m=Audio 0 RTP/AVP 97\na=rtpmap:97 Mpeg4-Generic/16000/1\na=fmtp:97 Mode=AAC-hbr;"
     "CONFIG=1408;SizeLength=13\n",
     0, AUDIO_AAC, 2, 13},
    {"G7221Lower", "m=audio 0 RTP/AVP 96\na=rtpmap:96 g7221/16000\n", 0, AUDIO_G7221, 0, 0},
    {"G726Lower", "m=AUDIO 0 RTP/AVP 96\na=rtpmap:96 g726-16/8000\n", 0, AUDIO_G726_16, 0, 0},
};

class SdpSpellings : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(SdpSpellings, NameTheCodecWhateverTheCase)
{
    const SpellingCase& c = GetParam();
    const auto info = Parse(c.text);
    ASSERT_EQ(info.mediaCount, 1u);
    const auto& first = info.media[0];
    EXPECT_EQ(first.mediaKind, c.kind);
    EXPECT_EQ(first.codec, c.codec);
    EXPECT_EQ(first.configLength, c.configLength);
    EXPECT_EQ(first.aacSizeLength, c.aacSizeLength);
}

INSTANTIATE_TEST_SUITE_P(Table, SdpSpellings, ::testing::ValuesIn(kSpellingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 2050 hex digits are 1025 bytes, one more than the limit. The config must stay empty rather than
// be cut, as a truncated one would look valid to its user.
TEST(ParseSdp, ConfigOfMoreThan1024BytesStoresNothing)
{
    const auto info = Parse("m=video 0 RTP/AVP 96\na=rtpmap:96 MP4V-ES/90000\na=fmtp:96 config=" +
                            std::string(2050, 'a') + "\n");
    EXPECT_EQ(info.media[0].configLength, 0u);
}

TEST(ParseSdp, ParameterSetsBeyond1024BytesStopTheLine)
{
    // Filled with 0x68, so the unit counts as a PPS. The first takes 600 + 4 = 604 bytes; a second
    // would bring the total to 1208, past 1024, so it is dropped and the sizes of the first stay.
    const std::string big = Base64(std::vector<uint8_t>(600, 0x68));
    const auto info = Parse(
        "m=video 0 RTP/AVP 96\na=rtpmap:96 H264/90000\n"
        "a=fmtp:96 sprop-parameter-sets=" +
        big + "," + big + "\n");
    EXPECT_EQ(info.media[0].configLength, 604u);
    EXPECT_EQ(info.media[0].ppsSize, 604u);
}

TEST(ParseSdp, NeverReadsPastTheGivenLength)
{
    const std::string text = "m=audio 0 RTP/AVP 8\nm=video 0 RTP/AVP 26\n";
    media::SdpInfo info;
    std::memset(&info, 0, sizeof info);
    // The first line is 20 characters with its newline. The text goes on with a second valid media
    // line, so a parser that looked for a terminator instead of the length would report 2 entries.
    media::ParseSdp(text.data(), 20, &info);  // the first line only
    EXPECT_EQ(info.mediaCount, 1u);
}

struct SpsCase {
    const char* name;
    SpsFields fields;
    bool parsed;
    uint32_t width, height;
};

// Only the bottom crop can be set, and the level is not a parameter, so tests that need another
// level change the returned fields themselves.
SpsFields Fields(uint32_t profile, uint32_t pocType, uint32_t widthInMbs, uint32_t heightUnits,
                 bool frameMbsOnly, uint32_t cropBottom, uint32_t spsId = 0, uint32_t cycle = 0)
{
    SpsFields f;
    f.profileIdc = profile;
    f.pocType = pocType;
    f.widthInMbs = widthInMbs;
    f.heightInMapUnits = heightUnits;
    f.frameMbsOnly = frameMbsOnly;
    f.crop[3] = cropBottom;
    f.spsId = spsId;
    f.pocCycle = cycle;
    return f;
}

// Field coding doubles the map units: 34 * 16 * 2 = 1088 lines, and a crop unit is then four
// lines, so 2 takes off 8. In CropLargerThanPicture 120 units of two lines remove all 240 lines,
// leaving nothing to show. A cycle of 255 is the longest accepted.
std::vector<SpsCase> SpsCases()
{
    return {
        {"Baseline320x240", Fields(66, 2, 20, 15, true, 0), true, 320, 240},
        {"HighCropped1080", Fields(100, 0, 120, 68, true, 4), true, 1920, 1080},
        {"FieldCodedDoublesTheHeight", Fields(77, 0, 120, 34, false, 2), true, 1920, 1080},
        // sps id 63 with constraint and level bytes 0 puts 00 00 03 02 into the escaped unit.
        {"EmulationPreventionRemoved", Fields(66, 2, 20, 15, true, 0, 63), true, 320, 240},
        {"PocCycleWithinBounds", Fields(66, 1, 20, 15, true, 0, 0, 255), true, 320, 240},
        {"PocCycleTooLong", Fields(66, 1, 20, 15, true, 0, 0, 256), false, 0, 0},
        {"PocTypeThree", Fields(66, 3, 20, 15, true, 0), false, 0, 0},
        {"CropLargerThanPicture", Fields(66, 2, 20, 15, true, 120), false, 0, 0},
        {"HugeWidth", Fields(66, 2, 5000, 15, true, 0), false, 0, 0},
    };
}

class SpsSizes : public ::testing::TestWithParam<SpsCase> {};

TEST_P(SpsSizes, GiveTheDisplayedSize)
{
    const SpsCase& c = GetParam();
    SpsFields fields = c.fields;
    // The escape needs a zero level byte as well as the id of 63. The row is found by its name, so
    // renaming it in SpsCases without changing this string would quietly lose the escape.
    if (std::string(c.name) == "EmulationPreventionRemoved")
        fields.levelIdc = 0;
    const auto sps = WriteSps(fields);
    // Starts at 7 x 7 so that the rows expecting a refusal also prove that ParseSps resets the
    // size to 0 x 0.
    media::SpsSize size{7, 7};
    EXPECT_EQ(media::ParseSps(sps.data(), sps.size(), &size), c.parsed);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(Table, SpsSizes, ::testing::ValuesIn(SpsCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards the table row EmulationPreventionRemoved: without the 0x03 byte in the unit, that row
// would pass without testing any removal. Behind the bytes 0x67 0x42 come the zero constraint and
// level bytes, then the inserted 0x03.
TEST(ParseSps, EscapedUnitReallyHoldsAnEscape)
{
    SpsFields fields = Fields(66, 2, 20, 15, true, 0, 63);
    fields.levelIdc = 0;
    const auto sps = WriteSps(fields);
    ASSERT_GE(sps.size(), 5u);
    EXPECT_EQ(std::vector<uint8_t>(sps.begin() + 2, sps.begin() + 5),
              (std::vector<uint8_t>{0x00, 0x00, 0x03}));
}

TEST(ParseSps, TruncatedOrForeignUnitsAreRefused)
{
    const auto sps = WriteSps({});
    media::SpsSize size{};
    EXPECT_FALSE(media::ParseSps(sps.data(), 6, &size));
    // Both temporary vectors live until the call has returned, so the pointer stays valid. The
    // unit is refused because its type is 8, not the 7 of an SPS.
    EXPECT_FALSE(media::ParseSps(Pps().data(), Pps().size(), &size));
    EXPECT_FALSE(media::ParseSps(nullptr, 0, &size));
}

TEST(BitReader, ReadsMostSignificantBitFirstAndZerosPastTheEnd)
{
    const uint8_t bytes[] = {0xA5, 0x0F};
    // Starts at bit 4 with 12 bits to read, so the first nibble, 0xA, is skipped.
    media::BitReader bits(bytes, 4, 12);
    EXPECT_EQ(bits.ReadBits(4), 0x5u);
    EXPECT_EQ(bits.ReadBits(0), 0u);
    // The remaining 0x0F is shifted up by the four missing bits, giving 0x0F0. A short read still
    // returns a value, so only Failed tells it from a good one.
    EXPECT_EQ(bits.ReadBits(12), 0x0F0u);  // 8 bits left, the missing low bits are 0
    EXPECT_TRUE(bits.Failed());
    EXPECT_EQ(bits.BitsLeft(), 0u);
}

TEST(BitReader, ExpGolombCodes)
{
    // 1 | 010 | 011 | 00100 | 00101 -> ue 0, 1, 2, 3; the last read as se gives -2.
    const uint8_t bytes[] = {0b10100110, 0b01000010, 0b10000000};
    media::BitReader bits(bytes, sizeof bytes);
    EXPECT_EQ(bits.ReadUE(), 0u);
    EXPECT_EQ(bits.ReadUE(), 1u);
    EXPECT_EQ(bits.ReadUE(), 2u);
    EXPECT_EQ(bits.ReadUE(), 3u);
    // Signed codes alternate in sign: code number 3 means 2 and code number 4 means -2. The bits
    // 00101 are code number 4.
    EXPECT_EQ(bits.ReadSE(), -2);
    EXPECT_FALSE(bits.Failed());
}

// Four zero bytes give 32 leading zeros before the first 1 bit, too long a prefix for a 32-bit
// value. The returned 0 is also a legal code, so callers have to ask Failed.
TEST(BitReader, CodeLongerThan32BitsFails)
{
    const uint8_t zeros[8] = {0, 0, 0, 0, 0x80, 0, 0, 0};
    media::BitReader bits(zeros, sizeof zeros);
    EXPECT_EQ(bits.ReadUE(), 0u);
    EXPECT_TRUE(bits.Failed());
}

TEST(TextDecoders, HexAndBase64)
{
    uint8_t out[8] = {};
    // A null output only counts the bytes. Blanks and line ends are skipped, and the single digit
    // left at the end makes no byte.
    EXPECT_EQ(media::DecodeHex(nullptr, " 0a Bc\r\n1"), 2u);
    EXPECT_EQ(media::DecodeHex(out, "0aBc1"), 2u);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xBC);
    EXPECT_EQ(media::DecodeHex(out, "12x34"), 1u);
    EXPECT_EQ(media::DecodeBase64(out, "TWFu", sizeof out), 3u);
    EXPECT_EQ(std::string(out, out + 3), "Man");
    // T and W carry 12 bits, enough for one whole byte; the four bits left over are dropped.
    EXPECT_EQ(media::DecodeBase64(out, "TW*Fu", sizeof out), 1u);  // stops at the foreign char
    EXPECT_EQ(media::DecodeBase64(out, "TWE=", sizeof out), 2u);
    // The text holds six bytes, but the output limit of 4 ends the decoding in the middle of a
    // group.
    EXPECT_EQ(media::DecodeBase64(out, "TWFuTWFu", 4), 4u);
}

}  // namespace
