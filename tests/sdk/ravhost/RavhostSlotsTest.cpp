// RTSP and HLS through the server's C interface: the publisher's two RTSP paths and the HLS
// playlist of one stream pulled at the same time by ffmpeg.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "LoopbackClient.h"
#include "RavhostServerFixture.h"
#include "TestEnv.h"
#include "api/RavhostServer.h"

namespace ravhosttest {
namespace {

class RavhostSlots : public RavhostServerTest {
protected:
    RVH_PUBLISH Publish(int32_t type, const TestStream& stream, const std::string& name)
    {
        const RvhPublishInfo info = PublishInfo(type, stream, name);
        RVH_PUBLISH publish = RVH_CreatePublish(&info);
        EXPECT_NE(nullptr, publish);
        RvhPublishParam param{};
        param.type = type;
        if (type == RVH_PUBLISH_HLS) {
            param.body.hls = HlsPublishParam{1, 2};
        } else {
            RtspMediaDesc& desc = param.body.rtsp;
            desc.videoCodec = stream.header.videoCodec;
            desc.videoPayloadType = 96;
            desc.sps = stream.sps.data();
            desc.spsLength = static_cast<int32_t>(stream.sps.size());
            desc.pps = stream.pps.data();
            desc.ppsLength = static_cast<int32_t>(stream.pps.size());
            desc.audioCodec = stream.header.audioCodec;
            desc.audioPayloadType = 8;
        }
        EXPECT_EQ(RVH_OK, RVH_SetPublishParam(publish, &param));
        EXPECT_EQ(RVH_OK, RVH_StartPublish(publish));
        return publish;
    }

    std::string Describe(const std::string& path) const
    {
        testnet::LoopbackClient client(m_config.rtspPort);
        client.Send("DESCRIBE " + RtspUrl(path) + " RTSP/1.0\r\nCSeq: 2\r\n\r\n");
        return client.ReceiveReply(30000);
    }
};

}  // namespace

TEST_F(RavhostSlots, RtspAndHlsOfOneStreamArePulledAtOnce)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    RVH_PUBLISH rtsp = Publish(RVH_PUBLISH_RTSP, stream, "cam");
    RVH_PUBLISH hls = Publish(RVH_PUBLISH_HLS, stream, "cam.m3u8");

    // Both forms of the publisher's RTSP URL describe the same stream; the bare name does not.
    for (const char* path : {"vod/cam", "live/cam"}) {
        const std::string reply = Describe(path);
        EXPECT_EQ(0u, reply.find("RTSP/1.0 200")) << reply;
        EXPECT_NE(std::string::npos, reply.find("H264/90000")) << reply;
        EXPECT_NE(std::string::npos, reply.find("PCMA/8000")) << reply;
    }
    EXPECT_EQ(0u, Describe("cam").find("RTSP/1.0 404")) << Describe("cam");

    auto rtspPlayer = std::async(std::launch::async, [&] {
        return FfmpegDecode(RtspUrl("live/cam"), "-rtsp_transport tcp");
    });
    ASSERT_TRUE(
        WaitFor([] { return ravhost::RavhostServer::Instance().RtspPlayRequests("cam") >= 1; }));
    auto pushRtsp = std::async(std::launch::async, [&] { return Push(rtsp, stream, 2.0); });
    EXPECT_TRUE(Push(hls, stream, 2.0));
    EXPECT_TRUE(pushRtsp.get());
    EXPECT_EQ(RVH_OK, RVH_StopPublish(hls));
    // HLS: the ended playlist decodes while the RTSP player still reads.
    const Decoded fromHls = FfmpegDecode(HlsUrl("cam"));
    EXPECT_GT(fromHls.video, 25);
    EXPECT_EQ(RVH_OK, RVH_StopPublish(rtsp));
    // The end of the server ends the RTSP player's stream.
    EXPECT_EQ(RVH_OK, RVH_Stop());
    const Decoded fromRtsp = rtspPlayer.get();
    // The player starts at a key frame that reaches it after its PLAY reply; the stream has one
    // a second.
    EXPECT_GE(fromRtsp.video, stream.videoFrames - 2 * 25);
    EXPECT_GT(fromRtsp.audio, 0);
}

}  // namespace ravhosttest
