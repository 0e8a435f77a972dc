// RTP input: whole packets after a session description or after a media header naming RTP,
// unpacked into pictures and sound; a stop when the packets stop; packets that are not what they
// claim.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"
#include "media/rtp/RtpCodecFactory.h"
#include "testkit/FfmpegMedia.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;
using kinetra_test::WaitUntil;

const char kSource[] = "h264_aac.mp4";  // 44.1 kHz mono AAC

// The description of the fixture's video and AAC audio (RFC 6184, RFC 3640 AAC-hbr).
std::string SessionDescription()
{
    const std::vector<uint8_t> config =
        pstest::DemuxFirst(testenv::Fixture(kSource), false).extradata;
    std::string hex;
    for (uint8_t byte : config) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=fixture\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
           "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
           "a=fmtp:96 packetization-mode=1\r\n"
           "m=audio 0 RTP/AVP 97\r\na=rtpmap:97 mpeg4-generic/44100/1\r\n"
           "a=fmtp:97 streamtype=5;profile-level-id=15;mode=AAC-hbr;config=" +
           hex + ";sizelength=13;indexlength=3;indexdeltalength=3\r\n";
}

KNTR4_SESSION_INFO SessionOf(const std::string& sdp)
{
    return KNTR4_SESSION_INFO{KNTR4_SESSION_SDP, static_cast<int32_t>(sdp.size()), sdp.c_str()};
}

struct TimedPacket {
    int64_t dts90k;  // sending order: each stream's packets stay in their decoding order
    std::vector<uint8_t> bytes;
};

// The packets of one fixture stream, packed by our packer for `encoding`, with `clock` Hz stamps.
void Pack(const pstest::Demuxed& source, const std::string& encoding, uint8_t payloadType,
          uint32_t clock, std::vector<TimedPacket>& out)
{
    media::RtpPackerConfig config;
    config.payloadType = payloadType;
    config.ssrc = payloadType;
    std::unique_ptr<media::RtpPacker> packer = media::CreateRtpPacker(encoding, config);
    ASSERT_TRUE(packer);
    for (const pstest::Packet& packet : source.packets) {
        media::AccessUnit unit;
        unit.data = packet.data;
        const int64_t pts = packet.pts < 0 ? 0 : packet.pts;
        unit.timestamp = static_cast<uint32_t>(0xFFFF0000u + pts * clock / 90000);  // wraps
        unit.keyFrame = packet.keyFrame;
        ASSERT_TRUE(packer->Feed(unit));
        std::vector<uint8_t> bytes;
        while (packer->Pull(bytes)) {
            out.push_back({packet.dts < 0 ? pts : packet.dts, bytes});
        }
    }
}

std::vector<TimedPacket> SessionPackets(bool withAudio)
{
    std::vector<TimedPacket> packets;
    Pack(pstest::DemuxFirst(testenv::Fixture(kSource), true), "H264", 96, 90000, packets);
    if (withAudio) {
        Pack(pstest::DemuxFirst(testenv::Fixture(kSource), false), "MPEG4-GENERIC", 97, 44100,
             packets);
    }
    std::stable_sort(
        packets.begin(), packets.end(),
        [](const TimedPacket& a, const TimedPacket& b) { return a.dts90k < b.dts90k; });
    return packets;
}

// Feeds `packets`, retrying each while the port's buffer is full (the play thread drains it).
void FeedAll(int32_t port, const std::vector<TimedPacket>& packets)
{
    for (const TimedPacket& packet : packets) {
        ASSERT_TRUE(WaitUntil([&] {
            return Kntr4_InputData(port, packet.bytes.data(),
                                   static_cast<uint32_t>(packet.bytes.size())) != 0 ||
                   Kntr4_GetLastError(port) != KNTR4_ERR_BUFFER_FULL;
        }));
        ASSERT_EQ(Kntr4_GetLastError(port), static_cast<uint32_t>(KNTR4_ERR_NONE));
    }
}

// Opens `port` on the fixture's session description as a live stream.
void OpenLiveSession(int32_t port, uint32_t bufferSize)
{
    ASSERT_EQ(Kntr4_SetStreamOpenMode(port, KNTR4_STREAM_REALTIME), 1);
    const std::string sdp = SessionDescription();
    const KNTR4_SESSION_INFO session = SessionOf(sdp);
    ASSERT_EQ(Kntr4_OpenStreamAdvanced(port, KNTR4_SESSION_SDP, &session, bufferSize), 1)
        << Kntr4_GetLastError(port);
}

// Plays the fixture's video and audio packets into an opened port: both come out.
void PlayExpectingPicturesAndSound(int32_t port, CallbackRecorder& recorder)
{
    ASSERT_EQ(Kntr4_Play(port, nullptr), 1);
    FeedAll(port, SessionPackets(true));
    EXPECT_TRUE(recorder.WaitFor([&] {
        return recorder.pictures >= 80 && recorder.audioBlocks > 0;
    })) << recorder.pictures
        << " pictures, " << recorder.audioBlocks << " audio blocks, error "
        << recorder.firstRunTimeError;
}

TEST(KinetraRtp, SessionDescriptionThenPackets)
{
    CallbackRecorder recorder;
    ScopedPort port;
    recorder.Attach(port.get());
    ASSERT_NO_FATAL_FAILURE(OpenLiveSession(port.get(), 6144000));
    ASSERT_NO_FATAL_FAILURE(PlayExpectingPicturesAndSound(port.get(), recorder));
    EXPECT_EQ(recorder.lastWidth, 320);
    EXPECT_EQ(recorder.runTimeReports, 0);
    EXPECT_EQ(Kntr4_CloseStream(port.get()), 1);
}

TEST(KinetraRtp, MediaHeaderNamingRtp)
{
    CallbackRecorder recorder;
    ScopedPort port;
    recorder.Attach(port.get());
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_RTP, VIDEO_H264,
                             AUDIO_AAC, 1, 16, 44100, 64000);
    uint8_t bytes[MEDIA_HEADER_SIZE];
    media::WriteMediaHeader(header, bytes);
    ASSERT_EQ(Kntr4_OpenStream(port.get(), bytes, MEDIA_HEADER_SIZE, 6144000), 1);
    ASSERT_NO_FATAL_FAILURE(PlayExpectingPicturesAndSound(port.get(), recorder));
}

// The packets stop (a camera dropped): the stop returns, and play goes on with the packets that
// come after it.
TEST(KinetraRtp, StopWhenThePacketsHaveStoppedThenPlayOn)
{
    CallbackRecorder recorder;
    ScopedPort port;
    recorder.Attach(port.get());
    ASSERT_NO_FATAL_FAILURE(OpenLiveSession(port.get(), 0));
    ASSERT_EQ(Kntr4_Play(port.get(), nullptr), 1);
    const std::vector<TimedPacket> packets = SessionPackets(false);
    const auto half = packets.begin() + static_cast<std::ptrdiff_t>(packets.size() / 2);
    ASSERT_NO_FATAL_FAILURE(FeedAll(port.get(), {packets.begin(), half}));
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > 10; }));
    ASSERT_TRUE(recorder.WaitForQuiet(std::chrono::milliseconds(500)))
        << "the play thread waits for more packets";

    auto stopped = std::async(std::launch::async, [&] { return Kntr4_Stop(port.get()); });
    if (stopped.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the stop waits for packets that never come";
        FeedAll(port.get(), {half, packets.end()});  // lets the stuck stop return
    }
    EXPECT_EQ(stopped.get(), 1);

    const int shown = recorder.pictures;
    ASSERT_EQ(Kntr4_Play(port.get(), nullptr), 1);
    ASSERT_NO_FATAL_FAILURE(FeedAll(port.get(), {half, packets.end()}));
    EXPECT_TRUE(recorder.WaitFor([&] { return recorder.pictures > shown + 10; }))
        << recorder.pictures - shown << " pictures after the stop";
    EXPECT_EQ(recorder.runTimeReports, 0);
}

TEST(KinetraRtp, PacketsThatAreNotWhatTheyClaim)
{
    CallbackRecorder recorder;
    ScopedPort port;
    recorder.Attach(port.get());
    const std::string sdp = SessionDescription();
    const KNTR4_SESSION_INFO session = SessionOf(sdp);
    ASSERT_EQ(Kntr4_OpenStreamAdvanced(port.get(), KNTR4_SESSION_SDP, &session, 0), 1);
    ASSERT_EQ(Kntr4_Play(port.get(), nullptr), 1);
    const uint8_t tiny[5] = {0x80, 96, 0, 1, 0};
    EXPECT_EQ(Kntr4_InputData(port.get(), tiny, sizeof tiny), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_PARAM));
    // Every packet cut short at an odd place, or with its header claiming padding it lacks.
    std::vector<TimedPacket> packets = SessionPackets(false);
    int refused = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        std::vector<uint8_t> bytes = packets[i].bytes;
        if (i % 3 == 0) {
            bytes.resize(std::min<size_t>(bytes.size(), 12 + i % 7));
        } else if (i % 3 == 1) {
            bytes[0] |= 0x20;
            bytes.back() = 0xff;
        }
        if (Kntr4_InputData(port.get(), bytes.data(), static_cast<uint32_t>(bytes.size())) == 0) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
    // The stream goes on with whole packets afterwards.
    FeedAll(port.get(), SessionPackets(false));
    EXPECT_TRUE(recorder.WaitFor([&] { return recorder.pictures >= 40; }));

    ScopedPort other;
    const char noMedia[] = "v=0\r\ns=nothing\r\n";
    const KNTR4_SESSION_INFO empty{KNTR4_SESSION_SDP, static_cast<int32_t>(sizeof noMedia - 1),
                                   noMedia};
    EXPECT_EQ(Kntr4_OpenStreamAdvanced(other.get(), KNTR4_SESSION_SDP, &empty, 0), 0);
    EXPECT_EQ(Kntr4_GetLastError(other.get()), static_cast<uint32_t>(KNTR4_ERR_FORMAT));
    EXPECT_EQ(Kntr4_OpenStreamAdvanced(other.get(), 2, &session, 0), 0);
    EXPECT_EQ(Kntr4_GetLastError(other.get()), static_cast<uint32_t>(KNTR4_ERR_PARAM));
}

}  // namespace
