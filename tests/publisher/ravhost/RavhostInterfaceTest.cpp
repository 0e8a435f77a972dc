// The C interface's states and refusals: calls out of order, bad records, names that a URL cannot
// carry, handles after their publish is gone, and a stop and destroy that are harmless twice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FreePort.h"
#include "RavhostTestKit.h"
#include "net/BoundSocket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace ravhosttest {
namespace {

// Drives the C interface through create, start, stop and destroy, and checks the code or null
// handle that each call answers with. Small helpers build a configuration with unused ports, a
// media header and a publish record. The server calls take no server handle, so the state belongs
// to the whole process and a test has to leave it destroyed for the next one. Tests that need a
// running server get it from a fixture, the others make their own or do without.
RvhServerConfig FreePorts()
{
    RvhServerConfig config{};
    config.httpPort = testenv::FreeTcpPort();
    config.rtspPort = testenv::FreeTcpPort();
    config.rtmpPort = testenv::FreeTcpPort();
    return config;
}

MediaHeader RtpHeader(uint16_t video, uint16_t audio)
{
    return MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_RTP, video, audio, 1, 16,
                       8000, 0);
}

// The record is a local that points at the caller's header and name, so these pointers are good
// only while RVH_CreatePublish runs. The defaults, length 40 and format type 0, are the accepted
// values; a test overrides one to provoke a refusal, which shows as a null handle without a code.
RVH_PUBLISH Create(int32_t type, const MediaHeader& header, const std::string& name,
                   int32_t headerLength = 40, int32_t formatType = 0)
{
    const RvhPublishInfo info{
        type, formatType, headerLength, &header, static_cast<int32_t>(name.size()), name.c_str()};
    return RVH_CreatePublish(&info);
}

}  // namespace

TEST(RavhostInterface, NothingWorksBeforeCreate)
{
    const MediaHeader header = RtpHeader(VIDEO_H264, 0);
    EXPECT_EQ(RVH_E_STATE, RVH_Start(500));
    EXPECT_EQ(RVH_E_STATE, RVH_Stop());
    EXPECT_EQ(RVH_E_STATE, RVH_Destroy());
    EXPECT_EQ(nullptr, Create(RVH_PUBLISH_RTMP, header, "cam"));
    const uint8_t packet[12] = {0x80, 96};
    // A made-up handle that is not null: it has to be answered with the handle error, so it cannot
    // simply be dereferenced.
    EXPECT_EQ(RVH_E_HANDLE, RVH_InputData(reinterpret_cast<RVH_PUBLISH>(1), 0, packet, 12));
    EXPECT_EQ(RVH_E_HANDLE, RVH_StopPublish(nullptr));
}

TEST(RavhostInterface, CreateChecksTypesAndPorts)
{
    RvhServerConfig config = FreePorts();
    RvhServerConfig zeroPort = config;
    zeroPort.rtmpPort = 0;
    // Two types on one port are a parameter error, found without the port being in use by anyone.
    RvhServerConfig samePorts = config;
    samePorts.rtspPort = samePorts.httpPort;
    const struct {
        const char* name;
        int32_t mask;
        RvhServerConfig config;
        int32_t expected;
    } cases[] = {
        {"no type", 0, config, RVH_E_PARAM},
        {"unknown type bit", 4, config, RVH_E_PARAM},
        {"missing port", 11, zeroPort, RVH_E_PARAM},
        {"one port twice", 11, samePorts, RVH_E_PARAM},
    };
    // A refused create must leave no server behind, or the next row would get RVH_E_STATE instead
    // of its own code.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, RVH_Create(c.mask, c.config)) << c.name;

    // A port another program listens on.
    const int taken = ravhost::BindTcpSocket("127.0.0.1", config.rtmpPort);
    ASSERT_GE(taken, 0);
    // Listening makes the port truly occupied; the configuration itself is valid, so the answer
    // changes from RVH_E_PARAM to RVH_E_PORT.
    ASSERT_EQ(0, listen(taken, 1));
    EXPECT_EQ(RVH_E_PORT, RVH_Create(11, config));
    close(taken);

    // Without the RTMP bit its port is not looked at.
    RvhServerConfig twoTypes = config;
    twoTypes.rtmpPort = 0;
    // The HLS and RTSP ports are the ones from the failed attempt above, so that attempt must not
    // have kept them bound.
    ASSERT_EQ(RVH_OK, RVH_Create(RVH_PUBLISH_HLS | RVH_PUBLISH_RTSP, twoTypes));
    EXPECT_EQ(RVH_E_STATE, RVH_Create(11, config));
    EXPECT_EQ(nullptr, Create(RVH_PUBLISH_RTMP, RtpHeader(VIDEO_H264, 0), "cam"));
    EXPECT_EQ(RVH_OK, RVH_Start(500));
    EXPECT_EQ(RVH_E_STATE, RVH_Start(500));
    EXPECT_EQ(RVH_OK, RVH_Stop());
    EXPECT_EQ(RVH_OK, RVH_Destroy());
}

// Runs a started server with all three publish types for each test; mask 11 is 1 + 2 + 8, which
// leaves out the unknown bit 4.
class RavhostPublishes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RVH_OK, RVH_Create(11, FreePorts()));
        ASSERT_EQ(RVH_OK, RVH_Start(500));
    }
    void TearDown() override
    {
        // Results are ignored because a test may already have stopped the server. The destroy
        // matters: with a server left over, the next SetUp would get RVH_E_STATE from RVH_Create.
        RVH_Stop();
        RVH_Destroy();
    }
};

TEST_F(RavhostPublishes, BadRecordsAndNamesAreRefused)
{
    const MediaHeader h264 = RtpHeader(VIDEO_H264, AUDIO_G711_ALAW);
    MediaHeader noMagic = h264;
    noMagic.magic = 0;
    // Each row breaks one rule and keeps the others, so an unexpected handle points at the rule
    // named in the row. For example, 39 is one byte short of the accepted header length.
    const struct {
        const char* name;
        int32_t type;
        const MediaHeader* header;
        std::string publishName;
        int32_t headerLength;
        int32_t formatType;
    } cases[] = {
        {"unknown type", 4, &h264, "cam", 40, 0},
        {"short header", RVH_PUBLISH_RTSP, &h264, "cam", 39, 0},
        {"other format type", RVH_PUBLISH_RTSP, &h264, "cam", 40, 1},
        {"not a media header", RVH_PUBLISH_RTSP, &noMagic, "cam", 40, 0},
        {"empty name", RVH_PUBLISH_RTMP, &h264, "", 40, 0},
        {"slash", RVH_PUBLISH_RTSP, &h264, "a/b", 40, 0},
        {"query", RVH_PUBLISH_RTMP, &h264, "a?b", 40, 0},
        {"blank", RVH_PUBLISH_RTMP, &h264, "a b", 40, 0},
        {"escape", RVH_PUBLISH_RTSP, &h264, "%2e", 40, 0},
        {"128 bytes", RVH_PUBLISH_RTMP, &h264, std::string(128, 'a'), 40, 0},
        {"playlist without suffix", RVH_PUBLISH_HLS, &h264, "cam", 40, 0},
        {"playlist with two dots", RVH_PUBLISH_HLS, &h264, "a.b.m3u8", 40, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nullptr, Create(c.type, *c.header, c.publishName, c.headerLength, c.formatType))
            << c.name;
    // RTMP carries only what FLV can.
    EXPECT_EQ(nullptr, Create(RVH_PUBLISH_RTMP, RtpHeader(VIDEO_H265, 0), "hevc"));
    // The same H.265 header passes for RTSP, so the refusal above comes from the protocol and not
    // from the header.
    EXPECT_NE(nullptr, Create(RVH_PUBLISH_RTSP, RtpHeader(VIDEO_H265, 0), "hevc"));
    // The longest name allowed, one byte below the refused 128.
    EXPECT_NE(nullptr, Create(RVH_PUBLISH_RTMP, h264, std::string(127, 'a')));
}

TEST_F(RavhostPublishes, NamesAreUniquePerProtocol)
{
    // The key is type and name together: "cam" can exist once for RTMP and once for RTSP.
    const MediaHeader header = RtpHeader(VIDEO_H264, 0);
    EXPECT_NE(nullptr, Create(RVH_PUBLISH_RTMP, header, "cam"));
    EXPECT_EQ(nullptr, Create(RVH_PUBLISH_RTMP, header, "cam"));
    EXPECT_NE(nullptr, Create(RVH_PUBLISH_RTSP, header, "cam"));
    EXPECT_EQ(nullptr, Create(RVH_PUBLISH_RTSP, header, "cam"));
    EXPECT_NE(nullptr, Create(RVH_PUBLISH_HLS, header, "cam.m3u8"));
    EXPECT_EQ(nullptr, Create(RVH_PUBLISH_HLS, header, "cam.m3u8"));
    // Names differ by case.
    EXPECT_NE(nullptr, Create(RVH_PUBLISH_RTMP, header, "Cam"));
}

TEST_F(RavhostPublishes, HandlesFollowTheirPublish)
{
    const MediaHeader header = RtpHeader(VIDEO_H264, 0);
    // A 12-byte RTP header and four bytes of payload; the last two are not listed and are
    // therefore zero.
    const uint8_t packet[16] = {0x80, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x09, 0x10};
    for (int32_t type : {RVH_PUBLISH_RTSP, RVH_PUBLISH_RTMP}) {
        RVH_PUBLISH publish = Create(type, header, "cam");
        ASSERT_NE(nullptr, publish) << type;
        RvhPublishParam wrongType{};
        // HLS matches neither type of the loop, so the parameter record disagrees with its publish
        // in both rounds.
        wrongType.type = RVH_PUBLISH_HLS;
        EXPECT_EQ(RVH_E_PARAM, RVH_SetPublishParam(publish, &wrongType)) << type;
        EXPECT_EQ(RVH_E_PARAM, RVH_SetPublishParam(publish, nullptr)) << type;
        // Data before the start is refused, and a data type other than 0 always.
        EXPECT_NE(RVH_OK, RVH_InputData(publish, 0, packet, sizeof packet)) << type;
        EXPECT_EQ(RVH_OK, RVH_StartPublish(publish)) << type;
        EXPECT_EQ(RVH_E_PARAM, RVH_InputData(publish, 1, packet, sizeof packet)) << type;
        EXPECT_EQ(RVH_E_PARAM, RVH_InputData(publish, 0, nullptr, 16)) << type;
        EXPECT_EQ(RVH_OK, RVH_InputData(publish, 0, packet, sizeof packet)) << type;
        EXPECT_EQ(RVH_OK, RVH_StopPublish(publish)) << type;
        EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish)) << type;
        // The old handle value is used on purpose after the destroy: it must be recognised as gone
        // and answered with an error.
        EXPECT_EQ(RVH_E_HANDLE, RVH_DestroyPublish(publish)) << type;
        EXPECT_EQ(RVH_E_HANDLE, RVH_StartPublish(publish)) << type;
        EXPECT_EQ(RVH_E_HANDLE, RVH_InputData(publish, 0, packet, sizeof packet)) << type;
        // The name is free again.
        RVH_PUBLISH again = Create(type, header, "cam");
        EXPECT_NE(nullptr, again) << type;
        // A new handle must differ from the one just destroyed, or a caller still holding the old
        // value would reach the new publish. This second publish stays until TearDown; the next
        // round can still use "cam" because its type differs.
        EXPECT_NE(publish, again) << type;
    }
}

TEST_F(RavhostPublishes, AStoppedServerStartsAgainWithItsPublishes)
{
    RVH_PUBLISH publish = Create(RVH_PUBLISH_RTMP, RtpHeader(VIDEO_H264, 0), "cam");
    ASSERT_NE(nullptr, publish);
    EXPECT_EQ(RVH_OK, RVH_StartPublish(publish));
    // Stopping the server keeps the publish and its handle, unlike RVH_Destroy, but the publish
    // loses its started state.
    EXPECT_EQ(RVH_OK, RVH_Stop());
    EXPECT_EQ(RVH_OK, RVH_Start(500));
    const uint8_t packet[16] = {0x80, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x09, 0x10};
    // The publish stopped with the server: data waits for its own start.
    EXPECT_NE(RVH_OK, RVH_InputData(publish, 0, packet, sizeof packet));
    EXPECT_EQ(RVH_OK, RVH_StartPublish(publish));
    EXPECT_EQ(RVH_OK, RVH_InputData(publish, 0, packet, sizeof packet));
}

TEST_F(RavhostPublishes, StopAndDestroyAreHarmlessTwice)
{
    RVH_PUBLISH publish = Create(RVH_PUBLISH_RTMP, RtpHeader(VIDEO_H264, 0), "cam");
    ASSERT_NE(nullptr, publish);
    EXPECT_EQ(RVH_OK, RVH_Stop());
    // A second stop succeeds because the server still exists; once it is destroyed, stop and
    // destroy both answer RVH_E_STATE.
    EXPECT_EQ(RVH_OK, RVH_Stop());
    EXPECT_EQ(RVH_OK, RVH_Destroy());
    EXPECT_EQ(RVH_E_STATE, RVH_Destroy());
    EXPECT_EQ(RVH_E_STATE, RVH_Stop());
    // The server took its publishes with it.
    EXPECT_EQ(RVH_E_HANDLE, RVH_StopPublish(publish));
    // And can be made again.
    ASSERT_EQ(RVH_OK, RVH_Create(11, FreePorts()));
    // A start value of 0 is accepted too. The server is left running for TearDown to stop and
    // destroy.
    EXPECT_EQ(RVH_OK, RVH_Start(0));
}

}  // namespace ravhosttest
