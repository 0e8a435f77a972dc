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
#include "media/ps/ProgramStreamMap.h"
#include "media/ps/ProgramStreamWriter.h"
#include "media/ps/StreamTypes.h"
#include "testkit/FfmpegMedia.h"

namespace {

using pstest::Demuxed;

struct Source {
    bool video;
    uint16_t codec;
    Demuxed demuxed;
    bool rawAac = false;
};

// Writes every source's packets, interleaved by decode time as a muxer would.
std::vector<uint8_t> WriteProgramStream(const std::vector<Source>& sources)
{
    media::ProgramStreamWriter writer;
    struct Pending {
        int64_t time;
        int stream;
        const pstest::Packet* packet;
    };
    std::vector<Pending> pending;
    for (const Source& source : sources) {
        const int stream = source.video ? writer.AddVideoStream(source.codec)
                                        : writer.AddAudioStream(
                                              source.codec, source.rawAac ? source.demuxed.extradata
                                                                          : std::vector<uint8_t>{});
        EXPECT_GE(stream, 0);
        // A packet without time stamps keeps its place behind the one before it.
        int64_t time = 0;
        for (const auto& packet : source.demuxed.packets) {
            time = packet.dts >= 0 ? packet.dts : packet.pts >= 0 ? packet.pts : time;
            pending.push_back({time, stream, &packet});
        }
    }
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.time < b.time; });
    std::vector<uint8_t> out;
    for (const Pending& p : pending) {
        media::EncodedPacket packet;
        packet.data = p.packet->data.data();
        packet.size = p.packet->data.size();
        packet.pts = p.packet->pts;
        packet.dts = p.packet->dts;
        packet.keyFrame = p.packet->keyFrame;
        EXPECT_TRUE(writer.WritePacket(p.stream, packet, out));
    }
    writer.WriteEnd(out);
    return out;
}

Source Video(const char* fixture, uint16_t codec)
{
    Source source{true, codec, pstest::DemuxFirst(testenv::Fixture(fixture), true)};
    EXPECT_FALSE(source.demuxed.packets.empty()) << fixture;
    return source;
}

Source Audio(const char* fixture, uint16_t codec, bool rawAac)
{
    Source source{false, codec, pstest::DemuxFirst(testenv::Fixture(fixture), false), rawAac};
    EXPECT_FALSE(source.demuxed.packets.empty()) << fixture;
    return source;
}

int Count(const std::vector<pstest::Packet>& packets, bool keyOnly)
{
    return static_cast<int>(std::count_if(packets.begin(), packets.end(),
                                          [&](const auto& p) { return !keyOnly || p.keyFrame; }));
}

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
    EXPECT_EQ(MapOf(ps), (std::vector<std::pair<int, int>>{{0x1B, 0xE0}, {0x0F, 0xC0}}));

    const auto back = pstest::ReadWithFfmpeg(ps);
    EXPECT_EQ(back.decodedVideoFrames, Count(video.demuxed.packets, false));
    EXPECT_GT(back.packetsByCodec.count("aac"), 0u);
    // The encoder's priming frames aside, every AAC frame decodes.
    EXPECT_GE(back.decodedAudioFrames, Count(audio.demuxed.packets, false) - 2);
}

TEST(ProgramStreamWriter, FfmpegReadsH265)
{
    const Source video = Video("h265.ps", VIDEO_H265);
    const auto ps = WriteProgramStream({video});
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
    ASSERT_EQ(map.entries.size(), 2u);
    EXPECT_EQ(media::VideoCodecOfStreamType(map.entries[0].streamType), VIDEO_H264);
    EXPECT_EQ(media::AudioCodecOfStreamType(map.entries[1].streamType), AUDIO_G711_ALAW);
    EXPECT_EQ(map.entries[1].streamId, 0xC0);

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
    for (auto it = ps.begin(); (it = std::search(it, ps.end(), mapStart, mapStart + 4)) != ps.end();
         ++it)
        ++maps;
    EXPECT_EQ(maps, Count(video.demuxed.packets, true));

    // ISO/IEC 13818-1 annex A: the CRC over the map and its own CRC field leaves 0.
    const auto map = std::search(ps.begin(), ps.end(), mapStart, mapStart + 4);
    const std::size_t length = 6 + ((map[4] << 8) | map[5]);
    EXPECT_EQ(av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0xFFFFFFFF, &*map, length), 0u);
}

TEST(ProgramStreamWriter, RefusesWhatItCannotWrite)
{
    media::ProgramStreamWriter writer;
    EXPECT_EQ(writer.AddVideoStream(AUDIO_AAC), -1);
    EXPECT_EQ(writer.AddVideoStream(VIDEO_WMV), -1);
    EXPECT_EQ(writer.AddAudioStream(AUDIO_G711_ALAW, {0x12, 0x10}), -1);  // config only for AAC
    EXPECT_EQ(writer.AddAudioStream(AUDIO_AAC, {0xF8, 0x10}), -1);        // object type 31
    const int video = writer.AddVideoStream(VIDEO_H264);
    ASSERT_EQ(video, 0);
    std::vector<uint8_t> out;
    const uint8_t frame[] = {0, 0, 0, 1, 0x65, 1};
    media::EncodedPacket packet;
    EXPECT_FALSE(writer.WritePacket(video, packet, out));  // empty
    packet.data = frame;
    packet.size = sizeof frame;
    EXPECT_FALSE(writer.WritePacket(7, packet, out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(writer.WritePacket(video, packet, out));
    EXPECT_EQ(writer.AddAudioStream(AUDIO_G711_ULAW), -1);  // after the first packet
}

TEST(ProgramStreamWriter, SplitsLargeFramesIntoSeveralPesPackets)
{
    media::ProgramStreamWriter writer;
    const int audio = writer.AddAudioStream(AUDIO_G711_ULAW);
    std::vector<uint8_t> samples(150000);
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

struct MapCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool readable;
    std::size_t entries;
};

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
    map.version = 9;
    EXPECT_EQ(media::ReadProgramStreamMap(c.bytes.data(), c.bytes.size(), map), c.readable);
    EXPECT_EQ(map.entries.size(), c.entries);
    if (!c.readable) {
        EXPECT_EQ(map.version, 9) << "a refused map must leave the output untouched";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StreamMapBytes, ::testing::ValuesIn(MapCases()),
                         [](const auto& info) { return std::string(info.param.name); });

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
