// The stream packaging: the header block that opens every live stream, built from the session
// description (our program stream with the codecs the device offers, when the layer can carry
// them), and the program stream made from RTP packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "media/rtp/RtpPacket.h"
#include "media/sdp/SdpInfo.h"
#include "sdp/SpsWriter.h"
#include "stream/StreamPackager.h"
#include "testkit/FfmpegMedia.h"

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

namespace {

constexpr uint8_t kPps[] = {0x68, 0xCE, 0x3C, 0x80};
constexpr uint8_t kIdr[] = {0x65, 0x88, 0x84, 0x00, 0x21, 0xFF, 0x3C, 0x11};
constexpr uint8_t kSlice[] = {0x41, 0x9A, 0x02, 0x11, 0x20};

std::vector<uint8_t> RtpPacket(uint16_t sequence, uint32_t timestamp, bool marker,
                               const std::vector<uint8_t>& nal)
{
    std::vector<uint8_t> p;
    media::AppendRtpHeader(p, 96, marker, sequence, timestamp, 0x12345678);
    p.insert(p.end(), nal.begin(), nal.end());
    return p;
}

std::vector<uint8_t> AnnexB(std::initializer_list<std::vector<uint8_t>> nals)
{
    std::vector<uint8_t> out;
    for (const auto& nal : nals) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), nal.begin(), nal.end());
    }
    return out;
}

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

}  // namespace

// A camera that sends its parameter sets only in the description: the output starts at the first
// key frame, which gets them in front; parameter sets in the stream replace them and the size.
TEST(StreamPackager, ParameterSetsOfTheDescriptionBeforeKeyFrames)
{
    const std::vector<uint8_t> sps = sdptest::WriteSps({});  // 320 x 240
    const std::vector<uint8_t> pps(std::begin(kPps), std::end(kPps));
    const std::string sdp =
        "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
        "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=" +
        sdptest::Base64(sps) + "," + sdptest::Base64(pps) + "\r\n";
    media::SdpInfo info{};
    media::ParseSdp(sdp.data(), sdp.size(), &info);
    pamiro::StreamPackager packager(info);
    EXPECT_EQ(packager.Width(), 320u);
    EXPECT_EQ(packager.Height(), 240u);
    const std::vector<uint8_t> idr(std::begin(kIdr), std::end(kIdr));
    const std::vector<uint8_t> slice(std::begin(kSlice), std::end(kSlice));

    std::vector<uint8_t> out;
    const auto slicePacket = RtpPacket(1, 0, true, slice);
    packager.Feed(0, slicePacket.data(), slicePacket.size(), 0, out);
    EXPECT_TRUE(out.empty()) << "nothing before the first key frame";

    const auto idrPacket = RtpPacket(2, 3600, true, idr);
    packager.Feed(0, idrPacket.data(), idrPacket.size(), 40000, out);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4),
              (std::vector<uint8_t>{0, 0, 1, 0xBA}));
    EXPECT_TRUE(Contains(pstest::PesPayloads(out, 0xE0), AnnexB({sps, pps, idr})));

    // The stream's own parameter sets (640 x 480) go out as they come, nothing added.
    sdptest::SpsFields vga;
    vga.widthInMbs = 40;
    vga.heightInMapUnits = 30;
    const std::vector<uint8_t> vgaSps = sdptest::WriteSps(vga);
    std::vector<uint8_t> later;
    uint16_t sequence = 3;
    for (const auto& nal : {vgaSps, pps, idr}) {
        const auto packet = RtpPacket(sequence, 7200, nal == idr, nal);
        packager.Feed(0, packet.data(), packet.size(), 80000, later);
        ++sequence;
    }
    const std::vector<uint8_t> video = pstest::PesPayloads(later, 0xE0);
    EXPECT_TRUE(Contains(video, AnnexB({vgaSps, pps, idr})));
    EXPECT_FALSE(Contains(video, sps));
    EXPECT_EQ(packager.Width(), 640u);
    EXPECT_EQ(packager.Height(), 480u);
}

namespace {

// A camera whose sound of a moment reaches us 50 ms after its picture of the same moment. Its
// sender reports state the truth: RTP time 0 of both media is the same instant of its wall clock.
constexpr uint8_t kPcmaType = 8;
constexpr int64_t kSoundLateUs = 50000;
constexpr uint32_t kSamplesPerPacket = 160;  // 20 ms at 8 kHz
constexpr int64_t kTicks90kPerPacket = 1800;
constexpr uint64_t kSenderNtp = uint64_t{3900000000} << 32;

struct SoundPacket {
    uint32_t index;  // of the 20 ms packet since RTP time 0
    int64_t arrivalUs;
};

struct Camera {
    pamiro::StreamPackager packager;
    std::vector<uint8_t> out;

    static media::SdpInfo Description()
    {
        const char* sdp =
            "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
            "m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n";
        media::SdpInfo info{};
        media::ParseSdp(sdp, std::string(sdp).size(), &info);
        return info;
    }

    Camera() : packager(Description()) {}

    // Reports whose wall clock puts the sound `soundAhead` (32.32 s) later than it is.
    void Reports(uint64_t soundAhead = 0)
    {
        packager.OnSenderReport(0, kSenderNtp, 0);
        packager.OnSenderReport(1, kSenderNtp + soundAhead, 0);
    }
    void KeyFrameAtZero()
    {
        const auto p =
            RtpPacket(1, 0, true, std::vector<uint8_t>(std::begin(kIdr), std::end(kIdr)));
        packager.Feed(0, p.data(), p.size(), 0, out);
    }
    void Sound(const SoundPacket& s)
    {
        std::vector<uint8_t> p;
        media::AppendRtpHeader(p, kPcmaType, false, static_cast<uint16_t>(s.index),
                               s.index * kSamplesPerPacket, 0x0A0A0A0A);
        p.insert(p.end(), kSamplesPerPacket, 0xD5);
        packager.Feed(1, p.data(), p.size(), s.arrivalUs, out);
    }
    // The sound's stamps, counted from the first picture's, in 20 ms packets.
    std::vector<int64_t> SoundAfterPicture() const
    {
        const auto video = pstest::PesStamps(out, 0xE0);
        std::vector<int64_t> packets;
        for (int64_t pts : pstest::PesStamps(out, 0xC0)) {
            packets.push_back(video.empty() ? -1 : (pts - video.front()));
        }
        return packets;
    }
};

}  // namespace

// The sound plays with the picture of the same moment on the camera's clock, however late it
// arrives, as soon as both media have reported.
TEST(StreamPackagerTiming, SoundLinesUpWithThePicturesByTheSenderReports)
{
    Camera camera;
    camera.Reports();
    camera.KeyFrameAtZero();
    for (uint32_t i = 0; i < 3; ++i) {
        camera.Sound({i, kSoundLateUs + i * 20000});
    }
    EXPECT_EQ(camera.SoundAfterPicture(),
              (std::vector<int64_t>{0, kTicks90kPerPacket, 2 * kTicks90kPerPacket}));
}

// A camera whose reports put its sound a thousand seconds from its pictures, either way, lies: its
// sound keeps the place its arrival gave it.
TEST(StreamPackagerTiming, ReportsBeyondTheBoundLeaveTheSoundWhereItArrived)
{
    for (const uint64_t soundAhead : {uint64_t{1000} << 32, ~(uint64_t{1000} << 32) + 1}) {
        Camera camera;
        camera.Reports(soundAhead);
        camera.KeyFrameAtZero();
        for (uint32_t i = 0; i < 3; ++i) {
            camera.Sound({i, kSoundLateUs + i * 20000});
        }
        const int64_t late = kSoundLateUs * 90 / 1000;
        EXPECT_EQ(camera.SoundAfterPicture(), (std::vector<int64_t>{late, late + kTicks90kPerPacket,
                                                                    late + 2 * kTicks90kPerPacket}))
            << (soundAhead >> 63 ? "sound 1000 s behind" : "sound 1000 s ahead");
    }
}

// Before the reports only the arrival tells the time. When they come, the sound moves to its
// place; what it moves back over is dropped, so its stamps still only grow.
TEST(StreamPackagerTiming, ReportsThatComeLateMoveTheSoundWithoutGoingBack)
{
    Camera camera;
    camera.KeyFrameAtZero();
    for (uint32_t i = 0; i < 3; ++i) {
        camera.Sound({i, kSoundLateUs + i * 20000});
    }
    camera.Reports();
    for (uint32_t i = 3; i < 8; ++i) {
        camera.Sound({i, kSoundLateUs + i * 20000});
    }
    const int64_t late = kSoundLateUs * 90 / 1000;
    EXPECT_EQ(camera.SoundAfterPicture(),
              (std::vector<int64_t>{late, late + kTicks90kPerPacket, late + 2 * kTicks90kPerPacket,
                                    5 * kTicks90kPerPacket, 6 * kTicks90kPerPacket,
                                    7 * kTicks90kPerPacket}));
}

// A device sends a burst at the start: the sound packet of the first picture's moment comes just
// before that picture and goes (nothing plays before the first picture), the next comes at once.
// That one keeps its place on the sound's clock, not the moment it arrived.
TEST(StreamPackagerTiming, SoundOfABurstKeepsItsPlaceBeforeTheReports)
{
    Camera camera;
    camera.Sound({0, 0});
    camera.KeyFrameAtZero();
    camera.Sound({1, 0});
    camera.Sound({2, 20000});
    EXPECT_EQ(camera.SoundAfterPicture(),
              (std::vector<int64_t>{kTicks90kPerPacket, 2 * kTicks90kPerPacket}));
}
