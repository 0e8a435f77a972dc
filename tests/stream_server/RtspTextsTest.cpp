// What the RTSP side writes and reads as text: the session description for each kind of stream,
// the masking of keys, the client's Transport header and the stream path of a request URL.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "media/MediaHeader.h"
#include "proto/RVH_RtspExHandler.h"
#include "proto/RtspSdp.h"
#include "proto/RtspTransport.h"

namespace pelliton {
namespace {

// Fills one description for the SDP tests. Everything not set here stays zero, among it the sps
// and pps pointers, so callers either pass the parameter sets to BuildSdp themselves or set those
// fields afterwards.
RtspMediaDesc Description(uint32_t audioCodec, uint32_t cipherType, uint32_t sampleRate = 0,
                          uint32_t channels = 0)
{
    RtspMediaDesc desc{};
    desc.audioSampleRate = sampleRate;
    desc.audioChannels = channels;
    // The expected texts name this codec H264/90000; the H265 test overwrites the value after the
    // call.
    desc.videoCodec = 256;
    desc.videoPayloadType = 96;
    desc.audioCodec = audioCodec;
    // Used for AAC too, which is why the expected AAC lines read rtpmap:0 and fmtp:0.
    desc.audioPayloadType = 0;
    // Both tracks get the same key block, so a single crypto line serves as the expected text.
    for (SrtpKeyBlock* key : {&desc.videoKey, &desc.audioKey}) {
        key->ssrcKind = 1;
        key->cipherType = cipherType;
        key->authType = 3;
        key->key[5] = 9;  // the other 29 bytes stay zero and are offered all the same
    }
    return desc;
}

// Each row builds a whole session description and checks it by substring. A text that spans
// several lines also fixes their order and that nothing stands between them.
TEST(RtspSdp, DescriptionsOfEachKindOfStream)
{
    // This SPS has a four-byte start code and the PPS below has none; WithoutStartCode must give
    // bare units for both. What remains, 67 42 00 1E AB, becomes Z0IAHqs= in base64, and its
    // second to fourth bytes give profile-level-id 42001E.
    const uint8_t sps[] = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0xAB};
    const uint8_t pps[] = {0x68, 0xCE};
    struct Case {
        const char* what;
        uint32_t audioCodec;
        uint32_t cipherType;
        bool encrypt;
        uint32_t sampleRate;
        uint32_t channels;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // The 30 key bytes make 40 base64 characters without padding. Byte 5, the only one set, ends
    // the second group of three: 0, 0, 9 encodes as AAAJ, hence the J in eighth place.
    const std::string crypto =
        "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:AAAAAAAJAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n";
    // Audio codec 0 stands for no audio track. The AAC config 1210 is the bits 00010 0100 0010
    // 000: object type 2, rate index 4, two channels, then three zero bits. In the encrypted row,
    // the ban on RTP/AVP covers the whole text, so neither track may keep the plain profile.
    const Case cases[] = {
        {"video only",
         0,
         1,
         false,
         0,
         0,
         {"v=0\r\no=- 7 7 IN IP4 10.1.2.3\r\ns=TestSession\r\nc=IN IP4 10.1.2.3\r\nt=0 0\r\n",
          "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n",
          "profile-level-id=42001E;sprop-parameter-sets=Z0IAHqs=,aM4=\r\na=control:trackID=0\r\n"},
         {"m=audio", "crypto"}},
        {"mu-law audio",
         28944,
         1,
         false,
         0,
         0,
         {"m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=control:trackID=1\r\n"},
         {"crypto"}},
        {"a-law audio", 28945, 1, false, 0, 0, {"a=rtpmap:0 PCMA/8000\r\n"}, {}},
        // AAC LC at 44.1 kHz in stereo: object type 2, rate index 4, two channels.
        {"AAC",
         AUDIO_AAC,
         1,
         false,
         44100,
         2,
         {"m=audio 0 RTP/AVP 0\r\na=rtpmap:0 MPEG4-GENERIC/44100/2\r\n"
          "a=fmtp:0 streamtype=5;profile-level-id=1;mode=AAC-hbr;sizelength=13;indexlength=3;"
          "indexdeltalength=3;config=1210\r\na=control:trackID=1\r\n"},
         {}},
        // A rate that AAC has no index for cannot be described: the track is left out.
        {"AAC at an odd rate", AUDIO_AAC, 1, false, 44000, 1, {"m=video"}, {"m=audio"}},
        {"encrypted",
         28944,
         1,
         true,
         0,
         0,
         {"m=video 0 RTP/SAVP 96\r\n" + crypto, "m=audio 0 RTP/SAVP 0\r\n"},
         {"RTP/AVP"}},
        {"unsupported cipher", 0, 2, true, 0, 0, {"m=video 0 RTP/AVP 96\r\n"}, {"crypto"}},
    };
    for (const Case& c : cases) {
        const RtspMediaDesc desc =
            Description(c.audioCodec, c.cipherType, c.sampleRate, c.channels);
        // The empty first set is the VPS, which H.264 lacks. The 7 comes back twice in the o=
        // line, and the address in both o= and c=.
        const std::string sdp =
            BuildSdp({&desc,
                      {{}, WithoutStartCode(sps, sizeof sps), WithoutStartCode(pps, sizeof pps)},
                      7,
                      "10.1.2.3",
                      c.encrypt});
        for (const std::string& text : c.present)
            EXPECT_NE(std::string::npos, sdp.find(text)) << c.what << "\n" << sdp;
        for (const std::string& text : c.absent)
            EXPECT_EQ(std::string::npos, sdp.find(text)) << c.what << "\n" << sdp;
    }
    // The trailing x shows that masking stops at the line's end and keeps what follows.
    EXPECT_EQ("a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:<hidden>\r\nx", MaskKeys(crypto + "x"));
}

// The media line's channel count and the configuration beside it say the same, whether the media
// header names the channels or not.
TEST(RtspSdp, AacChannelsOfTheMediaLineAreThoseOfItsConfig)
{
    const uint8_t sps[] = {0x67, 0x42, 0x00, 0x1E, 0xAB};
    const uint8_t pps[] = {0x68, 0xCE};
    const struct {
        const char* what;
        uint32_t headerChannels;
        // The first two bytes of the AAC configuration. 12 10 names two channels and wins over the
        // header's count, as the second row shows; 0 0 means none was given, and one channel is
        // then expected.
        uint8_t config[2];
        const char* lines;
    } cases[] = {
        {"stereo config, no channels named", 0, {0x12, 0x10}, "MPEG4-GENERIC/44100/2\r\n"},
        {"stereo config, one channel named", 1, {0x12, 0x10}, "MPEG4-GENERIC/44100/2\r\n"},
        {"no config, no channels named", 0, {0, 0}, "MPEG4-GENERIC/44100/1\r\n"},
    };
    for (const auto& c : cases) {
        RtspMediaDesc desc = Description(AUDIO_AAC, 1, 44100, c.headerChannels);
        // Must follow Description, which returns audioConfig zeroed.
        std::copy(std::begin(c.config), std::end(c.config), desc.audioConfig);
        const std::string sdp = BuildSdp(
            {&desc, {{}, {sps, sps + sizeof sps}, {pps, pps + sizeof pps}}, 7, "10.1.2.3", false});
        // The line end in each expected text keeps a count of 2 from matching a longer number that
        // starts with 2.
        EXPECT_NE(std::string::npos, sdp.find(c.lines)) << c.what << "\n" << sdp;
    }
}

TEST(RtspSdp, H265StreamsCarryTheirThreeParameterSets)
{
    // VPS and SPS in the SPS bytes, the PPS without start code: units sorted by their type.
    const uint8_t vpsSps[] = {0, 0, 0, 1, 0x40, 0x01, 0x0C, 0, 0, 1, 0x42, 0x01, 0x01, 0x60};
    // The type is in bits 1 to 6 of a unit's first byte: 0x40 gives 32 (VPS), 0x42 gives 33 (SPS)
    // and 0x44 gives 34 (PPS).
    const uint8_t pps[] = {0x44, 0x01, 0xC1};
    struct Case {
        const char* what;
        const uint8_t* sps;
        int spsLength;
        const char* fmtp;
    };
    // The second row starts 7 bytes in, past the first start code and the three VPS bytes. It
    // begins at the three-byte start code before the SPS, so both start code lengths get read.
    const Case cases[] = {
        {"all three", vpsSps, sizeof vpsSps,
         "a=fmtp:96 sprop-vps=QAEM;sprop-sps=QgEBYA==;sprop-pps=RAHB\r\n"},
        {"no VPS", vpsSps + 7, sizeof vpsSps - 7,
         "a=fmtp:96 sprop-sps=QgEBYA==;sprop-pps=RAHB\r\n"},
    };
    for (const Case& c : cases) {
        RtspMediaDesc desc = Description(0, 1);
        desc.videoCodec = VIDEO_H265;
        desc.sps = c.sps;
        desc.spsLength = c.spsLength;
        desc.pps = pps;
        desc.ppsLength = sizeof pps;
        // Here the sets are read through the pointers and lengths in desc, so the arrays must
        // outlive this call.
        const std::string sdp = BuildSdp({&desc, ReadParameterSets(desc), 7, "10.1.2.3", false});
        EXPECT_NE(std::string::npos, sdp.find("m=video 0 RTP/AVP 96\r\na=rtpmap:96 H265/90000\r\n" +
                                              std::string(c.fmtp) + "a=control:trackID=0\r\n"))
            << c.what << "\n"
            << sdp;
        // That parameter belongs to the H.264 format line only.
        EXPECT_EQ(std::string::npos, sdp.find("profile-level-id")) << c.what;
    }
}

TEST(RtspTransportHeader, ProfilesAndPorts)
{
    struct Case {
        const char* header;
        bool valid, secure, interleaved;
        int first, second;
    };
    // A single port implies the next one as its pair: 5000 gives 5000 and 5001. A lone channel 255
    // fails because its pair would be 256, and an interleaved frame has one byte for the channel.
    // Numbers too long for an int must be refused, not wrapped into range. Of several transports
    // separated by commas, the first usable one counts.
    const Case cases[] = {
        {"RTP/AVP;unicast;client_port=5000-5001", true, false, false, 5000, 5001},
        {"RTP/AVP/UDP;unicast;client_port=5000", true, false, false, 5000, 5001},
        {"RTP/SAVP;unicast;client_port=6000-6001", true, true, false, 6000, 6001},
        {"RTP/AVP/TCP;unicast;interleaved=2-3", true, false, true, 2, 3},
        {"RTP/AVP/TCP;unicast", true, false, true, -1, -1},
        {"MP2T/H2221/UDP;unicast, RTP/AVP;client_port=7000-7001", true, false, false, 7000, 7001},
        {"RTP/AVP/TCP;unicast;interleaved=254-255", true, false, true, 254, 255},
        {"RTP/AVP/TCP;unicast;interleaved=255", false, false, false, -1, -1},
        {"RTP/AVP/TCP;unicast;interleaved=256-257", false, false, false, -1, -1},
        {"RTP/AVP/TCP;unicast;interleaved=2000000000-2000000001", false, false, false, -1, -1},
        {"RTP/AVP/TCP;unicast;interleaved=99999999999999999999-0", false, false, false, -1, -1},
        {"RTP/AVP/TCP;unicast;interleaved=-2-3", false, false, false, -1, -1},
        {"RTP/AVP;unicast;client_port=65534-65535", true, false, false, 65534, 65535},
        {"RTP/AVP;unicast;client_port=70000-70001", false, false, false, -1, -1},
        {"RTP/AVP;unicast;client_port=x", false, false, false, -1, -1},
        {"x-real-rdt/udp", false, false, false, -1, -1},
        {"", false, false, false, -1, -1},
    };
    for (const Case& c : cases) {
        const RtspTransport t = ParseRtspTransport(c.header);
        EXPECT_EQ(c.valid, t.valid) << c.header;
        // For a refused header only the valid flag is promised; the -1 values in those rows are
        // never compared.
        if (!c.valid)
            continue;
        EXPECT_EQ(c.secure, t.secure) << c.header;
        EXPECT_EQ(c.interleaved, t.interleaved) << c.header;
        EXPECT_EQ(c.first, t.firstPort) << c.header;
        EXPECT_EQ(c.second, t.secondPort) << c.header;
    }
}

TEST(RtspRequestUrl, StreamPathAndTrack)
{
    struct Case {
        const char* path;
        const char* stream;
        int track;
    };
    // Track -1 means the URL names none, as distinct from track 0. A trailing slash is dropped, a
    // bare path works like a full URL, and a URL may name a track with no stream before it.
    const Case cases[] = {
        {"rtsp://10.0.0.5:554/live/cam1", "live/cam1", -1},
        {"rtsp://10.0.0.5:554/live/cam1/", "live/cam1", -1},
        {"rtsp://10.0.0.5/live/cam1/trackID=1", "live/cam1", 1},
        {"rtsp://10.0.0.5:554/trackID=0", "", 0},
        {"/vod/x", "vod/x", -1},
        {"rtsp://10.0.0.5:554", "", -1},
    };
    for (const Case& c : cases) {
        std::string stream;
        // Starts at 0, so the rows expecting -1 prove that the call writes the track even when the
        // URL has none.
        int track = 0;
        RVH_RtspExHandler::SplitStreamPath(c.path, stream, track);
        EXPECT_EQ(c.stream, stream) << c.path;
        EXPECT_EQ(c.track, track) << c.path;
    }
}

}  // namespace
}  // namespace pelliton
