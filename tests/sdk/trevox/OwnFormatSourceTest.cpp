// Our own outputs as sources: a recording, a transport stream, a block stream and an RTP file,
// each written by the layer and converted again, keep every picture and their sound.
#include <filesystem>

#include <gtest/gtest.h>

#include "ConvertKit.h"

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
                                         RoundTrip{"RtpAac", 4, ".rtp", 0x100, 0x2001}),
                         [](const testing::TestParamInfo<RoundTrip>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
