// The HLS segmenter fed with transport stream chunks as the transform delivers them: cuts only
// at key frames, a sliding window of three, a time line that goes back or leaps ahead as a
// discontinuity, segments as long as the pictures they hold whatever their stamps say, a target
// duration that covers every rounded EXTINF and holds across reloads, the
// last segment and the end tag when the stream stops, segments that stop growing at the cap, and a
// segment that left the playlist served to a late client for as long as the playlist that listed
// it lasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "media/MediaHeader.h"
#include "proto/HlsSession.h"

namespace pelliton {
namespace {

class HlsSegmenter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(PEL_OK, Init(m_session)); }

    static PelError Init(HlsSession& session)
    {
        const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_PS,
                                 VIDEO_H264, 0, 0, 0, 0, 0);
        const PelPublishInfo info{0, 40, &header, 10, "cam1.m3u8"};
        return session.Init(&info);
    }

    void Chunk(uint32_t timeMs, bool key, std::size_t size = 188)
    {
        Chunk(m_session, timeMs, key, size);
    }

    static void Chunk(HlsSession& session, uint32_t timeMs, bool key, std::size_t size = 188)
    {
        std::vector<uint8_t> bytes(size, static_cast<uint8_t>(timeMs));
        MorvexDetailData record{bytes.data(),
                                static_cast<uint32_t>(size),
                                MORVEX_PACKET_VIDEO,
                                static_cast<uint16_t>(key ? MORVEX_FRAME_KEY : MORVEX_FRAME_OTHER),
                                timeMs,
                                0,
                                1,
                                0};
        HlsSession::OnPacket(&record, &session);
    }

    // Video frames every 40 ms from `fromMs` up to (not including) `toMs`, the first a key frame
    // unless told otherwise.
    void Frames(uint32_t fromMs, uint32_t toMs, bool keyFirst = true)
    {
        for (uint32_t time = fromMs; time < toMs; time += 40)
            Chunk(time, keyFirst && time == fromMs);
    }

    std::string TargetDuration()
    {
        std::smatch match;
        const std::string playlist = m_session.RenderPlaylist();
        std::regex_search(playlist, match, std::regex("#EXT-X-TARGETDURATION:([0-9]+)\r\n"));
        return match.empty() ? "(none)" : match[1].str();
    }

    std::string Segment(const std::string& name)
    {
        const RVH_SharedBytes bytes = m_session.FindSegment(name);
        return bytes != nullptr ? std::string(bytes->begin(), bytes->end()) : "(none)";
    }

    // A session's clock, which reads m_nowMs.
    RVH_ClockFn TestClock()
    {
        return [this] {
            RVH_TimeVal now;
            now.sec = m_nowMs / 1000;
            now.usec = m_nowMs % 1000 * 1000;
            return now;
        };
    }

    // The sessions' clock, moved by the tests; milliseconds.
    int64_t m_nowMs = 0;
    HlsSession m_session{TestClock()};
};

TEST_F(HlsSegmenter, CutsAtKeyFramesAndSlidesOverThreeSegments)
{
    EXPECT_EQ(
        "#EXTM3U\r\n#EXT-X-VERSION:3\r\n#EXT-X-MEDIA-SEQUENCE:0\r\n#EXT-X-TARGETDURATION:4\r\n",
        m_session.RenderPlaylist());
    Chunk(0, false);  // before the first key frame: dropped
    for (uint32_t second = 1; second <= 26; ++second)
        Chunk(second * 1000, second % 5 == 1);  // key frames every 5 s from 1 s on
    // Segments of 5 s closed at 6, 11, 16, 21 and 26 s: 0..4, of which 2..4 are listed.
    const std::string playlist = m_session.RenderPlaylist();
    EXPECT_NE(std::string::npos, playlist.find("#EXT-X-MEDIA-SEQUENCE:2\r\n")) << playlist;
    EXPECT_NE(std::string::npos, playlist.find("#EXT-X-TARGETDURATION:5\r\n"));
    EXPECT_NE(
        std::string::npos,
        playlist.find("#EXTINF:5.000,\r\ncam1.m3u8/segcam12.ts\r\n#EXTINF:5.000,\r\n"
                      "cam1.m3u8/segcam13.ts\r\n#EXTINF:5.000,\r\ncam1.m3u8/segcam14.ts\r\n"));
    EXPECT_EQ(5u * 188, Segment("cam1.m3u8/segcam14.ts").size());
    // The key frame that closes a segment opens the next one.
    EXPECT_EQ(static_cast<char>(21000 & 0xff), Segment("cam1.m3u8/segcam14.ts")[0]);
}

TEST_F(HlsSegmenter, ASegmentLeftOutOfThePlaylistIsServedForThePlaylistsDurationAfter)
{
    // One chunk a second at the pace of the clock, a key frame every 5 s from 1 s on.
    const auto feed = [&](uint32_t from, uint32_t to) {
        for (uint32_t second = from; second <= to; ++second) {
            m_nowMs = second * 1000;
            Chunk(second * 1000, second % 5 == 1);
        }
    };
    feed(1, 20);
    ASSERT_NE(std::string::npos, m_session.RenderPlaylist().find("segcam10.ts"));
    // Segment 0 leaves the list at 21 s; the longest playlist that held it lasted 15 s.
    feed(21, 40);
    EXPECT_EQ(std::string::npos, m_session.RenderPlaylist().find("segcam10.ts"));
    EXPECT_EQ(5u * 188, Segment("cam1.m3u8/segcam10.ts").size()) << "a late client's fetch";
    feed(41, 46);  // 21 + 5 + 15 s have passed: its buffer is taken back
    EXPECT_EQ("(none)", Segment("cam1.m3u8/segcam10.ts"));
    EXPECT_EQ(5u * 188, Segment("cam1.m3u8/segcam12.ts").size());
}

TEST_F(HlsSegmenter, TimeGoingBackIsADiscontinuityAndTargetCoversRoundedDurations)
{
    const HlsPublishParam param{1, 2};
    ASSERT_EQ(PEL_OK, m_session.SetParam(0, &param, sizeof param));
    Frames(10000, 12600);
    Frames(12600, 13040);
    Frames(500, 2500);  // back in time: ends the segment after its last picture (0.44 s)
    Chunk(2500, true);
    const std::string playlist = m_session.RenderPlaylist();
    EXPECT_NE(std::string::npos,
              playlist.find("#EXT-X-TARGETDURATION:3\r\n#EXTINF:2.600,\r\ncam1.m3u8/segcam10.ts\r\n"
                            "#EXTINF:0.440,\r\ncam1.m3u8/segcam11.ts\r\n"
                            "#EXT-X-DISCONTINUITY\r\n#EXTINF:2.000,\r\ncam1.m3u8/segcam12.ts\r\n"))
        << playlist;
}

// 25 s of pictures with a key picture every second, whatever their stamps say: a segment lasts as
// long as the pictures it holds, so there are as many segments as 25 s of media makes, none
// longer than the target, and the target stays.
TEST_F(HlsSegmenter, SegmentsFollowTheMediaWhateverItsStampsSay)
{
    const HlsPublishParam param{1, 2};
    ASSERT_EQ(PEL_OK, m_session.SetParam(0, &param, sizeof param));
    const struct {
        const char* name;
        uint32_t (*stamp)(uint32_t picture);
        uint32_t pictureMs;  // how far apart the pictures come
    } cases[] = {
        {"in step", [](uint32_t n) { return n * 40; }, 40},
        {"10 s ahead on every picture", [](uint32_t n) { return n * 10000; }, 40},
        {"5 s ahead and back on every picture", [](uint32_t n) { return n * 40 + n % 2 * 5000; },
         40},
        {"1000 s behind on every picture", [](uint32_t n) { return 0u - n * 1000000; }, 40},
        {"random", [](uint32_t n) { return n * 2654435761u ^ 0x5bd1e995u; }, 40},
        {"a sparse camera, 2 s a picture", [](uint32_t n) { return 7000 + n * 2000; }, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HlsSession session(TestClock());
        ASSERT_EQ(PEL_OK, Init(session));
        ASSERT_EQ(PEL_OK, session.SetParam(0, &param, sizeof param));
        const uint32_t keyEvery = std::max(1000 / c.pictureMs, 1u);
        for (uint32_t n = 0; n <= 25000 / c.pictureMs; ++n) {
            m_nowMs = n * c.pictureMs;
            Chunk(session, c.stamp(n), n % keyEvery == 0);
        }
        const std::string playlist = session.RenderPlaylist();
        std::smatch match;
        ASSERT_TRUE(std::regex_search(playlist, match, std::regex("MEDIA-SEQUENCE:([0-9]+)")));
        EXPECT_NEAR(12, std::stoi(match[1]) + LivePlaylist::kEntries, 1) << playlist;
        EXPECT_NE(std::string::npos, playlist.find("#EXT-X-TARGETDURATION:2\r\n")) << playlist;
        const std::regex extinf("#EXTINF:([0-9.]+),");
        for (auto at = std::sregex_iterator(playlist.begin(), playlist.end(), extinf);
             at != std::sregex_iterator(); ++at) {
            EXPECT_GE(std::stod((*at)[1]), 1.0) << playlist;
            EXPECT_LE(std::stod((*at)[1]), 2.0) << playlist;
        }
    }
}

// A recording with an hour's gap, or an encoder restarted after half a day: the segment ends at
// the last picture before the leap, and neither it nor the target duration holds the gap.
TEST_F(HlsSegmenter, TimeLeapingAheadIsADiscontinuityAndNoSegmentHoldsIt)
{
    const HlsPublishParam param{1, 2};
    ASSERT_EQ(PEL_OK, m_session.SetParam(0, &param, sizeof param));
    Frames(0, 2000);
    Frames(2000, 2600);
    Frames(3602600, 3604600);  // an hour later
    Chunk(3604600, true);
    const std::string playlist = m_session.RenderPlaylist();
    EXPECT_NE(std::string::npos,
              playlist.find("#EXT-X-TARGETDURATION:2\r\n#EXTINF:2.000,\r\ncam1.m3u8/segcam10.ts\r\n"
                            "#EXTINF:0.600,\r\ncam1.m3u8/segcam11.ts\r\n"
                            "#EXT-X-DISCONTINUITY\r\n#EXTINF:2.000,\r\ncam1.m3u8/segcam12.ts\r\n"))
        << playlist;
}

TEST_F(HlsSegmenter, TargetDurationHoldsAcrossReloads)
{
    const HlsPublishParam param{1, 2};
    ASSERT_EQ(PEL_OK, m_session.SetParam(0, &param, sizeof param));
    EXPECT_EQ("2", TargetDuration());
    // Key frame to key frame, as our recordings give them; the target follows the longest
    // rounded segment so far, and never falls when it slides out of the window.
    const struct {
        uint32_t durationMs;
        const char* target;
    } cases[] = {{2120, "2"}, {2000, "2"}, {2080, "2"}, {2040, "2"}, {3600, "4"},
                 {2000, "4"}, {2040, "4"}, {2120, "4"}, {2000, "4"}};
    uint32_t start = 1000;
    Chunk(start, true);
    for (const auto& c : cases) {
        Frames(start + 40, start + c.durationMs, false);
        start += c.durationMs;
        Chunk(start, true);
        EXPECT_EQ(c.target, TargetDuration()) << c.durationMs;
    }
}

TEST_F(HlsSegmenter, StopListsTheLastSegmentAndEndsThePlaylist)
{
    const HlsPublishParam param{1, 2};
    ASSERT_EQ(PEL_OK, m_session.SetParam(0, &param, sizeof param));
    ASSERT_EQ(PEL_OK, m_session.Start());
    Frames(0, 2000);
    Frames(2000, 5000);  // the segment still being filled when the stream stops
    EXPECT_EQ(std::string::npos, m_session.RenderPlaylist().find("segcam11.ts"));
    ASSERT_EQ(PEL_OK, m_session.Stop());
    std::string playlist = m_session.RenderPlaylist();
    EXPECT_NE(std::string::npos,
              playlist.find("#EXT-X-TARGETDURATION:3\r\n#EXTINF:2.000,\r\ncam1.m3u8/segcam10.ts\r\n"
                            "#EXTINF:3.000,\r\ncam1.m3u8/segcam11.ts\r\n#EXT-X-ENDLIST\r\n"))
        << playlist;
    EXPECT_EQ(75u * 188, Segment("cam1.m3u8/segcam11.ts").size());
    EXPECT_EQ(PEL_ERR_SYSTEM, m_session.Stop());  // the transform has stopped already

    // Started again the stream is live once more; the segments already listed stay readable.
    ASSERT_EQ(PEL_OK, m_session.Start());
    Frames(9000, 11000);
    Chunk(11000, true);
    Chunk(11040, false);
    playlist = m_session.RenderPlaylist();
    EXPECT_EQ(std::string::npos, playlist.find("ENDLIST")) << playlist;
    EXPECT_NE(std::string::npos, playlist.find("segcam11.ts\r\n#EXT-X-DISCONTINUITY\r\n"
                                               "#EXTINF:2.000,\r\ncam1.m3u8/segcam12.ts"))
        << playlist;
    EXPECT_EQ(75u * 188, Segment("cam1.m3u8/segcam11.ts").size());
    EXPECT_EQ(50u * 188, Segment("cam1.m3u8/segcam10.ts").size());
}

TEST_F(HlsSegmenter, ASegmentStopsGrowingAtItsCap)
{
    const std::size_t chunk = 1024 * 1024;
    Chunk(0, true, chunk);
    for (std::size_t i = 0; i * chunk < HlsSession::kMaxSegmentBytes + 4 * chunk; ++i)
        Chunk(static_cast<uint32_t>(i), false, chunk);
    Chunk(5000, true);
    EXPECT_LE(Segment("cam1.m3u8/segcam10.ts").size(), HlsSession::kMaxSegmentBytes);
    EXPECT_GE(Segment("cam1.m3u8/segcam10.ts").size(), HlsSession::kMaxSegmentBytes - chunk);
}

TEST_F(HlsSegmenter, ParametersAndSlotsAsTheHostSeesThem)
{
    const HlsPublishParam keep{1, 11};
    EXPECT_EQ(PEL_OK, m_session.SetParam(0, &keep, sizeof keep));
    EXPECT_EQ(4, m_session.SegmentSeconds());
    EXPECT_EQ(PEL_ERR_BAD_ARGUMENT, m_session.SetParam(2, &keep, sizeof keep));
    EXPECT_EQ(PEL_ERR_UNSUPPORTED, m_session.SetMsgCallBack(nullptr, nullptr));
    const char* name = nullptr;
    EXPECT_EQ(10, m_session.GetName(&name));
    EXPECT_STREQ("cam1.m3u8", name);
    HlsSession empty;
    EXPECT_EQ(PEL_ERR_WRONG_STATE, empty.Start());
    EXPECT_EQ(PEL_ERR_WRONG_STATE, empty.InputData(0, nullptr, 0));
}

}  // namespace
}  // namespace pelliton
