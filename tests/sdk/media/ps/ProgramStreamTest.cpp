// Our program streams: FFmpeg reads back H.264, H.265 and AAC; our stream-map reader names every
// stream, G.711 included, whose bytes come back unchanged.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/crc.h>
}

#include "TestEnv.h"
#include "media/MediaHeader.h"
#include "media/ps/PesPacket.h"
#include "media/ps/ProgramStreamMap.h"
#include "media/ps/ProgramStreamWriter.h"
#include "media/ps/StreamTypes.h"
#include "testkit/FfmpegMedia.h"
#include "testkit/ProgramStreamSources.h"

namespace {

using pstest::Demuxed;
using pstest::Source;

// The check does not stop the caller: a refused write is reported here, and the empty vector still
// goes back, so later checks in the same test may fail as a consequence. Look at this message
// first.
std::vector<uint8_t> WriteProgramStream(const std::vector<Source>& sources)
{
    std::vector<uint8_t> ps = pstest::WriteProgramStream(sources);
    EXPECT_FALSE(ps.empty()) << "the writer refused a stream or a packet";
    return ps;
}

// The leading true marks the source as video, both for the writer and for the demuxer, which then
// picks the file's first video stream. A fixture that gives no packets fails here by name, since a
// comparison of two empty results further on could otherwise pass.
Source Video(const char* fixture, uint16_t codec)
{
    Source source{true, codec, pstest::DemuxFirst(testenv::Fixture(fixture), true)};
    EXPECT_FALSE(source.demuxed.packets.empty()) << fixture;
    return source;
}

// rawAac tells whether the packets are AAC frames without ADTS headers, as an MP4 holds them; the
// G.711 caller passes false.
Source Audio(const char* fixture, uint16_t codec, bool rawAac)
{
    Source source{false, codec, pstest::DemuxFirst(testenv::Fixture(fixture), false), rawAac};
    EXPECT_FALSE(source.demuxed.packets.empty()) << fixture;
    return source;
}

// With keyOnly false the first half of the condition is true for each packet, so the result is the
// packet count; with it true only key frames are counted. The cast gives an int to compare with
// FFmpeg's int counters.
int Count(const std::vector<pstest::Packet>& packets, bool keyOnly)
{
    return static_cast<int>(std::count_if(packets.begin(), packets.end(),
                                          [&](const auto& p) { return !keyOnly || p.keyFrame; }));
}

// Gives the first map's entries as (stream type, stream id) in the order they stand in the map, so
// a comparison with the result also checks the order of the streams.
std::vector<std::pair<int, int>> MapOf(const std::vector<uint8_t>& ps)
{
    media::ProgramStreamMap map;
    EXPECT_TRUE(media::FindProgramStreamMap(ps.data(), ps.size(), map));
    std::vector<std::pair<int, int>> entries;
    for (const auto& entry : map.entries)
        entries.emplace_back(entry.streamType, entry.streamId);
    return entries;
}

TEST(ProgramStreamWriter, FfmpegReadsH264AndAac)
{
    const Source video = Video("h264.ts", VIDEO_H264);
    const Source audio = Audio("h264_aac.mp4", AUDIO_AAC, true);
    const auto ps = WriteProgramStream({video, audio});
    // 0x1B is the MPEG stream type of H.264 and 0x0F that of AAC in ADTS. Stream ids start at 0xE0
    // for video and 0xC0 for audio, and the entries follow the order of the sources.
    EXPECT_EQ(MapOf(ps), (std::vector<std::pair<int, int>>{{0x1B, 0xE0}, {0x0F, 0xC0}}));

    const auto back = pstest::ReadWithFfmpeg(ps);
    EXPECT_EQ(back.decodedVideoFrames, Count(video.demuxed.packets, false));
    // The keys are FFmpeg's codec names, so count gives 1 if at least one AAC packet was read and
    // 0 otherwise; it is not a number of packets.
    EXPECT_GT(back.packetsByCodec.count("aac"), 0u);
    // The encoder's priming frames aside, every AAC frame decodes.
    EXPECT_GE(back.decodedAudioFrames, Count(audio.demuxed.packets, false) - 2);
}

TEST(ProgramStreamWriter, FfmpegReadsH265)
{
    const Source video = Video("h265.ps", VIDEO_H265);
    const auto ps = WriteProgramStream({video});
    // H.265 is written under the standard type 0x24, and FFmpeg has to recognise it from that as
    // "hevc" below.
    EXPECT_EQ(MapOf(ps), (std::vector<std::pair<int, int>>{{0x24, 0xE0}}));
    const auto back = pstest::ReadWithFfmpeg(ps);
    EXPECT_GT(back.packetsByCodec.count("hevc"), 0u);
    EXPECT_EQ(back.decodedVideoFrames, Count(video.demuxed.packets, false));
}

TEST(ProgramStreamWriter, OurReaderNamesG711AndItsBytesComeBack)
{
    const Source video = Video("h264_alaw.mkv", VIDEO_H264);
    const Source audio = Audio("h264_alaw.mkv", AUDIO_G711_ALAW, false);
    const auto ps = WriteProgramStream({video, audio});

    media::ProgramStreamMap map;
    ASSERT_TRUE(media::FindProgramStreamMap(ps.data(), ps.size(), map));
    // This has to stop the test on failure, because the lines below index both entries.
    ASSERT_EQ(map.entries.size(), 2u);
    EXPECT_EQ(media::VideoCodecOfStreamType(map.entries[0].streamType), VIDEO_H264);
    EXPECT_EQ(media::AudioCodecOfStreamType(map.entries[1].streamType), AUDIO_G711_ALAW);
    EXPECT_EQ(map.entries[1].streamId, 0xC0);

    // The packets are joined before comparing, because PesPayloads gives one run of bytes for the
    // stream: where the writer places its packet boundaries does not matter, only that no byte is
    // lost, added or moved.
    std::vector<uint8_t> alaw;
    for (const auto& packet : audio.demuxed.packets)
        alaw.insert(alaw.end(), packet.data.begin(), packet.data.end());
    EXPECT_EQ(pstest::PesPayloads(ps, 0xC0), alaw);
}

TEST(ProgramStreamWriter, RepeatsTheMapAtEveryVideoKeyFrame)
{
    const Source video = Video("h264.ts", VIDEO_H264);
    const auto ps = WriteProgramStream({video});
    const uint8_t mapStart[] = {0, 0, 1, 0xBC};
    int maps = 0;
    // Each hit is a map's start code and id. Stepping one byte on before the next search keeps the
    // same map from being found again. Equality with the number of key frames also rules out maps
    // written at other pictures.
    for (auto it = ps.begin(); (it = std::search(it, ps.end(), mapStart, mapStart + 4)) != ps.end();
         ++it)
        ++maps;
    EXPECT_EQ(maps, Count(video.demuxed.packets, true));

    // ISO/IEC 13818-1 annex A: the CRC over the map and its own CRC field leaves 0.
    const auto map = std::search(ps.begin(), ps.end(), mapStart, mapStart + 4);
    // The length field at bytes 4 and 5, high byte first, counts what follows it, so the six bytes
    // up to its end are added. A field of 18 means a packet of 24 bytes, its last four being the
    // CRC.
    const std::size_t length = 6 + ((map[4] << 8) | map[5]);
    EXPECT_EQ(av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0xFFFFFFFF, &*map, length), 0u);
}

TEST(ProgramStreamWriter, RefusesWhatItCannotWrite)
{
    media::ProgramStreamWriter writer;
    EXPECT_EQ(writer.AddVideoStream(AUDIO_AAC), -1);
    EXPECT_EQ(writer.AddVideoStream(VIDEO_WMV), -1);
    // The bytes are a valid AAC LC configuration, so the refusal comes from pairing them with
    // G.711 and not from their content.
    EXPECT_EQ(writer.AddAudioStream(AUDIO_G711_ALAW, {0x12, 0x10}), -1);  // config only for AAC
    EXPECT_EQ(writer.AddAudioStream(AUDIO_AAC, {0xF8, 0x10}), -1);        // object type 31
    const int video = writer.AddVideoStream(VIDEO_H264);
    // Index 0 shows that the four refused calls above took up no stream number.
    ASSERT_EQ(video, 0);
    std::vector<uint8_t> out;
    const uint8_t frame[] = {0, 0, 0, 1, 0x65, 1};
    media::EncodedPacket packet;
    EXPECT_FALSE(writer.WritePacket(video, packet, out));  // empty
    packet.data = frame;
    packet.size = sizeof frame;
    // No stream was given the index 7. The packet itself is good, as the same one is accepted for
    // the video stream below.
    EXPECT_FALSE(writer.WritePacket(7, packet, out));
    // A refused write must append nothing, since callers pass one growing buffer from packet to
    // packet.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(writer.WritePacket(video, packet, out));
    EXPECT_EQ(writer.AddAudioStream(AUDIO_G711_ULAW), -1);  // after the first packet
}

// A PES packet's length field has 16 bits, so it can state at most 65535 bytes; 150000 bytes of
// samples need at least three packets.
TEST(ProgramStreamWriter, SplitsLargeFramesIntoSeveralPesPackets)
{
    media::ProgramStreamWriter writer;
    const int audio = writer.AddAudioStream(AUDIO_G711_ULAW);
    std::vector<uint8_t> samples(150000);
    // Seven is odd, so the pattern runs through all 256 byte values before it repeats. Bytes
    // dropped or doubled at a packet boundary shift it and show up in the comparison, unless their
    // number is a multiple of 256, which the size then gives away.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i * 7);
    media::EncodedPacket packet;
    packet.data = samples.data();
    packet.size = samples.size();
    packet.pts = 90000;
    std::vector<uint8_t> ps;
    ASSERT_TRUE(writer.WritePacket(audio, packet, ps));
    EXPECT_EQ(pstest::PesPayloads(ps, 0xC0), samples);
}

// Raw AAC frames under a configuration given once, as a session description gives it: each ADTS
// header names the channels the frame itself holds (its first element a single channel or a
// channel pair), so a camera that switches between mono and stereo is decoded as it sends.
TEST(ProgramStreamWriter, AdtsHeadersNameTheChannelsOfEachRawFrame)
{
    struct Case {
        uint8_t configuredChannels;
        uint8_t firstByte;  // the frame's first element id in its top three bits
        unsigned headerChannels;
    };
    const Case cases[] = {
        {2, 0x00, 1},  // a single channel under a stereo configuration
        {2, 0x20, 2},  // a channel pair
        {1, 0x20, 2},  // a channel pair under a mono configuration
        {1, 0x00, 1},
        {2, 0x80, 2},  // a data stream element first: the configuration holds
        {6, 0x00, 6},  // 5.1 begins with its centre channel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.configuredChannels) << " configured, first byte "
                                        << int(c.firstByte));
        media::ProgramStreamWriter writer;
        // An AudioSpecificConfig of AAC LC at 44.1 kHz: 0x12 holds object type 2 and the first
        // three bits of frequency index 4, whose last bit is the top bit of the second byte. The
        // channel count takes the next four bits, so 2 gives 0x10 and 6 gives 0x30.
        const int audio = writer.AddAudioStream(
            AUDIO_AAC, {0x12, static_cast<uint8_t>(0x00 | (c.configuredChannels << 3))});
        ASSERT_GE(audio, 0);
        const std::vector<uint8_t> frame = {c.firstByte, 0x11, 0x22, 0x33};
        media::EncodedPacket packet;
        packet.data = frame.data();
        packet.size = frame.size();
        packet.pts = 90000;
        std::vector<uint8_t> ps;
        ASSERT_TRUE(writer.WritePacket(audio, packet, ps));
        const std::vector<uint8_t> adts = pstest::PesPayloads(ps, 0xC0);
        // Seven bytes are an ADTS header without a CRC. The check must stop the case on failure,
        // because the header bytes are indexed next.
        ASSERT_EQ(adts.size(), 7 + frame.size());
        // The channel field's three bits straddle two bytes: the highest is the last bit of byte
        // 2, the other two lead byte 3. For six channels these are 1 and 2, and 1 << 2 | 2 gives
        // 6.
        EXPECT_EQ(((adts[2] & 0x01) << 2) | (adts[3] >> 6), c.headerChannels);
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), adts.begin() + 7));
    }
}

// For a map that must be refused, entries is 0, as the output then stays as empty as it was passed
// in.
struct MapCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool readable;
    std::size_t entries;
};

// Bytes 4 and 5 hold the packet length, 8 and 9 the length of the program descriptors, 10 and 11
// that of the entries. An entry takes four bytes plus its descriptors, so two plain ones make 8
// and one with a two-byte descriptor makes 6. The closing 1, 2, 3, 4 fills the CRC's place without
// being computed, so the readable cases also require that a wrong CRC does not refuse a map.
std::vector<MapCase> MapCases()
{
    return {
        {"TwoEntries",
         {0,    0,    1, 0xBC, 0,    18,   0xE0, 0xFF, 0, 0, 0, 8,
          0x1B, 0xE0, 0, 0,    0x91, 0xC0, 0,    0,    1, 2, 3, 4},
         true,
         2},
        {"EntryWithDescriptor",
         {0, 0, 1, 0xBC, 0, 16, 0xE0, 0xFF, 0, 0, 0, 6, 0x24, 0xE0, 0, 2, 0x0A, 0x00, 1, 2, 3, 4},
         true,
         1},
        {"CutOffPacket", {0, 0, 1, 0xBC, 0, 18, 0xE0, 0xFF, 0, 0, 0, 8, 0x1B, 0xE0}, false, 0},
        {"MapLongerThanPacket",
         {0, 0, 1, 0xBC, 0, 10, 0xE0, 0xFF, 0, 0, 0, 200, 1, 2, 3, 4},
         false,
         0},
        {"DescriptorBeyondMap",
         {0, 0, 1, 0xBC, 0, 14, 0xE0, 0xFF, 0, 0, 0, 4, 0x1B, 0xE0, 0xFF, 0xFF, 1, 2, 3, 4},
         false,
         0},
        {"InfoLengthBeyondPacket",
         {0, 0, 1, 0xBC, 0, 10, 0xE0, 0xFF, 0xFF, 0xFF, 0, 0, 1, 2, 3, 4},
         false,
         0},
        {"NotAMap", {0, 0, 1, 0xBA, 0, 10, 0xE0, 0xFF, 0, 0, 0, 0, 1, 2, 3, 4}, false, 0},
    };
}

class StreamMapBytes : public ::testing::TestWithParam<MapCase> {};

TEST_P(StreamMapBytes, AreReadOrRefused)
{
    const MapCase& c = GetParam();
    media::ProgramStreamMap map;
    // A marker that none of the tables' maps carries: if it is still there after a refusal, the
    // reader did not write a half-read map into the output.
    map.version = 9;
    EXPECT_EQ(media::ReadProgramStreamMap(c.bytes.data(), c.bytes.size(), map), c.readable);
    EXPECT_EQ(map.entries.size(), c.entries);
    if (!c.readable) {
        EXPECT_EQ(map.version, 9) << "a refused map must leave the output untouched";
    }
}

// The case names become part of the test names, where GoogleTest takes only letters, digits and
// underscores and wants each name once; a new case must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, StreamMapBytes, ::testing::ValuesIn(MapCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What a PES packet of our writer carries comes back from the reader: the stream id, both time
// stamps (33 bits, also past 2^32) and the payload; a packet cut short or of the old MPEG-1
// syntax is refused.
TEST(PesPacket, ReadsWhatTheWriterWrote)
{
    // A time of -1 means none. 0x1FFFFFFFF is the largest 33-bit value and 0x100000000 has only
    // the 33rd bit set, so a stamp cut to 32 bits would come back as 0xFFFFFFFF or 0.
    const struct {
        const char* what;
        int64_t pts;
        int64_t dts;
    } cases[] = {
        {"no time", -1, -1},
        {"pts", 3600, -1},
        {"pts and dts", 0x1FFFFFFFFll, 0x100000000ll},
    };
    // The payload opens like an audio packet's start code, so a reader that searched for start
    // codes instead of going by lengths would take it for a new packet.
    const std::vector<uint8_t> payload = {0, 0, 1, 0xC0, 7, 8, 9};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes;
        media::ProgramStreamWriter writer;
        const int stream = writer.AddAudioStream(AUDIO_G711_ALAW);
        media::EncodedPacket packet;
        packet.data = payload.data();
        packet.size = payload.size();
        packet.pts = c.pts;
        packet.dts = c.dts;
        ASSERT_TRUE(writer.WritePacket(stream, packet, bytes));
        // Skip the pack header, system header and stream map to the PES packet.
        std::size_t at = 0;
        std::size_t length = 0;
        // The fourth byte of each packet is its id. Moving on by whole packet lengths keeps the
        // 0xC0 inside the stream map's entry from being mistaken for the audio packet.
        while (bytes[at + 3] != 0xC0) {
            ASSERT_TRUE(media::PsPacketLength(bytes.data() + at, bytes.size() - at, length));
            at += length;
        }
        ASSERT_TRUE(media::PsPacketLength(bytes.data() + at, bytes.size() - at, length));
        media::PesPacket pes;
        ASSERT_TRUE(media::ReadPesPacket(bytes.data() + at, length, pes));
        EXPECT_EQ(pes.streamId, 0xC0);
        EXPECT_EQ(pes.pts, c.pts);
        EXPECT_EQ(pes.dts, c.dts);
        EXPECT_EQ(std::vector<uint8_t>(pes.payload, pes.payload + pes.payloadSize), payload);

        // Byte 8 gives the length of the optional header fields, so the header ends after 9 plus
        // that many bytes. One byte less cuts the header itself: with a value of 5 it has 14 bytes
        // and 13 are offered.
        EXPECT_FALSE(media::ReadPesPacket(bytes.data() + at, 9 + bytes[at + 8] - 1, pes));
        std::vector<uint8_t> mpeg1(bytes.begin() + static_cast<long>(at),
                                   bytes.begin() + static_cast<long>(at + length));
        // Byte 6 of an MPEG-2 PES packet starts with the bits 10. 0x0F starts with 00 and is what
        // MPEG-1 has there when a packet carries no time stamps.
        mpeg1[6] = 0x0F;
        EXPECT_FALSE(media::ReadPesPacket(mpeg1.data(), mpeg1.size(), pes));
    }
}

// A stream of one video and one audio packet (video last), cut at chosen points and read from
// a chosen start: the packet the end cuts is named, a whole stream names none.
TEST(PsCutPacketId, NamesThePacketTheEndCuts)
{
    media::ProgramStreamWriter writer;
    const int video = writer.AddVideoStream(VIDEO_H264);
    const int audio = writer.AddAudioStream(AUDIO_G711_ALAW);
    const std::vector<uint8_t> picture = {0, 0, 0, 1, 0x65, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> sound(160, 0xD5);
    media::EncodedPacket packet;
    std::vector<uint8_t> bytes;
    packet = {sound.data(), sound.size(), 0, -1, false};
    ASSERT_TRUE(writer.WritePacket(audio, packet, bytes));
    // The ends of both writes are kept as offsets, so the cuts below stay at the right places
    // whatever size the headers have.
    const std::size_t audioEnd = bytes.size();
    packet = {picture.data(), picture.size(), 3600, -1, true};
    ASSERT_TRUE(writer.WritePacket(video, packet, bytes));
    const std::size_t videoEnd = bytes.size();
    // The end code goes into a copy, which leaves bytes as a stream that simply stops after the
    // picture; both forms must count as whole.
    std::vector<uint8_t> ended = bytes;
    writer.WriteEnd(ended);

    // The cut inside a start code keeps just two bytes of what follows the sound, too few to hold
    // an id, and still has to be named as a pack header. The last case is the tail of the picture
    // alone: with no pack header to start from, nothing is named.
    const struct {
        const char* what;
        const std::vector<uint8_t>& stream;
        std::size_t from;
        std::size_t to;
        uint8_t expected;
    } cases[] = {
        {"whole", bytes, 0, videoEnd, 0},
        {"whole with its end code", ended, 0, ended.size(), 0},
        {"read from inside the sound", bytes, 20, videoEnd, 0},
        {"cut inside the picture", bytes, 0, videoEnd - 3, 0xE0},
        {"cut inside the sound", bytes, 0, audioEnd - 10, 0xC0},
        {"cut inside a start code", bytes, 0, audioEnd + 2, media::PS_PACK_ID},
        {"no pack header", bytes, videoEnd - 10, videoEnd, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(media::PsCutPacketId(c.stream.data() + c.from, c.to - c.from), c.expected);
    }
}

// Several stream types can stand for one codec: 0xB2 reads as H.265 although the writer uses 0x24.
// An audio type asked for as video gives 0, and so does a codec without a type, so 0 means none in
// both directions.
TEST(StreamTypes, CoverTheMediaHeaderCodes)
{
    EXPECT_EQ(media::VideoCodecOfStreamType(0xB2), VIDEO_H265);
    EXPECT_EQ(media::VideoCodecOfStreamType(0x0F), 0);
    EXPECT_EQ(media::AudioCodecOfStreamType(0x98), AUDIO_G726_16);
    EXPECT_EQ(media::AudioCodecOfStreamType(0x9C), AUDIO_STREAM_TYPE_9C);
    EXPECT_EQ(media::StreamTypeOfVideoCodec(VIDEO_MJPEG), 0xB1);
    EXPECT_EQ(media::StreamTypeOfAudioCodec(AUDIO_G7221), 0x92);
    EXPECT_EQ(media::StreamTypeOfAudioCodec(AUDIO_NONE), 0);
}

}  // namespace
