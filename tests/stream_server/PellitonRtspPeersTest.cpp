// Real players pull a published stream with video and audio from the RTSP server, over UDP and
// over TCP, in the clear and with SRTP, and decode every video frame of it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "PellitonRtspFixture.h"
#include "WaitUntil.h"

using namespace pellitonhost;

namespace {

constexpr int kFrameBytes = 320 * 240 * 3 / 2;  // one decoded I420 picture of the fixture
// The streams' sources, which GStreamer's pad names carry (4660 and 22136).
constexpr uint32_t kVideoSsrc = 0x1234;
constexpr uint32_t kAudioSsrc = 0x5678;

struct PeerCase {
    const char* peer;       // "ffmpeg" or "gstreamer"
    const char* transport;  // "udp" or "tcp"
    bool encrypt;
    const char* codec = "H264";  // or "H265"
};

void PrintTo(const PeerCase& c, std::ostream* out)
{
    *out << c.peer << " over " << c.transport << (c.encrypt ? " with SRTP" : "") << ", " << c.codec;
}

std::string Name(const ::testing::TestParamInfo<PeerCase>& info)
{
    return std::string(info.param.peer) + "_" + info.param.transport +
           (info.param.encrypt ? "_srtp" : "") + "_" + info.param.codec;
}

struct PeerRun {
    int frames = 0;
    std::string log;     // what GStreamer said, for a failure's message
    std::string errors;  // what ffmpeg said on its error output
};

// GStreamer's depayloader, parser and decoder of the codec.
std::string Decoder(const std::string& codec)
{
    return codec == "H265" ? "rtph265depay ! h265parse ! avdec_h265"
                           : "rtph264depay ! h264parse ! avdec_h264";
}

// The video frames a peer decodes from the URL, once the stream has ended.
PeerRun DecodedFrames(const PeerCase& c, const std::string& url)
{
    PeerRun run;
    if (std::string(c.peer) == "ffmpeg") {
        run.frames = FfmpegDecodedFrames(c.transport, url, &run.errors);
        return run;
    }
    // Decoded pictures go to a file: its size counts them. The jitter buffer's latency is kept
    // below the time the stream is pushed in: the player matches the BYE that ends a UDP stream
    // only once its first packets have left the buffer.
    const std::string path = ::testing::TempDir() + "pelliton_gst_" + std::to_string(getpid()) +
                             "_" + c.transport + ".yuv";
    // Each branch names its pad (session, SSRC and payload type of the track): linking by caps
    // races when both pads appear at once and can leave one unlinked.
    run.log = RunCommand(std::string("timeout 50 gst-launch-1.0 -q rtspsrc location='") + url +
                         "' latency=200 udp-buffer-size=4194304 protocols=" + c.transport +
                         " name=src src.recv_rtp_src_0_4660_96 ! queue ! " + Decoder(c.codec) +
                         " ! videoconvert ! video/x-raw,format=I420 ! filesink location='" + path +
                         "' src.recv_rtp_src_1_22136_8 ! queue ! rtppcmadepay ! fakesink 2>&1");
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        run.frames = static_cast<int>(info.st_size / kFrameBytes);
        unlink(path.c_str());
    }
    return run;
}

class PellitonRtspPeers : public PellitonRtsp, public ::testing::WithParamInterface<PeerCase> {};

}  // namespace

TEST_P(PellitonRtspPeers, DecodeEveryFrame)
{
    const PeerCase& c = GetParam();
    const bool h265 = std::string(c.codec) == "H265";
    RtpTestStream stream =
        PackVideo(h265 ? FourSecondH265Stream() : TenSecondProgramStream(), kVideoSsrc, c.codec);
    AddAudio(stream, kAudioSsrc);
    ASSERT_EQ(h265 ? 100 : 250, stream.frames);
    const int32_t slot = Publish("live/peer", stream, &m_reports);
    auto frames = std::async(std::launch::async, [&] {
        return DecodedFrames(c, Url(c.encrypt ? "live/peer?encrypt=yes" : "live/peer"));
    });
    ASSERT_TRUE(testnet::WaitUntil([&] { return m_reports.plays > 0; }, std::chrono::seconds(30)));
    Push(slot, stream, PeerPace(c.transport));
    // The server's stop ends the stream for the peers, which then finish decoding.
    EXPECT_EQ(PEL_OK, HLS_RVH_Stop());
    const PeerRun run = frames.get();
    EXPECT_EQ(stream.frames, run.frames) << run.log;
}

// A player that joins mid-group starts at the next key picture and decodes every picture from
// there.
class PellitonRtspLateJoiners : public PellitonRtspPeers {};

TEST_P(PellitonRtspLateJoiners, DecodeFromTheNextKeyPicture)
{
    // A key picture every 25 frames: a player that joins after frame 30 starts at frame 50.
    constexpr int kJoinFrame = 30;
    constexpr int kFirstShown = 50;
    const PeerCase& c = GetParam();
    RtpTestStream stream = PackVideo(
        std::string(c.codec) == "H265" ? FourSecondH265Stream() : TenSecondProgramStream(),
        kVideoSsrc, c.codec);
    AddAudio(stream, kAudioSsrc);
    const int32_t slot = Publish("live/late", stream, &m_reports);
    std::size_t join = 0;
    for (int frames = 0; join < stream.packets.size(); ++join) {
        frames += stream.frameStart[join] ? 1 : 0;
        if (frames > kJoinFrame)
            break;
    }
    for (std::size_t i = 0; i < join; ++i)
        ASSERT_EQ(PEL_OK, HLS_RVH_InputData(slot, 0, stream.packets[i].data(),
                                            static_cast<int32_t>(stream.packets[i].size())));
    auto frames = std::async(std::launch::async, [&] {
        return DecodedFrames(c, Url(c.encrypt ? "live/late?encrypt=yes" : "live/late"));
    });
    ASSERT_TRUE(testnet::WaitUntil([&] { return m_reports.plays > 0; }, std::chrono::seconds(30)));
    Push(slot, stream, PeerPace(c.transport), join);
    EXPECT_EQ(PEL_OK, HLS_RVH_Stop());
    const PeerRun run = frames.get();
    EXPECT_EQ(stream.frames - kFirstShown, run.frames) << run.log;
    EXPECT_EQ("", run.errors);
}

INSTANTIATE_TEST_SUITE_P(Transports, PellitonRtspLateJoiners,
                         ::testing::Values(PeerCase{"gstreamer", "udp", false},
                                           PeerCase{"gstreamer", "tcp", false},
                                           PeerCase{"ffmpeg", "udp", true},
                                           PeerCase{"ffmpeg", "tcp", true},
                                           PeerCase{"ffmpeg", "tcp", false, "H265"},
                                           PeerCase{"gstreamer", "tcp", false, "H265"}),
                         Name);

INSTANTIATE_TEST_SUITE_P(
    Transports, PellitonRtspPeers,
    ::testing::Values(PeerCase{"ffmpeg", "udp", false}, PeerCase{"ffmpeg", "tcp", false},
                      PeerCase{"gstreamer", "udp", false}, PeerCase{"gstreamer", "tcp", false},
                      PeerCase{"ffmpeg", "udp", true}, PeerCase{"ffmpeg", "tcp", true},
                      PeerCase{"ffmpeg", "tcp", false, "H265"},
                      PeerCase{"gstreamer", "tcp", false, "H265"}),
    Name);
