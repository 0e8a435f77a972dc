// Pack then unpack gives back the same access units, for every codec and several packet sizes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/MediaHeader.h"
#include "media/rtp/RtpCodecFactory.h"
#include "rtp/RtpTestPackets.h"
#include "sdk/media/aac/AdtsFrames.h"

namespace {

using media::AccessUnit;
using rtptest::Nal;
using rtptest::Unit;

// Packs made-up access units for each codec, unpacks them and expects the same bytes, time stamps
// and key frame flags at several payload sizes. Further tests look at the packets in between, lose
// or swap some, and check the choices the factory makes from a codec name, id or session
// description. The helpers drain the packer after each unit and flush the unpacker at the end,
// since some formats finish a unit just when the next begins. An ADTS table covers how the AAC
// packer settles on a configuration when headers disagree.
std::vector<AccessUnit> H264Units()
{
    // The sizes are spread so that at 1440 bytes each H.264 packet mode is needed: small
    // neighbours to aggregate, middling units to send alone, and 5000 or 20000 bytes to fragment.
    return {
        Unit({Nal({0x67}, 12, 1), Nal({0x68}, 4, 2), Nal({0x06}, 30, 3), Nal({0x65}, 5000, 4)}, 0,
             true),
        Unit({Nal({0x41}, 700, 5)}, 3600, false),
        Unit({Nal({0x41}, 3, 6), Nal({0x41}, 1439, 7)}, 7200, false),
        Unit({Nal({0x01}, 20000, 8)}, 10800, false),
    };
}

// The same idea with the two-byte H.265 header: VPS, SPS, PPS and a large key frame slice, then a
// middling unit, then two tiny NAL units that can share a packet.
std::vector<AccessUnit> H265Units()
{
    return {
        Unit({Nal({0x40, 0x01}, 20, 1), Nal({0x42, 0x01}, 40, 2), Nal({0x44, 0x01}, 6, 3),
              Nal({0x26, 0x01}, 6000, 4)},
             0, true),
        Unit({Nal({0x02, 0x01}, 900, 5)}, 3600, false),
        Unit({Nal({0x02, 0x01}, 1, 6), Nal({0x02, 0x01}, 2, 7)}, 7200, false),
    };
}

// Four units that grow by 97 bytes each, so a mix-up of units shows in the length too: from 160
// they are 160, 257, 354 and 451 bytes. Time stamps are multiples of `step`, and each unit counts
// as a key frame.
std::vector<AccessUnit> AudioUnits(std::size_t size, uint32_t step)
{
    std::vector<AccessUnit> units;
    for (uint32_t i = 0; i < 4; ++i) {
        AccessUnit unit = Unit({Nal({}, size + std::size_t{i} * 97, i)}, i * step, true);
        unit.data.erase(unit.data.begin(), unit.data.begin() + 4);  // audio has no start codes
        units.push_back(unit);
    }
    return units;
}

// `name` labels the case in messages, while `encodingName` is what the factory is asked for.
struct RoundTripCase {
    const char* name;
    const char* encodingName;
    std::vector<AccessUnit> units;
};

std::vector<RoundTripCase> Cases()
{
    // The steps are in each format's clock: 1024 samples for an AAC frame, and for MPEG audio 1152
    // samples at 44100 Hz, which is 2351 ticks of 90 kHz.
    return {{"H264", "H264", H264Units()},
            {"H265", "H265", H265Units()},
            {"G711", "PCMA", AudioUnits(160, 160)},
            {"Aac", "mpeg4-generic", AudioUnits(300, 1024)},
            {"Mpa", "MPA", AudioUnits(417, 2351)}};
}

// Packs the units in order with one packer and returns the packets of the whole run, checking each
// against the size limit on the way.
std::vector<std::vector<uint8_t>> PackAll(const std::string& name,
                                          const std::vector<AccessUnit>& units,
                                          std::size_t maxPayload)
{
    media::RtpPackerConfig config;
    config.maxPayloadSize = maxPayload;
    // Six packets use up 65530 to 65535, and the seventh carries 0.
    config.firstSequence = 65530;  // the sequence number wraps inside the run
    auto packer = media::CreateRtpPacker(name, config);
    EXPECT_NE(packer, nullptr);
    std::vector<std::vector<uint8_t>> packets;
    for (const AccessUnit& unit : units) {
        EXPECT_TRUE(packer->Feed(unit));
        std::vector<uint8_t> packet;
        while (packer->Pull(packet)) {
            EXPECT_LE(packet.size(), media::RTP_HEADER_SIZE + maxPayload);
            packets.push_back(packet);
        }
    }
    return packets;
}

// Feeds the packets in the order given and returns the units that come out. With `allAccepted`
// false a refused packet is no failure, for runs that are damaged on purpose.
std::vector<AccessUnit> UnpackAll(const std::string& name,
                                  const std::vector<std::vector<uint8_t>>& packets,
                                  bool allAccepted = true)
{
    auto unpacker = media::CreateRtpUnpacker(name);
    EXPECT_NE(unpacker, nullptr);
    for (const auto& packet : packets) {
        const bool accepted = unpacker->Feed(packet.data(), packet.size());
        EXPECT_TRUE(accepted || !allAccepted) << unpacker->LastError();
    }
    // Pushes out a last unit that was still waiting for its successor, as MPEG audio does; without
    // it the count would be one short.
    unpacker->Flush();
    std::vector<AccessUnit> units;
    AccessUnit unit;
    while (unpacker->Pull(unit))
        units.push_back(unit);
    return units;
}

// G.711 packets are units of their own: join them back by time.
std::vector<uint8_t> Joined(const std::vector<AccessUnit>& units)
{
    std::vector<uint8_t> all;
    for (const AccessUnit& unit : units)
        all.insert(all.end(), unit.data.begin(), unit.data.end());
    return all;
}

// The parameter is the largest payload in bytes.
class RtpRoundTrip : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RtpRoundTrip, GivesBackTheSameUnits)
{
    for (const RoundTripCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto packets = PackAll(c.encodingName, c.units, GetParam());
        const auto back = UnpackAll(c.encodingName, packets);
        // At 64 bytes a 160-byte unit leaves as packets of 64, 64 and 32, and each comes back as a
        // unit. Counts can't match, so the joined bytes are compared instead.
        if (std::string(c.name) == "G711") {
            EXPECT_EQ(Joined(back), Joined(c.units));
            EXPECT_EQ(back.front().timestamp, 0u);
            continue;
        }
        // An ASSERT, as the loop below indexes both lists by the same `i`.
        ASSERT_EQ(back.size(), c.units.size());
        for (std::size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].data, c.units[i].data) << "unit " << i;
            EXPECT_EQ(back[i].timestamp, c.units[i].timestamp) << "unit " << i;
            EXPECT_EQ(back[i].keyFrame, c.units[i].keyFrame) << "unit " << i;
        }
    }
}

// From 64 bytes, where even the 160-byte audio has to be split, to 9000, where the 5000-byte slice
// fits into one packet and the 20000-byte one still doesn't.
INSTANTIATE_TEST_SUITE_P(PacketSizes, RtpRoundTrip, ::testing::Values(64, 200, 1000, 1440, 9000));

TEST(RtpPacking, UsesEveryModeAndMarksTheLastPacketOfAUnit)
{
    const auto packets = PackAll("H264", H264Units(), 1440);
    int stapA = 0, fuA = 0, single = 0, markers = 0;
    for (const auto& packet : packets) {
        // The low five bits of the first payload byte give the packet mode: 24 aggregates, 28
        // fragments, and 1 to 23 is a NAL unit on its own.
        const unsigned type = packet[media::RTP_HEADER_SIZE] & 0x1F;
        stapA += type == 24;
        fuA += type == 28;
        single += type >= 1 && type <= 23;
        // The marker is the top bit of the second header byte. Four units must give four markers,
        // even though the large ones take many packets.
        markers += (packet[1] & 0x80) != 0;
    }
    EXPECT_GT(stapA, 0);
    EXPECT_GT(fuA, 0);
    EXPECT_GT(single, 0);
    EXPECT_EQ(markers, 4);
}

TEST(RtpPacking, YieldsTheParameterSets)
{
    media::RtpPackerConfig config;
    // Written in lower case on purpose: encoding names are matched whatever their case.
    auto h264 = media::CreateRtpPacker("h264", config);
    ASSERT_TRUE(h264->Feed(H264Units()[0]));
    // The sets are there right after feeding, before a packet is pulled, and come without start
    // codes.
    EXPECT_EQ(h264->GetParameterSets().sps, Nal({0x67}, 12, 1));
    EXPECT_EQ(h264->GetParameterSets().pps, Nal({0x68}, 4, 2));
    auto h265 = media::CreateRtpPacker("H265", config);
    ASSERT_TRUE(h265->Feed(H265Units()[0]));
    EXPECT_EQ(h265->GetParameterSets().vps, Nal({0x40, 0x01}, 20, 1));
    EXPECT_EQ(h265->GetParameterSets().sps, Nal({0x42, 0x01}, 40, 2));
    EXPECT_EQ(h265->GetParameterSets().pps, Nal({0x44, 0x01}, 6, 3));
}

TEST(RtpUnpacking, ALostPacketDropsOnlyItsUnit)
{
    auto packets = PackAll("H264", H264Units(), 500);
    // The second unit (700 bytes) goes out in two fragments; lose its first one.
    std::size_t firstOfSecond = 0;
    // The first marker ends the first unit, so the packet after it is the first fragment of the
    // second.
    while ((packets[firstOfSecond][1] & 0x80) == 0)
        ++firstOfSecond;
    ++firstOfSecond;
    packets.erase(packets.begin() + static_cast<long>(firstOfSecond));
    auto unpacker = media::CreateRtpUnpacker("H264");
    // The results are left unchecked: the fragment whose start was lost may be refused, and that
    // is not what this test is about.
    for (const auto& packet : packets)
        unpacker->Feed(packet.data(), packet.size());
    unpacker->Flush();
    std::vector<uint32_t> times;
    AccessUnit unit;
    while (unpacker->Pull(unit))
        times.push_back(unit.timestamp);
    // Time 3600 is missing, and the units on either side came through.
    EXPECT_EQ(times, (std::vector<uint32_t>{0, 7200, 10800}));
    EXPECT_EQ(unpacker->DroppedUnits(), 1u);
}

TEST(RtpUnpacking, AacPacketWithSeveralFramesGivesEachItsTime)
{
    // Two AU headers of 16 bits: sizes 3 and 2, index 0 and delta 0.
    const std::vector<uint8_t> payload = {0x00, 0x20, 0x00, 0x18, 0x00, 0x10, 1, 2, 3, 4, 5};
    // The first 16 bits, 0x0020, announce 32 bits of headers. Each header holds the size above
    // three index bits: 0x0018 >> 3 is 3 and 0x0010 >> 3 is 2, which uses up the five data bytes.
    auto unpacker = media::CreateRtpUnpacker("MPEG4-GENERIC");
    const auto packet = rtptest::Packet(1, 5000, true, payload);
    ASSERT_TRUE(unpacker->Feed(packet.data(), packet.size())) << unpacker->LastError();
    AccessUnit first, second;
    ASSERT_TRUE(unpacker->Pull(first));
    ASSERT_TRUE(unpacker->Pull(second));
    EXPECT_EQ(first.data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(second.data, (std::vector<uint8_t>{4, 5}));
    // The packet carries one time stamp; the second frame's is worked out by adding the 1024
    // samples of the first.
    EXPECT_EQ(second.timestamp, 5000u + 1024u);
}

// The ADTS fields of one test frame: profile (1: AAC LC, 3: LTP), rate index, channels.
struct AdtsFields {
    // Rate index 0 stands for 96000 Hz, 4 for 44100 Hz and 11 for 8000 Hz. `channels` is the
    // channel configuration from the header, where 0 names no layout.
    unsigned profile, rateIndex, channels;
};

constexpr AdtsFields kStereo44k{1, 4, 2};  // config 12 10
constexpr AdtsFields kMono8k{1, 11, 1};    // config 15 88
// Five bits of object type (profile + 1), four of rate index and four of channels, then three zero
// bits. Stereo at 44.1 kHz is 00010 0100 0010 000, which reads 12 10; mono at 8 kHz is 00010 1011
// 0001 000, which reads 15 88.
const std::vector<uint8_t> kStereo44kConfig{0x12, 0x10};
const std::vector<uint8_t> kMono8kConfig{0x15, 0x88};
// Used in two roles: as a lone first header it counts as damage, and repeated over fitting frames
// it is a real change.
constexpr AdtsFields kSeven44k{1, 4, 7};
const std::vector<uint8_t> kSeven44kConfig{0x12, 0x38};

struct AdtsSequenceCase {
    const char* name;
    std::vector<AdtsFields> headers;
    // With a CRC the ADTS header is 9 bytes long, otherwise 7; the offsets in the test follow from
    // it.
    bool crc;
    std::vector<std::size_t> sent;                // the frames that reach the packets, in order
    std::vector<std::vector<uint8_t>> announced;  // each configuration in force, in turn
    // Every frame opens with a channel pair, as stereo sound does; else with a single channel.
    bool stereoFrames = false;
};

// Frames go without their ADTS header, and the configuration announced is one that several
// headers in a row agree on: a damaged first header, or a lone one mid-stream, is dropped with its
// frame; a lasting change is announced once it lasts.
const AdtsSequenceCase kAdtsSequences[] = {
    {"Steady", {kStereo44k, kStereo44k, kStereo44k}, false, {0, 1, 2}, {kStereo44kConfig}},
    {"SteadyWithCrc", {kMono8k, kMono8k, kMono8k, kMono8k}, true, {0, 1, 2, 3}, {kMono8kConfig}},
    {"DamagedFirstHeader96kHz",
     {{1, 0, 2}, kStereo44k, kStereo44k, kStereo44k, kStereo44k},
     false,
     {1, 2, 3, 4},
     {kStereo44kConfig}},
    {"DamagedFirstHeaderNoChannels",
     {{1, 4, 0}, kStereo44k, kStereo44k, kStereo44k},
     false,
     {1, 2, 3},
     {kStereo44kConfig}},
    {"DamagedFirstHeaderSevenChannels",
     {{1, 4, 7}, kStereo44k, kStereo44k, kStereo44k},
     false,
     {1, 2, 3},
     {kStereo44kConfig}},
    {"DamagedFirstHeaderLtp",
     {{3, 4, 2}, kStereo44k, kStereo44k, kStereo44k},
     false,
     {1, 2, 3},
     {kStereo44kConfig}},
    {"DamagedFirstHeader8kHz",
     {kMono8k, kStereo44k, kStereo44k, kStereo44k},
     false,
     {1, 2, 3},
     {kStereo44kConfig}},
    {"LoneBadHeaderAmongTheFirst",
     {kStereo44k, kStereo44k, {1, 0, 2}, kStereo44k, kStereo44k, kStereo44k},
     false,
     {0, 1, 3, 4, 5},
     {kStereo44kConfig}},
    {"LoneBadHeaderMidStream",
     {kStereo44k, kStereo44k, kStereo44k, {1, 4, 0}, kStereo44k, {3, 4, 2}, kStereo44k},
     false,
     {0, 1, 2, 4, 6},
     {kStereo44kConfig}},
    {"LastingChangeOfRate",
     {kStereo44k, kStereo44k, kStereo44k, kStereo44k, kMono8k, kMono8k, kMono8k, kMono8k},
     false,
     {0, 1, 2, 3, 4, 5, 6, 7},
     {kStereo44kConfig, kMono8kConfig}},
    {"LastingChangeToSevenChannels",
     {kStereo44k, kStereo44k, kStereo44k, kSeven44k, kSeven44k, kSeven44k, kSeven44k},
     false,
     {0, 1, 2, 3, 4, 5, 6},
     {kStereo44kConfig, kSeven44kConfig}},
    // Headers that claim seven channels over frames that stay stereo: no change, and the frames go
    // on as the stereo they are.
    {"SevenChannelHeadersOverStereoFrames",
     {kStereo44k, kStereo44k, kStereo44k, kSeven44k, kSeven44k, kSeven44k, kSeven44k, kSeven44k,
      kStereo44k, kStereo44k},
     false,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
     {kStereo44kConfig},
     true},
};

class AdtsSequences : public ::testing::TestWithParam<AdtsSequenceCase> {};

TEST_P(AdtsSequences, AgreeOnTheConfigurationTheyAnnounce)
{
    const AdtsSequenceCase& c = GetParam();
    std::vector<std::vector<uint8_t>> frames;
    for (const AdtsFields& h : c.headers) {
        frames.push_back(aactest::AdtsFrame(h.profile, h.rateIndex, h.channels, c.crc, 40));
        // Numbers the frames from 1 in their last byte. Frames with equal headers would otherwise
        // look the same, and a dropped or reordered one could not be told.
        frames.back().back() = static_cast<uint8_t>(frames.size());  // which frame it is
        // The byte behind the header starts the raw data. In 0x20 the top three bits, 001, are the
        // element id of a channel pair and the next four, all zero, are its tag.
        if (c.stereoFrames)
            frames.back()[c.crc ? 9 : 7] = 0x20;  // a channel pair element, tag 0
    }
    media::RtpPackerConfig config;
    config.maxPayloadSize = 1400;
    auto packer = media::CreateRtpPacker("MPEG4-GENERIC", config);
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<std::vector<uint8_t>> announced;
    // Payloads are gathered over the whole run and not matched to the frame just fed, because the
    // fate of a first frame depends on the headers after it: the 8 kHz one is sound in itself and
    // is dropped just because the later ones disagree.
    for (const auto& frame : frames) {
        AccessUnit unit;
        unit.data = frame;
        ASSERT_TRUE(packer->Feed(unit));
        // Behind the RTP header come two bytes of header length and one two-byte AU header, so the
        // 4 assumes a single frame in each packet.
        for (std::vector<uint8_t> packet; packer->Pull(packet);)
            payloads.emplace_back(packet.begin() + media::RTP_HEADER_SIZE + 4, packet.end());
        // Empty until a configuration is settled, so it is noted just when present and different
        // from the last one. A configuration that flickered for one frame would therefore show up
        // as an extra entry.
        const std::vector<uint8_t> now = packer->GetAudioConfig();
        if (!now.empty() && (announced.empty() || announced.back() != now))
            announced.push_back(now);
    }
    std::vector<std::vector<uint8_t>> expected;
    // A sent frame must arrive whole apart from its ADTS header, which the announced configuration
    // replaces.
    for (const std::size_t index : c.sent)
        expected.emplace_back(frames[index].begin() + (c.crc ? 9 : 7), frames[index].end());
    EXPECT_EQ(payloads, expected);
    EXPECT_EQ(announced, c.announced);
}

INSTANTIATE_TEST_SUITE_P(Table, AdtsSequences, ::testing::ValuesIn(kAdtsSequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RtpUnpacking, PacketsOutOfOrderNeverGiveACorruptUnit)
{
    const auto units = H264Units();
    auto packets = PackAll("H264", units, 300);
    // The caller did not reorder: two fragments of the key frame arrive swapped.
    std::swap(packets[2], packets[3]);
    // Refusals are allowed here, since fragments out of order may be turned away.
    const auto back = UnpackAll("H264", packets, false);
    ASSERT_FALSE(back.empty());
    for (const AccessUnit& unit : back) {
        // A unit counts as known just if bytes and time stamp both match the same original.
        bool known = false;
        for (const AccessUnit& original : units)
            known = known || (unit.data == original.data && unit.timestamp == original.timestamp);
        EXPECT_TRUE(known) << "unit at " << unit.timestamp << " was changed";
    }
    // The damaged key frame has to be missing, not merely unchanged units present.
    EXPECT_LT(back.size(), units.size());
}

TEST(RtpCodecFactory, PicksTheUnpackerOfASessionDescription)
{
    media::SdpMediaInfo aac{};
    // Thirteen bits of size and three of index make the usual 16-bit AU header. An index length of
    // 40 bits gets no unpacker.
    aac.codec = AUDIO_AAC;
    aac.aacSizeLength = 13;
    aac.aacIndexLength = 3;
    aac.aacIndexDeltaLength = 3;
    EXPECT_NE(media::CreateRtpUnpacker(aac), nullptr);
    aac.aacIndexLength = 40;
    EXPECT_EQ(media::CreateRtpUnpacker(aac), nullptr);
    media::SdpMediaInfo video{};
    video.codec = VIDEO_H265;
    EXPECT_NE(media::CreateRtpUnpacker(video), nullptr);
    // A codec the suite knows by id but has no RTP unpacker for gives null rather than a fallback.
    video.codec = VIDEO_MPEG4;
    EXPECT_EQ(media::CreateRtpUnpacker(video), nullptr);
}

TEST(RtpPacking, MpaPacketsCarryTheirOffsetInTheUnit)
{
    const auto units = AudioUnits(1000, 2351);
    // Of 404 bytes four are the MPEG audio header, which leaves 400 for data: 1000 bytes go out as
    // 400, 400 and 200, at offsets 0, 400 and 800.
    const auto packets = PackAll("MPA", {units[0]}, 404);
    ASSERT_EQ(packets.size(), 3u);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const uint8_t* head = packets[i].data() + media::RTP_HEADER_SIZE;
        // The mask removes the marker bit; 96 is the payload type a packer uses when the
        // configuration doesn't name one.
        EXPECT_EQ(packets[i][1] & 0x7F, 96);
        EXPECT_EQ(head[0] << 8 | head[1], 0) << "bits that must be zero";
        EXPECT_EQ(static_cast<std::size_t>(head[2] << 8 | head[3]), i * 400) << "packet " << i;
    }
}

// G.722.1 goes out in whole frames: each packet holds as many as fit and the time stamp of its
// first one (320 per 20 ms frame at 16000 Hz).
TEST(RtpPacking, G7221PacketsHoldWholeFramesAndTheirOwnTime)
{
    struct Case {
        uint32_t bitRate;
        std::size_t maxPayload;
    };
    // The limits hit different cases: 80 holds exactly one 80-byte frame, 250 holds three with 10
    // bytes over, and 130 holds two 60-byte frames with 10 over. The spare bytes must stay unused.
    for (const Case c : {Case{32000, 80}, Case{32000, 250}, Case{32000, 1440}, Case{24000, 130},
                         Case{24000, 1440}}) {
        SCOPED_TRACE(std::to_string(c.bitRate) + " in " + std::to_string(c.maxPayload));
        // A frame lasts 1/50 s and a byte has 8 bits, hence the division by 400: 80 bytes at 32000
        // bit/s and 60 at 24000.
        const std::size_t frameSize = c.bitRate / 400;
        media::RtpPackerConfig config;
        config.maxPayloadSize = c.maxPayload;
        config.bitRate = c.bitRate;
        config.payloadType = 97;
        auto packer = media::CreateRtpPacker("G7221", config);
        ASSERT_NE(packer, nullptr);
        // Units of 1, 3 and 20 frames; each frame's bytes name the frame.
        std::vector<uint8_t> all;
        std::vector<uint32_t> frameTimes;
        // Starts off zero, so that a packer counting from 0 instead of from the unit's time would
        // be caught.
        uint32_t time = 1000;
        for (std::size_t frames : {1, 3, 20}) {
            AccessUnit unit;
            unit.timestamp = time;
            for (std::size_t f = 0; f < frames; ++f) {
                // The number of frames so far is the fill byte, so the 24 frames carry 0 to 23,
                // and it is also the index of the frame's entry in `frameTimes`.
                unit.data.insert(unit.data.end(), frameSize,
                                 static_cast<uint8_t>(frameTimes.size()));
                frameTimes.push_back(time + static_cast<uint32_t>(f) * 320);
            }
            time += static_cast<uint32_t>(frames) * 320;
            all.insert(all.end(), unit.data.begin(), unit.data.end());
            ASSERT_TRUE(packer->Feed(unit));
        }
        // The bit rate is passed on because the unpacker needs the frame size to recognise whole
        // frames.
        auto unpacker = media::CreateRtpUnpacker("G7221", {}, c.bitRate);
        std::vector<uint8_t> packet;
        std::vector<uint8_t> back;
        while (packer->Pull(packet)) {
            const std::size_t payload = packet.size() - media::RTP_HEADER_SIZE;
            EXPECT_LE(payload, c.maxPayload);
            EXPECT_EQ(payload % frameSize, 0u);
            ASSERT_TRUE(unpacker->Feed(packet.data(), packet.size())) << unpacker->LastError();
            AccessUnit unit;
            ASSERT_TRUE(unpacker->Pull(unit));
            // The bytes received so far, divided by the frame size, give the index of this
            // packet's first frame. The check therefore has to come before the new data is
            // appended.
            EXPECT_EQ(unit.timestamp, frameTimes[back.size() / frameSize]);
            back.insert(back.end(), unit.data.begin(), unit.data.end());
        }
        EXPECT_EQ(back, all);
        AccessUnit broken;
        // One byte more than a frame: refused when fed, instead of being cut or padded.
        broken.data.assign(frameSize + 1, 1);
        EXPECT_FALSE(packer->Feed(broken)) << "a unit of no whole number of frames";
    }
}

TEST(RtpCodecFactory, KnowsTheSuitesCodecsOnly)
{
    EXPECT_EQ(media::CreateRtpUnpacker("MP4V-ES"), nullptr);
    EXPECT_EQ(media::CreateRtpPacker("G726-16", {}), nullptr);
    // G.722.1 packs only at a bit rate whose frames it knows.
    media::RtpPackerConfig g7221;
    // The untouched configuration names no usable bit rate, and 48000 is refused as well. The same
    // object works once 24000 is set, so the rate alone made the difference.
    EXPECT_EQ(media::CreateRtpPacker("G7221", g7221), nullptr);
    g7221.bitRate = 48000;
    EXPECT_EQ(media::CreateRtpPacker("G7221", g7221), nullptr);
    g7221.bitRate = 24000;
    EXPECT_NE(media::CreateRtpPacker("g7221", g7221), nullptr);
    EXPECT_NE(media::CreateRtpPacker("mpa", {}), nullptr);
    media::AacHbrParams unreadable;
    // With no bits for the size, an AU header could not say where a frame ends.
    unreadable.sizeLength = 0;
    EXPECT_EQ(media::CreateRtpUnpacker("mpeg4-generic", unreadable), nullptr);
    EXPECT_EQ(media::RtpEncodingName(0x7111), "PCMA");
    EXPECT_EQ(media::RtpEncodingName(0x100), "H264");
    // An id without an RTP format gives an empty name, not an error.
    EXPECT_EQ(media::RtpEncodingName(4), "");
    EXPECT_EQ(media::RtpEncodingName(0x2000), "MPA");
    EXPECT_EQ(media::RtpEncodingName(0x7221), "G7221");
}

TEST(RtpCodecFactory, ClockRateFollowsThePayloadFormat)
{
    // Video and MPEG audio run at 90 kHz whatever their sample rate, and G.711 stays at 8000 even
    // when 16000 is passed. AAC uses its own sample rate and falls back to 90000 when that is 0.
    const struct {
        uint32_t codec;
        uint32_t sampleRate;
        uint32_t clock;
    } cases[] = {
        {VIDEO_H264, 0, 90000},         {VIDEO_H265, 0, 90000},     {AUDIO_MPEG, 44100, 90000},
        {AUDIO_G711_ALAW, 16000, 8000}, {AUDIO_G711_ULAW, 0, 8000}, {AUDIO_G7221, 0, 16000},
        {AUDIO_AAC, 48000, 48000},      {AUDIO_AAC, 0, 90000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(media::RtpClockRate(c.codec, c.sampleRate), c.clock) << std::hex << c.codec;
}

TEST(RtpCodecFactory, AudioPayloadTypeIsStaticWhereOneIsAssigned)
{
    // 0, 8 and 14 are the numbers the RTP audio/video profile assigns to PCMU, PCMA and MPEG
    // audio. Formats without one share 97 from the dynamic range, and so does AUDIO_NONE.
    const struct {
        uint32_t codec;
        uint8_t payloadType;
    } cases[] = {
        {AUDIO_G711_ULAW, 0}, {AUDIO_G711_ALAW, 8}, {AUDIO_MPEG, 14},
        {AUDIO_AAC, 97},      {AUDIO_G7221, 97},    {AUDIO_NONE, 97},
    };
    for (const auto& c : cases)
        EXPECT_EQ(media::RtpAudioPayloadType(c.codec), c.payloadType) << std::hex << c.codec;
}

}  // namespace
