// Our own outputs as sources: a recording, a transport stream, a block stream and an RTP file,
// each written by the layer and converted again, keep every picture and their sound.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "ConvertKit.h"
#include "GstreamerFrames.h"

namespace {

struct RoundTrip {
    const char* name;
    int32_t sysFormat;
    const char* extension;
    int32_t videoCode;
    int32_t audioCode;
};

void PrintTo(const RoundTrip& trip, std::ostream* out)
{
    *out << trip.name;
}

class OwnFormatSourceTest : public testing::TestWithParam<RoundTrip> {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("trevox_own_" + std::to_string(::getpid()) + "_" + GetParam().name);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

TEST_P(OwnFormatSourceTest, ConvertsAgain)
{
    const RoundTrip& trip = GetParam();
    const std::string middle = (m_dir / (std::string("middle") + trip.extension)).string();
    ASSERT_EQ(
        convertkit::Convert(convertkit::Clip("clip_h264_alaw.mkv"), middle,
                            convertkit::Target(trip.sysFormat, trip.videoCode, trip.audioCode)),
        0);
    // Into MP4 with H.264 and AAC: the pictures are copied or re-encoded, the sound re-encoded.
    const std::string out = (m_dir / "out.mp4").string();
    ASSERT_EQ(convertkit::Convert(middle, out, convertkit::Target(5, 0x100, 0x2001)), 0);
    int64_t videoPackets = 0;
    bool sound = false;
    for (const auto& stream : convertkit::ReadWithFfprobe(out)) {
        if (stream.type == "video") {
            EXPECT_EQ(stream.codec, "h264");
            videoPackets = stream.packets;
        }
        sound = sound || (stream.type == "audio" && stream.codec == "aac" && stream.packets > 0);
    }
    EXPECT_NEAR(videoPackets, 75, 1);
    EXPECT_TRUE(sound);
}

INSTANTIATE_TEST_SUITE_P(Formats, OwnFormatSourceTest,
                         testing::Values(RoundTrip{"RecordingG726", 2, ".ps", 0x100, 0x7262},
                                         RoundTrip{"RecordingMjpegPcm", 2, ".ps", 4, 0x7001},
                                         RoundTrip{"TransportG722", 3, ".ts", 0x100, 0x7221},
                                         RoundTrip{"TransportMjpegUlaw", 3, ".ts", 4, 0x7110},
                                         RoundTrip{"BlockStreamAlaw", 1, ".mp4", 0x100, 0x7111},
                                         RoundTrip{"BlockStreamMjpegG722", 1, ".mp4", 4, 0x7221},
                                         RoundTrip{"RtpAlaw", 4, ".rtp", 0x100, 0x7111},
                                         RoundTrip{"RtpAac", 4, ".rtp", 0x100, 0x2001},
                                         RoundTrip{"RtpMjpegUlaw", 4, ".rtp", 4, 0x7110}),
                         [](const testing::TestParamInfo<RoundTrip>& info) {
                             return std::string(info.param.name);
                         });

// A folder of its own for each test, removed after it, and the block stream the layer writes of the
// A-law clip in it.
class BlockStreamSource : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("trevox_block_" + std::to_string(::getpid()) + "_" + test->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Its path; empty when the layer failed to write it.
    std::string MakeBlockStream() const
    {
        const std::string tov = (m_dir / "block.mp4").string();
        return convertkit::Convert(convertkit::Clip("clip_h264_alaw.mkv"), tov,
                                   convertkit::Target(1, 0x100, 0x7111)) == 0
                   ? tov
                   : std::string();
    }

    std::filesystem::path m_dir;
};

// A block stream keeps its pictures' parameter sets in the pictures: copied into FLV, whose
// players read them only from the sequence header, they make that header's configuration, and
// GStreamer, which takes nothing else, decodes every picture.
TEST_F(BlockStreamSource, CopiedToFlvDecodesInGStreamer)
{
    const std::string tov = MakeBlockStream();
    ASSERT_FALSE(tov.empty());
    const std::string flv = (m_dir / "copy.flv").string();
    ASSERT_EQ(convertkit::Convert(tov, flv, convertkit::Target(10, 0x100, 0x2001)), 0);
    EXPECT_EQ(
        testnet::GstreamerFrames(
            "filesrc location=" + flv + " ! flvdemux name=d d.video ! h264parse ! avdec_h264", 60),
        75);
}

// A recorder's block stream carries no times in its group headers: the pictures are timed by the
// groups' frame rate.
TEST_F(BlockStreamSource, WithoutTimesFollowsTheFrameRate)
{
    const std::string tov = MakeBlockStream();
    ASSERT_FALSE(tov.empty());
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(tov, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto u32 = [&](size_t at) {
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
               (static_cast<uint32_t>(bytes[at + 3]) << 24);
    };
    size_t pos = 40;
    int groups = 0;
    while (pos + 48 <= bytes.size()) {
        ASSERT_EQ(u32(pos), 1u) << "group marker at " << pos;
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                  bytes.begin() + static_cast<std::ptrdiff_t>(pos + 12), 0);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(pos + 32),
                  bytes.begin() + static_cast<std::ptrdiff_t>(pos + 36), 0);
        const uint32_t blocks = u32(pos + 16) - 0x1000;
        pos += 48;
        for (uint32_t b = 0; b < blocks; ++b) {
            pos += 20 + u32(pos + 16);
        }
        ++groups;
    }
    ASSERT_EQ(pos, bytes.size());
    ASSERT_GT(groups, 75);
    std::ofstream(tov, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    const convertkit::ReadBack back = convertkit::ReadWithLayer(tov);
    ASSERT_EQ(back.result, 0);
    EXPECT_EQ(back.videoFrames, 75);
    EXPECT_NEAR(back.info.llDurationMs, 3000, 40);
    const std::string out = (m_dir / "out.mp4").string();
    ASSERT_EQ(convertkit::Convert(tov, out, convertkit::Target(5, 0x100, 0x7111)), 0);
    const convertkit::ReadBack converted = convertkit::ReadWithLayer(out);
    EXPECT_EQ(converted.videoFrames, 75);
    EXPECT_NEAR(converted.info.llDurationMs, 3000, 100);
    EXPECT_GT(converted.audioPackets, 0);
}

}  // namespace
