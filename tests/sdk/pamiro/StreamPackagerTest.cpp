// The header block that opens every live stream, built from the session description: our program
// stream with the codecs the device offers, when the layer can carry them.
#include <gtest/gtest.h>

#include <string>

#include "media/sdp/SdpInfo.h"
#include "stream/StreamPackager.h"

namespace {

struct HeaderCase {
    const char* name;
    const char* sdp;
    uint16_t video;
    uint16_t audio;
    uint8_t channels;
    uint8_t bits;
    uint32_t rate;
    uint32_t bitRate;
};

const HeaderCase kHeaderCases[] = {
    {"H264AndPcma",
     "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
     "m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n",
     VIDEO_H264, AUDIO_G711_ALAW, 1, 16, 8000, 64000},
    {"H265Alone", "v=0\r\nm=video 0 RTP/AVP 97\r\na=rtpmap:97 H265/90000\r\n", VIDEO_H265,
     AUDIO_NONE, 0, 0, 0, 0},
    {"AacBeforeVideo",
     "v=0\r\nm=audio 0 RTP/AVP 97\r\na=rtpmap:97 mpeg4-generic/16000/2\r\n"
     "a=fmtp:97 streamtype=5;mode=AAC-hbr;config=1410;sizelength=13;indexlength=3;"
     "indexdeltalength=3\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n",
     VIDEO_H264, AUDIO_AAC, 2, 16, 16000, 0},
    {"UnknownVideoWithPcmu",
     "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 VP8/90000\r\n"
     "m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n",
     VIDEO_NONE, AUDIO_G711_ULAW, 1, 16, 8000, 64000},
};

class StreamPackagerHeader : public ::testing::TestWithParam<HeaderCase> {};

}  // namespace

TEST_P(StreamPackagerHeader, NamesWhatTheDescriptionOffers)
{
    const HeaderCase& c = GetParam();
    media::SdpInfo info{};
    media::ParseSdp(c.sdp, std::string(c.sdp).size(), &info);
    const pamiro::StreamPackager packager(info);
    const MediaHeader& h = packager.Header();
    EXPECT_TRUE(packager.HasStreams());
    EXPECT_EQ(h.magic, MAGIC_MEDIA_HEADER);
    EXPECT_EQ(h.version, MEDIA_HEADER_VERSION);
    EXPECT_EQ(h.systemFormat, SYSTEM_MPEG2_PS);
    EXPECT_EQ(h.videoCodec, c.video);
    EXPECT_EQ(h.audioCodec, c.audio);
    EXPECT_EQ(h.audioChannels, c.channels);
    EXPECT_EQ(h.audioBitsPerSample, c.bits);
    EXPECT_EQ(h.audioSampleRate, c.rate);
    EXPECT_EQ(h.audioBitRate, c.bitRate);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, StreamPackagerHeader, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StreamPackager, NothingToCarry)
{
    const char* sdp = "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 VP8/90000\r\n";
    media::SdpInfo info{};
    media::ParseSdp(sdp, std::string(sdp).size(), &info);
    const pamiro::StreamPackager packager(info);
    EXPECT_FALSE(packager.HasStreams());
    EXPECT_FALSE(packager.Carries(0));
    std::vector<uint8_t> out;
    const uint8_t packet[16] = {0x80, 96};
    pamiro::StreamPackager(info).Feed(0, packet, sizeof(packet), 0, out);
    EXPECT_TRUE(out.empty());
}
