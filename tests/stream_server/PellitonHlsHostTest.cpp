// The HLS server as an outside host and outside clients see it: the host pushes a program stream
// through the C interface; ffprobe reads the live playlist and every listed segment; ffmpeg and
// GStreamer decode a stopped publish to its end; the playlist slides, answers byte ranges and only
// the methods that read, and every request finds its own stream by its name.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "GstreamerFrames.h"
#include "PellitonHostKit.h"
#include "StalledSegmentReaders.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "testkit/BigPictures.h"
#include "testkit/ProgramStreamSources.h"

using namespace pellitonhost;

namespace {

std::vector<std::string> SegmentUris(const std::string& playlist)
{
    std::vector<std::string> uris;
    const std::regex line("#EXTINF:[0-9.]+,\r\n([^\r]+)\r\n");
    for (std::sregex_iterator it(playlist.begin(), playlist.end(), line), end; it != end; ++it)
        uris.push_back((*it)[1]);
    return uris;
}

int FfprobeFrames(const std::string& url)
{
    const std::string out = RunCommand(
        "timeout 20 ffprobe -v error -select_streams v:0 -count_frames -show_entries "
        "stream=nb_read_frames -of csv=p=0 '" +
        url + "'");
    return out.empty() ? -1 : std::atoi(out.c_str());
}

struct VideoPacket {
    long dts;  // 90 kHz
    bool key;
};

// The video packets of one segment or stream, in decoding order.
std::vector<VideoPacket> VideoPackets(const std::string& url)
{
    const std::string out = RunCommand(
        "timeout 20 ffprobe -v error -select_streams v:0 -show_entries packet=dts,flags -of "
        "csv=p=0 '" +
        url + "'");
    std::vector<VideoPacket> packets;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            packets.push_back({std::stol(line), line.find(",K") != std::string::npos});
    }
    return packets;
}

std::vector<double> Durations(const std::string& playlist)
{
    std::vector<double> seconds;
    const std::regex extinf("#EXTINF:([0-9.]+),");
    for (std::sregex_iterator it(playlist.begin(), playlist.end(), extinf), end; it != end; ++it)
        seconds.push_back(std::stod((*it)[1]));
    return seconds;
}

// Video frames that GStreamer decodes from the playlist; -1 when the pipeline did not end.
int GstreamerFrames(const std::string& url)
{
    return testnet::GstreamerFrames(
        "souphttpsrc location='" + url + "' ! hlsdemux ! tsdemux ! h264parse ! avdec_h264", 30);
}

class PellitonHls : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_port = FreeTcpPort();
        ASSERT_EQ(PEL_OK, HLS_RVH_Create(PEL_SERVER_HLS, m_port));
        ASSERT_EQ(PEL_OK, HLS_RVH_Start(2));
    }
    void TearDown() override
    {
        EXPECT_EQ(PEL_OK, HLS_RVH_Stop());
        EXPECT_EQ(PEL_OK, HLS_RVH_Destory());
    }

    // Publishes `passes` plays of the fixture `file` under `name`.
    int32_t Publish(const std::string& name, int passes, uint32_t segmentSeconds = 1,
                    const std::string& file = "h264.ps")
    {
        const int32_t slot = StartedHlsPublish(name, segmentSeconds);
        EXPECT_GE(slot, 0);
        for (int pass = 0; pass < passes; ++pass)
            FeedFile(slot, testenv::Fixture(file));
        return slot;
    }

    std::string WaitForSequence(const std::string& name, int sequence)
    {
        std::string playlist;
        const std::string wanted = "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(sequence) + "\r\n";
        testnet::WaitUntil([&] {
            playlist = HttpGet(m_port, "/" + name).body;
            return playlist.find(wanted) != std::string::npos && SegmentUris(playlist).size() == 3;
        });
        return playlist;
    }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    int m_port = 0;
};

}  // namespace

TEST_F(PellitonHls, FfprobeReadsTheLivePlaylistAndEverySegment)
{
    // Two plays of a 4 s stream with a key frame every second: segments 0..6 close, 4..6 stay.
    Publish("cam1.m3u8", 2);
    const std::string playlist = WaitForSequence("cam1.m3u8", 4);
    const std::vector<std::string> uris = SegmentUris(playlist);
    ASSERT_EQ(3u, uris.size()) << playlist;
    EXPECT_EQ("cam1.m3u8/segcam14.ts", uris[0]);
    EXPECT_EQ(playlist.find("ALLOW-CACHE"), std::string::npos);
    EXPECT_EQ(playlist.find("DISCONTINUITY"), std::string::npos);

    // RFC 8216: the target duration is at least every EXTINF rounded to the nearest integer.
    const std::regex target("#EXT-X-TARGETDURATION:([0-9]+)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(playlist, match, target));
    const int targetDuration = std::stoi(match[1]);
    const std::regex extinf("#EXTINF:([0-9.]+),");
    for (std::sregex_iterator it(playlist.begin(), playlist.end(), extinf), end; it != end; ++it)
        EXPECT_GE(targetDuration, std::lround(std::stod((*it)[1])));

    for (const std::string& uri : uris)
        EXPECT_NEAR(25, FfprobeFrames(Url("/" + uri)), 1) << uri;
    // One frame every 40 ms within each segment and from one listed segment to the next.
    std::vector<long> dts;
    for (const std::string& uri : uris) {
        for (const VideoPacket& packet : VideoPackets(Url("/" + uri)))
            dts.push_back(packet.dts);
    }
    ASSERT_GT(dts.size(), 70u);
    for (std::size_t i = 1; i < dts.size(); ++i)
        EXPECT_EQ(3600, dts[i] - dts[i - 1]) << "frame " << i;
    // Each segment is served as a transport stream (RFC 8216 4.3.2: video/MP2T).
    const HttpReply segment = HttpGet(m_port, "/" + uris[0]);
    EXPECT_NE(std::string::npos, segment.head.find("\r\nContent-Type: video/mp2t\r\n"))
        << segment.head;
    const std::string streams =
        RunCommand("timeout 20 ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
                   Url("/cam1.m3u8") + "'");
    EXPECT_NE(std::string::npos, streams.find("h264")) << streams;

    // Segment 0 left the playlist a moment ago: a client that read it listed still gets it
    // (RFC 8216 6.2.2). A segment under another publish name is not ours.
    EXPECT_EQ(200, HttpGet(m_port, "/cam1.m3u8/segcam10.ts").status);
    EXPECT_EQ(404, HttpGet(m_port, "/cam9.m3u8/segcam14.ts").status);
    EXPECT_EQ(404, HttpGet(m_port, "/cam9.m3u8").status);
    EXPECT_EQ(404, HttpGet(m_port, "/segcam14.ts").status);
}

TEST_F(PellitonHls, FfmpegAndGstreamerDecodeEveryFrameOfAStoppedPublish)
{
    // Two plays of a 4 s stream with 2 s segments; the publish stops once the first play is
    // through, while the segment that the second play opened is being filled.
    const int32_t slot = Publish("cam1.m3u8", 2, 2);
    ASSERT_TRUE(testnet::WaitUntil(
        [&] { return SegmentUris(HttpGet(m_port, "/cam1.m3u8").body).size() >= 2; }));
    ASSERT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    const std::string playlist = HttpGet(m_port, "/cam1.m3u8").body;
    const std::vector<std::string> uris = SegmentUris(playlist);
    ASSERT_EQ(3u, uris.size()) << playlist;
    ASSERT_NE(std::string::npos, playlist.find("#EXT-X-ENDLIST\r\n")) << playlist;
    int listed = 0;
    for (const std::string& uri : uris)
        listed += FfprobeFrames(Url("/" + uri));
    EXPECT_GT(listed, 100);
    // The durations cover the frames, 25 a second, the last segment's included.
    double seconds = 0;
    for (const double duration : Durations(playlist))
        seconds += duration;
    EXPECT_EQ(listed, std::lround(seconds * 25)) << playlist;
    EXPECT_EQ(listed, FfprobeFrames(Url("/cam1.m3u8")));
    EXPECT_EQ(listed, GstreamerFrames(Url("/cam1.m3u8")));
}

// Cameras that send a key picture every 10 or every 20 seconds (two groups each): a segment runs
// from one key picture to the next, its EXTINF is as long as its pictures last, so a player keeps
// the camera's pace, and every picture goes out one frame after the one before.
TEST_F(PellitonHls, SegmentsOfLongGroupsLastAsLongAsTheirPictures)
{
    constexpr long kFrame = 3600;  // 25 pictures a second
    for (const std::string file : {"publish_gop10s.ps", "publish_gop20s.ps"}) {
        SCOPED_TRACE(file);
        const std::string name = file.substr(file.find("gop"), 5) + ".m3u8";
        // The stop closes the last segment once every picture fed has gone out.
        ASSERT_EQ(PEL_OK, HLS_RVH_StopPublish(Publish(name, 1, 4, file)));
        const std::string playlist = HttpGet(m_port, "/" + name).body;
        const std::vector<std::string> uris = SegmentUris(playlist);
        const std::vector<double> durations = Durations(playlist);
        ASSERT_EQ(2u, uris.size()) << playlist;
        ASSERT_EQ(2u, durations.size()) << playlist;
        std::size_t pictures = 0;
        long lastDts = -1;
        int uneven = 0;
        for (std::size_t i = 0; i < uris.size(); ++i) {
            const std::vector<VideoPacket> packets = VideoPackets(Url("/" + uris[i]));
            ASSERT_FALSE(packets.empty()) << uris[i];
            EXPECT_TRUE(packets.front().key) << uris[i];
            const double seconds = static_cast<double>(packets.size() * kFrame) / 90000;
            EXPECT_NEAR(seconds, durations[i], static_cast<double>(kFrame) / 90000)
                << uris[i] << "\n"
                << playlist;
            for (const VideoPacket& packet : packets) {
                uneven += lastDts >= 0 && packet.dts - lastDts != kFrame ? 1 : 0;
                lastDts = packet.dts;
            }
            pictures += packets.size();
        }
        EXPECT_EQ(0, uneven);
        EXPECT_EQ(FfprobeFrames(testenv::Fixture(file)), static_cast<int>(pictures));
    }
}

TEST_F(PellitonHls, PlaylistRangesAndAllowCache)
{
    const int32_t slot = Publish("cam1.m3u8", 1);
    const HlsPublishParam noCache{0x10000, 0};  // only the low 16 bits count
    ASSERT_EQ(PEL_OK, HLS_RVH_SetPublishParam(slot, 0, &noCache, sizeof noCache));
    const std::string playlist = WaitForSequence("cam1.m3u8", 0);
    ASSERT_NE(std::string::npos, playlist.find("#EXT-X-ALLOW-CACHE:NO\r\n"));
    const int length = static_cast<int>(playlist.size());
    const std::string total = "/" + std::to_string(length);
    const std::string all = "bytes 0-" + std::to_string(length - 1) + total;
    struct Case {
        std::string range;
        int status;
        std::string body;
        std::string contentRange;  // empty: none
    };
    const Case cases[] = {
        {"bytes=0-", 206, playlist, all},
        {"bytes=5-9", 206, playlist.substr(5, 5), "bytes 5-9" + total},
        {"bytes=9-9", 206, playlist.substr(9, 1), "bytes 9-9" + total},
        {"bytes=-5", 206, playlist.substr(length - 5),
         "bytes " + std::to_string(length - 5) + "-" + std::to_string(length - 1) + total},
        // An end past the body is cut to the body's end.
        {"bytes=0-" + std::to_string(length), 206, playlist, all},
        {"bytes=0-2147483647", 206, playlist, all},
        {"bytes=0-99999999999999999999999", 206, playlist, all},
        {"bytes=" + std::to_string(length) + "-", 416, "", "bytes */" + std::to_string(length)},
        {"bytes=-0", 416, "", "bytes */" + std::to_string(length)},
        // Malformed, several or other units: the header is ignored.
        {"bytes=9-5", 200, playlist, ""},
        {"bytes=-1-4", 200, playlist, ""},
        {"bytes=0-1,5-9", 200, playlist, ""},
        {"items=1-2", 200, playlist, ""},
    };
    for (const Case& c : cases) {
        const HttpReply reply = HttpGet(m_port, "/cam1.m3u8", "Range: " + c.range + "\r\n");
        EXPECT_EQ(c.status, reply.status) << c.range;
        EXPECT_EQ(c.body, reply.body) << c.range;
        const std::string header = "\r\nContent-Range: " + c.contentRange + "\r\n";
        EXPECT_EQ(!c.contentRange.empty(), reply.head.find(header) != std::string::npos)
            << c.range << "\n"
            << reply.head;
    }
}

TEST_F(PellitonHls, OnlyGetAndHeadAreServed)
{
    Publish("cam1.m3u8", 1);
    const std::string playlist = WaitForSequence("cam1.m3u8", 0);
    for (const char* method : {"POST", "PUT", "DELETE", "TRACE", "CONNECT", "OPTIONS"}) {
        const HttpReply reply = HttpAsk(m_port, method, "/cam1.m3u8");
        EXPECT_EQ(405, reply.status) << method;
        EXPECT_EQ(0u, reply.head.rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0)) << method;
        EXPECT_NE(std::string::npos, reply.head.find("\r\nAllow: GET, HEAD")) << method;
        EXPECT_EQ("", reply.body) << method;
    }
    // HEAD announces the playlist's length and sends no body.
    const HttpReply head = HttpAsk(m_port, "HEAD", "/cam1.m3u8");
    EXPECT_EQ(200, head.status);
    EXPECT_EQ("", head.body);
    const std::string announced = "\r\nContent-Length: " + std::to_string(playlist.size()) + "\r\n";
    EXPECT_NE(std::string::npos, head.head.find(announced)) << head.head;
}

TEST_F(PellitonHls, TwoPublishesServeTheirOwnSegments)
{
    Publish("cam1.m3u8", 2);
    Publish("door.m3u8", 1);
    const std::string first = WaitForSequence("cam1.m3u8", 4);
    const std::string second = WaitForSequence("door.m3u8", 0);
    const std::vector<std::string> doorUris = SegmentUris(second);
    ASSERT_EQ(3u, doorUris.size());
    EXPECT_EQ("door.m3u8/segdoor0.ts", doorUris[0]);
    for (const std::string& uri : doorUris) {
        const HttpReply reply = HttpGet(m_port, "/" + uri);
        EXPECT_EQ(200, reply.status) << uri;
        EXPECT_NE(std::string::npos, reply.head.find("video/mp2t"));
    }
    // Same segment number, other stream: not served from the first publish.
    EXPECT_EQ(404, HttpGet(m_port, "/cam1.m3u8/segdoor0.ts").status);
    EXPECT_EQ(404, HttpGet(m_port, "/door.m3u8/segcam14.ts").status);
}

TEST_F(PellitonHls, PeersThatNeverReadHugeSegmentsCostBoundedMemory)
{
    // A 1 s segment of 25 pictures of 1.2 MB (a 240 Mbit/s stream, 30 MB as 10 s of 24 Mbit/s
    // make), cut by the 26th picture.
    const int32_t slot = StartedHlsPublish("big.m3u8");
    ASSERT_GE(slot, 0);
    const pstest::Demuxed pictures =
        pstest::BigPictures(testenv::Fixture("h264.ps"), 28, 1200 * 1000);
    ASSERT_FALSE(pictures.packets.empty());
    FeedBytes(slot, pstest::WriteProgramStream({{true, VIDEO_H264, pictures}}));
    ASSERT_TRUE(testnet::WaitUntil(
        [&] { return !SegmentUris(HttpGet(m_port, "/big.m3u8").body).empty(); }));
    const std::string segment = "/big.m3u8/segbig0.ts";
    const HttpReply whole = HttpGet(m_port, segment);
    ASSERT_EQ(200, whole.status);
    ASSERT_GT(whole.body.size(), 29u * 1000 * 1000);

    const testnet::StalledReaders readers =
        testnet::StallSegmentReaders(m_port, segment, "/big.m3u8", 60);
    EXPECT_GE(readers.riseKiB, 0);
    EXPECT_LT(readers.riseKiB, 64 * 1024) << "KiB";
    EXPECT_EQ(0u, readers.playlistReply.find("HTTP/1.1 200")) << readers.playlistReply;
    EXPECT_NE(std::string::npos, readers.playlistReply.find("segbig0.ts"));
}
