// The publishers against the real server and transform: the header made from a pulled stream's
// session description, the checks of stream names, and a stop while another thread feeds.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

#include "EngineTestKit.h"
#include "TestEnv.h"
#include "engine/CHtrlPublisher.h"
#include "engine/CRtmpPulisher.h"
#include "engine/CRtspPulisher.h"
#include "media/MediaHeader.h"
#include "probe/PublishCapability.h"

using namespace enginetest;

namespace {

// Drives the publishers through their public calls, with session descriptions, made-up packets and
// a recording as input. The header tests hand a description to PrepareHeader, read the 40-byte
// media header it gives back, then send a packet to see that the check result is remembered. The
// other tests call SetTaskParam first and, where they feed, InputData with the header before any
// media. The application and ports are set up once and shared by the tests, while each test makes
// its own publishers.
class PublisherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        UseFreePorts();
    }
};

// Payload type 96 has no fixed meaning in RTP, so the rtpmap line is what ties the video to H264;
// 8 is the fixed number of PCMA, the A-law sound expected below.
constexpr char kH264Alaw[] =
    "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=cam\r\nt=0 0\r\n"
    "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
    "m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n";
// With no m=video line the header is expected to carry 0 as both video codec and system format,
// while the sound is still recognised.
constexpr char kAudioOnly[] =
    "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=mic\r\nt=0 0\r\nm=audio 0 RTP/AVP 0\r\na=rtpmap:0 "
    "PCMU/8000\r\n";

TEST_F(PublisherTest, SessionDescriptionBecomesACheckedHeader)
{
    struct Case {
        const char* sdp;
        int publishType;
        uint16_t system;
        uint16_t video;
        uint16_t audio;
        int check;
    };
    // The first two rows share one description and differ only in the publish type, so the change
    // from 0 to 1 comes from the type alone.
    const Case cases[] = {
        {kH264Alaw, mediaprobe::RVH_PUBLISH_RTSP, SYSTEM_RTP, VIDEO_H264, AUDIO_G711_ALAW, 0},
        {kH264Alaw, mediaprobe::RVH_PUBLISH_HLS, SYSTEM_RTP, VIDEO_H264, AUDIO_G711_ALAW, 1},
        // No video: no row of the table, whose system formats include the unknown one.
        {kAudioOnly, mediaprobe::RVH_PUBLISH_RTSP, 0, 0, AUDIO_G711_ULAW,
         mediaprobe::PUBLISH_CHECK_NO_ROW},
    };
    for (const Case& c : cases) {
        // A new publisher for each row keeps a remembered check result from reaching the next one.
        CRtspPulisher publisher;
        PublishInput out;
        bool headerMade = false;
        const int check =
            publisher.PrepareHeader({kInputData, static_cast<int>(std::strlen(c.sdp)), c.sdp},
                                    c.publishType, &out, &headerMade);
        EXPECT_EQ(check, c.check) << c.sdp;
        // These stop the test before the copy below reads from data that was not made or has
        // another length.
        ASSERT_TRUE(headerMade);
        ASSERT_EQ(out.dataType, kInputHeader);
        ASSERT_EQ(out.length, 40);
        MediaHeader header;
        std::memcpy(&header, out.data, sizeof header);
        EXPECT_EQ(header.magic, MAGIC_MEDIA_HEADER);
        EXPECT_EQ(header.version, MEDIA_HEADER_VERSION);
        EXPECT_EQ(header.systemFormat, c.system);
        EXPECT_EQ(header.videoCodec, c.video);
        EXPECT_EQ(header.audioCodec, c.audio);

        // Later media pass through with the same check result.
        const uint8_t packet[4] = {0x80, 0x60, 0, 1};
        PublishInput through;
        // headerMade is still true from the description, so finding it false afterwards proves
        // that the call writes it for media too.
        EXPECT_EQ(publisher.PrepareHeader({1, 4, packet}, c.publishType, &through, &headerMade),
                  check);
        EXPECT_FALSE(headerMade);
        // Comparing pointers, not bytes: the media is handed on in the caller's own buffer, which
        // must therefore outlive the use of the result.
        EXPECT_EQ(through.data, packet);
    }
}

// A source that describes itself again: the new description is converted and checked again, and
// the media after it pass with its result.
TEST_F(PublisherTest, SecondDescriptionIsCheckedAgain)
{
    CRtspPulisher publisher;
    PublishInput out;
    bool headerMade = false;
    const uint8_t packet[4] = {0x80, 0x60, 0, 1};
    struct Step {
        const char* sdp;
        int check;
        uint16_t video;
    };
    // One publisher takes all three steps, so the last shows that a refused description does not
    // stick: the result goes 0, no row, and back to 0.
    for (const Step& step :
         {Step{kH264Alaw, 0, VIDEO_H264}, Step{kAudioOnly, mediaprobe::PUBLISH_CHECK_NO_ROW, 0},
          Step{kH264Alaw, 0, VIDEO_H264}}) {
        EXPECT_EQ(
            publisher.PrepareHeader({kInputData, static_cast<int>(std::strlen(step.sdp)), step.sdp},
                                    mediaprobe::RVH_PUBLISH_RTSP, &out, &headerMade),
            step.check);
        ASSERT_TRUE(headerMade);
        MediaHeader header;
        std::memcpy(&header, out.data, sizeof header);
        EXPECT_EQ(header.videoCodec, step.video);
        EXPECT_EQ(publisher.PrepareHeader({1, 4, packet}, mediaprobe::RVH_PUBLISH_RTSP, &out,
                                          &headerMade),
                  step.check);
    }
}

TEST_F(PublisherTest, StreamNamesAreKeptWithinTheirLimits)
{
    struct Case {
        int publishType;
        int nameBytes;
        bool accepted;
    };
    // The HLS limit leaves room for the five characters of ".m3u8": 122 + 5 = 127 is accepted and
    // 123 + 5 = 128 is not, the same total at which RTMP, with no suffix counted, turns from
    // accepted to refused. The RTSP rows only show a short name accepted and one of 127 refused,
    // not where the limit lies.
    const Case cases[] = {
        {mediaprobe::RVH_PUBLISH_HLS, 122, true},  {mediaprobe::RVH_PUBLISH_HLS, 123, false},
        {mediaprobe::RVH_PUBLISH_RTMP, 127, true}, {mediaprobe::RVH_PUBLISH_RTMP, 128, false},
        {mediaprobe::RVH_PUBLISH_RTSP, 5, true},   {mediaprobe::RVH_PUBLISH_RTSP, 127, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CPublisher> publisher;
        if (c.publishType == mediaprobe::RVH_PUBLISH_HLS)
            publisher = std::make_unique<CHtrlPublisher>();
        else if (c.publishType == mediaprobe::RVH_PUBLISH_RTMP)
            publisher = std::make_unique<CRtmpPulisher>();
        else
            publisher = std::make_unique<CRtspPulisher>();
        TaskParam param;
        param.urlName = QString(c.nameBytes, 'a');
        EXPECT_EQ(publisher->SetTaskParam(param), c.accepted)
            << c.publishType << " " << c.nameBytes;
        // For the accepted 122-byte name the length is 127, and what follows the first 122
        // characters must be exactly the suffix.
        if (c.accepted && c.publishType == mediaprobe::RVH_PUBLISH_HLS) {
            EXPECT_EQ(publisher->PublishInfo().nameLength, c.nameBytes + 5);
            EXPECT_EQ(std::string(publisher->PublishInfo().name)
                          .substr(static_cast<std::size_t>(c.nameBytes)),
                      ".m3u8");
        }
    }
}

TEST_F(PublisherTest, ShortHeaderDisablesThePublisher)
{
    CHtrlPublisher publisher;
    TaskParam param;
    param.urlName = "short";
    ASSERT_TRUE(publisher.SetTaskParam(param));
    const uint8_t header[20] = {};
    EXPECT_EQ(publisher.InputData({kInputHeader, 20, header}, 0), kPublishNoHeader);
    EXPECT_FALSE(publisher.IsEnabled());
    const uint8_t data[16] = {};
    // The refusal lasts: later data gets the disabled result, not the missing-header one again.
    EXPECT_EQ(publisher.InputData({kInputData, 16, data}, 0), kPublishDisabled);
}

// A stop on one thread while another feeds a recording: the stop waits for the input in progress,
// and input after it is refused or dropped, never sent into a released session.
TEST_F(PublisherTest, StopWhileAnotherThreadFeeds)
{
    std::ifstream in(testenv::Fixture("publish_h264.rec"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A recording that cannot be opened reads as empty and ends the test here. The size also
    // leaves at least seven chunks of 16384 bytes after the header, so media remains when the stop
    // comes after three.
    ASSERT_GT(bytes.size(), 100000U);

    CRtspPulisher publisher;
    TaskParam param;
    param.urlName = "stopped";
    ASSERT_TRUE(publisher.SetTaskParam(param));
    ASSERT_TRUE(IsAccepted(publisher.InputData({kInputHeader, 40, bytes.data()}, 0)));
    std::atomic<int> chunks{0};
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        // Starts at 40 because the recording's first 40 bytes were already given as the header.
        for (std::size_t at = 40; at < bytes.size() && !done; at += 16384) {
            const int length = static_cast<int>(std::min<std::size_t>(16384, bytes.size() - at));
            const int result = publisher.InputData({kInputData, length, bytes.data() + at}, 0);
            // Both results are right here, since the stop may fall before, during or after this
            // call.
            EXPECT_TRUE(IsAccepted(result) || result == kPublishDisabled) << std::hex << result;
            ++chunks;
        }
    });
    // The count rises after InputData returns, so the stop comes only once three chunks have gone
    // through.
    ASSERT_TRUE(WaitUntil([&] { return chunks >= 3; }));
    EXPECT_TRUE(publisher.StopPublish());
    // Set after the stop, not before, so that the feeder can go on calling InputData while the
    // publisher stops and afterwards.
    done = true;
    feeder.join();
    // Stopping a publisher that has already stopped succeeds as well.
    EXPECT_TRUE(publisher.StopPublish());
}

}  // namespace
