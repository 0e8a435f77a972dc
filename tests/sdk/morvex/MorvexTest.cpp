// The transform as the server and the publisher use it: a program stream in, transport stream
// chunks out that ffprobe reads; RTP packets out that the sdk/media unpacker turns back into the
// same frames; RTP in again; the recorders' block stream in; and the C interface's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "LibavLogCapture.h"
#include "MorvexTestKit.h"
#include "TestEnv.h"
#include "media/nal/NalSyntax.h"
#include "media/native/NativeBlockFormat.h"
#include "media/rtp/RtcpSenderReport.h"
#include "media/rtp/RtpCodecFactory.h"
#include "testkit/FfmpegMedia.h"

using namespace morvextest;

namespace {

constexpr int kChunk = 16 * 1024;

// Feeds a whole stream through a new transform in file-sized chunks and stops at once, as a host
// does at the end of a publish: every frame has gone out when the stop returns, the newest one
// (which a live demuxer or unpacker holds until the next one begins) included.
void Transform(const MediaHeader& header, int target, int packetSize,
               const std::vector<std::vector<uint8_t>>& chunks, Collector& collector,
               int expectedFrames)
{
    MorvexCreateParam param{&header, 40, target, packetSize, 0, {}};
    void* handle = nullptr;
    ASSERT_EQ(MORVEX_OK, MORVEX_Create(&handle, &param));
    ASSERT_EQ(MORVEX_OK,
              MORVEX_RegisterDetailDataCallBack(handle, &Collector::OnPacket, &collector));
    ASSERT_EQ(MORVEX_OK, MORVEX_Start(handle, 0, 0));
    EXPECT_EQ(MORVEX_E_NO_OUTPUT, MORVEX_InputData(handle, 0, &header, 40));
    for (const auto& chunk : chunks)
        ASSERT_EQ(MORVEX_OK,
                  MORVEX_InputData(handle, 0, chunk.data(), static_cast<int>(chunk.size())));
    EXPECT_EQ(MORVEX_OK, MORVEX_Stop(handle));
    EXPECT_EQ(expectedFrames, collector.CountFrames(MORVEX_PACKET_VIDEO));
    const size_t afterStop = collector.Packets().size();
    EXPECT_EQ(MORVEX_OK, MORVEX_Release(handle));
    EXPECT_EQ(afterStop, collector.Packets().size());
}

std::vector<std::vector<uint8_t>> FileChunks(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    std::vector<std::vector<uint8_t>> chunks;
    for (size_t at = 0; at < bytes.size(); at += kChunk)
        chunks.emplace_back(bytes.begin() + static_cast<long>(at),
                            bytes.begin() + static_cast<long>(std::min(bytes.size(), at + kChunk)));
    return chunks;
}

std::vector<std::vector<uint8_t>> Payloads(const std::vector<Delivered>& packets, uint16_t type)
{
    std::vector<std::vector<uint8_t>> out;
    for (const Delivered& packet : packets)
        if (packet.packetType == type)
            out.push_back(packet.data);
    return out;
}

// The slice units of an access unit: what must survive any repackaging unchanged.
std::vector<std::vector<uint8_t>> Slices(const std::vector<uint8_t>& annexB)
{
    std::vector<std::vector<uint8_t>> out;
    for (const media::NalSpan& nal : media::SplitAnnexB(annexB.data(), annexB.size())) {
        const int type = nal.data[0] & 0x1f;
        if (type == 1 || type == 5)
            out.emplace_back(nal.data, nal.data + nal.size);
    }
    return out;
}

int FixtureFrames()
{
    return static_cast<int>(pstest::DemuxFirst(testenv::Fixture("h264.ps"), true).packets.size());
}

}  // namespace

TEST(MorvexTest, ProgramStreamBecomesTransportStreamThatFfprobeReads)
{
    const int frames = FixtureFrames();
    ASSERT_GT(frames, 50);
    Collector collector;
    Transform(MakeHeader(SYSTEM_MPEG2_PS), MORVEX_TARGET_TS, 0,
              FileChunks(testenv::Fixture("h264.ps")), collector, frames);
    const std::vector<Delivered> packets = collector.Packets();
    ASSERT_FALSE(packets.empty());
    ASSERT_EQ(MORVEX_PACKET_HEADER, packets.front().packetType);
    MediaHeader outHeader;
    std::copy(packets.front().data.begin(), packets.front().data.end(),
              reinterpret_cast<uint8_t*>(&outHeader));
    EXPECT_EQ(SYSTEM_MPEG2_TS, outHeader.systemFormat);

    std::vector<uint8_t> ts;
    uint32_t lastKeyTime = 0;
    int keys = 0;
    for (size_t i = 1; i < packets.size(); ++i) {
        const Delivered& packet = packets[i];
        EXPECT_EQ(0u, packet.data.size() % 188);
        if (packet.frameType == MORVEX_FRAME_KEY) {
            // A cut point begins with the tables a segment needs (SDT, PAT, PMT).
            ASSERT_GE(packet.data.size(), 188u);
            EXPECT_EQ(0x47, packet.data[0]);
            EXPECT_GE(0x11, ((packet.data[1] & 0x1f) << 8) | packet.data[2]);
            if (keys > 0) {
                EXPECT_NEAR(1000, static_cast<int>(packet.timeStamp - lastKeyTime), 5);
            }
            lastKeyTime = packet.timeStamp;
            ++keys;
        }
        ts.insert(ts.end(), packet.data.begin(), packet.data.end());
    }
    EXPECT_GE(keys, 3);
    const std::string out = ::testing::TempDir() + "morvex_out.ts";
    WriteFile(out, ts);
    EXPECT_EQ(collector.CountFrames(MORVEX_PACKET_VIDEO), FfprobeVideoFrames(out));
}

TEST(MorvexTest, RtpPacketsUnpackIntoTheSameFramesAndFeedBackIntoTransportStream)
{
    const pstest::Demuxed source = pstest::DemuxFirst(testenv::Fixture("h264.ps"), true);
    const int frames = static_cast<int>(source.packets.size());
    Collector collector;
    Transform(MakeHeader(SYSTEM_MPEG2_PS), MORVEX_TARGET_RTP, 1440,
              FileChunks(testenv::Fixture("h264.ps")), collector, frames);
    const std::vector<Delivered> packets = collector.Packets();
    ASSERT_GE(packets.size(), 3u);
    EXPECT_EQ(MORVEX_PACKET_HEADER, packets[0].packetType);
    // The parameter packet comes before any video packet: PT 96, audio PT, SPS and PPS.
    ASSERT_EQ(MORVEX_PACKET_PARAMS, packets[1].packetType);
    const std::vector<uint8_t>& params = packets[1].data;
    ASSERT_GE(params.size(), 20u);
    EXPECT_EQ(96, params[0]);
    const uint32_t spsLength = params[8] | params[9] << 8;
    EXPECT_EQ(0x67, params[12 + 4]);
    EXPECT_EQ(0x68, params[12 + spsLength + 4 + 4]);

    auto unpacker = media::CreateRtpUnpacker("H264");
    std::vector<media::AccessUnit> units;
    for (const auto& packet : Payloads(packets, MORVEX_PACKET_VIDEO)) {
        EXPECT_LE(packet.size(), 1440u);
        ASSERT_TRUE(unpacker->Feed(packet.data(), packet.size())) << unpacker->LastError();
        media::AccessUnit unit;
        while (unpacker->Pull(unit))
            units.push_back(unit);
    }
    unpacker->Flush();
    media::AccessUnit unit;
    while (unpacker->Pull(unit))
        units.push_back(unit);
    ASSERT_EQ(static_cast<int>(units.size()), frames);
    for (size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(Slices(source.packets[i].data), Slices(units[i].data)) << "frame " << i;

    // The RTP output read back as input gives a transport stream again.
    std::vector<std::vector<uint8_t>> rtp = Payloads(packets, MORVEX_PACKET_VIDEO);
    Collector again;
    Transform(MakeHeader(SYSTEM_RTP), MORVEX_TARGET_TS, 0, rtp, again,
              static_cast<int>(units.size()));
    std::vector<uint8_t> ts;
    for (const auto& chunk : Payloads(again.Packets(), MORVEX_PACKET_VIDEO))
        ts.insert(ts.end(), chunk.begin(), chunk.end());
    const std::string out = ::testing::TempDir() + "morvex_rtp_in.ts";
    WriteFile(out, ts);
    EXPECT_GE(FfprobeVideoFrames(out), frames - 3);
    // RTP names presentation times only: the reordered pictures keep theirs, none is decoded
    // after it is shown, and the decode times step evenly, a frame (40 ms) apart.
    const auto reference = pstest::DemuxFirst(testenv::Fixture("h264.ts"), true).packets;
    const auto back = pstest::DemuxFirst(out, true).packets;
    ASSERT_EQ(back.size(), reference.size());
    for (std::size_t i = 1; i < back.size(); ++i) {
        EXPECT_EQ(back[i].pts - back[0].pts, reference[i].pts - reference[0].pts) << "frame " << i;
        EXPECT_LE(back[i].dts, back[i].pts) << "frame " << i;
        EXPECT_EQ(back[i].dts - back[i - 1].dts, 3600) << "frame " << i;
    }
}

// A header that names no system format: the container is told from the bytes, also when they
// arrive a few at a time, and every frame goes out as with the format named.
TEST(MorvexTest, UnnamedSystemFormatIsToldFromTheStream)
{
    const struct {
        const char* fixture;
        std::size_t chunk;
    } cases[] = {{"h264.ps", kChunk}, {"h264.ts", kChunk}, {"h264.ts", 100}, {"h264.ps", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " in chunks of " + std::to_string(c.chunk));
        const std::vector<uint8_t> bytes = ReadFile(testenv::Fixture(c.fixture));
        std::vector<std::vector<uint8_t>> chunks;
        // The first 4 KiB in small pieces, the rest as a file reader sends it.
        for (size_t at = 0; at < bytes.size();) {
            const size_t size = std::min(bytes.size() - at, at < 4096 ? c.chunk : kChunk);
            chunks.emplace_back(bytes.begin() + static_cast<long>(at),
                                bytes.begin() + static_cast<long>(at + size));
            at += size;
        }
        const int frames =
            static_cast<int>(pstest::DemuxFirst(testenv::Fixture(c.fixture), true).packets.size());
        Collector collector;
        Transform(MakeHeader(SYSTEM_UNKNOWN), MORVEX_TARGET_RTP, 1440, chunks, collector, frames);
    }
}

// A publish goes on across stop and start: each stop hands on the whole input before it, and the
// input after a start is a stream of its own.
TEST(MorvexTest, EachStopHandsOnItsWholeInputAndStartGoesOn)
{
    const struct {
        const char* fixture;
        uint16_t systemFormat;
    } cases[] = {{"h264.ps", SYSTEM_MPEG2_PS}, {"h264.ts", SYSTEM_MPEG2_TS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const int frames =
            static_cast<int>(pstest::DemuxFirst(testenv::Fixture(c.fixture), true).packets.size());
        const MediaHeader header = MakeHeader(c.systemFormat);
        Collector collector;
        void* handle = CreateTransform(header, MORVEX_TARGET_TS, collector);
        ASSERT_NE(handle, nullptr);
        for (int round = 1; round <= 2; ++round) {
            ASSERT_EQ(MORVEX_OK, MORVEX_Start(handle, 0, 0));
            for (const auto& chunk : FileChunks(testenv::Fixture(c.fixture)))
                ASSERT_EQ(MORVEX_OK, MORVEX_InputData(handle, 0, chunk.data(),
                                                      static_cast<int>(chunk.size())));
            ASSERT_EQ(MORVEX_OK, MORVEX_Stop(handle));
            EXPECT_EQ(round * frames, collector.CountFrames(MORVEX_PACKET_VIDEO));
        }
        EXPECT_EQ(MORVEX_OK, MORVEX_Release(handle));
        EXPECT_EQ(2 * frames, collector.CountFrames(MORVEX_PACKET_VIDEO));
    }
}

// A host whose callback is slow cannot hold a stop for long: the stop hands on what it can within
// a few seconds, gives up the rest, and nothing follows it.
TEST(MorvexTest, StopBehindASlowHostReturnsWithinItsBound)
{
    struct SlowHost {
        static int OnPacket(MorvexDetailData* data, void* user)
        {
            auto* self = static_cast<SlowHost*>(user);
            if (data->packetType == MORVEX_PACKET_VIDEO)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ++self->calls;
            return 0;
        }
        std::atomic<int> calls{0};
    } host;
    const MediaHeader header = MakeHeader(SYSTEM_MPEG2_PS);
    MorvexCreateParam param{&header, 40, MORVEX_TARGET_TS, 0, 0, {}};
    void* handle = nullptr;
    ASSERT_EQ(MORVEX_OK, MORVEX_Create(&handle, &param));
    ASSERT_EQ(MORVEX_OK, MORVEX_RegisterDetailDataCallBack(handle, &SlowHost::OnPacket, &host));
    ASSERT_EQ(MORVEX_OK, MORVEX_Start(handle, 0, 0));
    for (const auto& chunk : FileChunks(testenv::Fixture("h264.ps")))
        ASSERT_EQ(MORVEX_OK,
                  MORVEX_InputData(handle, 0, chunk.data(), static_cast<int>(chunk.size())));
    // Every frame at the host's pace would take FixtureFrames() / 5 seconds (20 s and more).
    ASSERT_GE(FixtureFrames(), 100);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MORVEX_OK, MORVEX_Stop(handle));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
    const int afterStop = host.calls;
    EXPECT_GT(afterStop, 0);
    EXPECT_EQ(MORVEX_OK, MORVEX_Release(handle));
    EXPECT_EQ(afterStop, host.calls);
}

TEST(MorvexTest, UnnamedSystemFormatRefusesBytesOfNoKnownContainer)
{
    const MediaHeader header = MakeHeader(SYSTEM_UNKNOWN);
    MorvexCreateParam param{&header, 40, MORVEX_TARGET_RTP, 1440, 0, {}};
    void* handle = nullptr;
    ASSERT_EQ(MORVEX_OK, MORVEX_Create(&handle, &param));
    ASSERT_EQ(MORVEX_OK, MORVEX_Start(handle, 0, 0));
    // An elementary H.264 stream is neither a program nor a transport stream.
    std::vector<uint8_t> chunk;
    for (int i = 0; i < 4096; ++i)
        chunk.insert(chunk.end(), {0, 0, 0, 1, 0x41, 0x9A, static_cast<uint8_t>(i), 0x21});
    const int size = static_cast<int>(chunk.size());
    int accepted = 0;
    int32_t result = MORVEX_OK;
    while (result == MORVEX_OK && accepted < 64) {
        result = MORVEX_InputData(handle, 0, chunk.data(), size);
        accepted += result == MORVEX_OK ? 1 : 0;
    }
    EXPECT_EQ(MORVEX_E_FORMAT, result);
    EXPECT_EQ(256 * 1024 / size - 1, accepted) << "refused once 256 KiB told nothing";
    EXPECT_EQ(MORVEX_E_FORMAT, MORVEX_InputData(handle, 0, chunk.data(), size));
    EXPECT_EQ(MORVEX_OK, MORVEX_Release(handle));
}

TEST(MorvexTest, InterfaceRefusesBadHandlesHeadersAndStates)
{
    const MediaHeader ps = MakeHeader(SYSTEM_MPEG2_PS);
    MediaHeader noVideo = ps;
    noVideo.videoCodec = VIDEO_MJPEG;
    MediaHeader native = MakeHeader(SYSTEM_NATIVE);
    MediaHeader nativeJpeg = native;
    nativeJpeg.videoCodec = VIDEO_MJPEG;
    MediaHeader unknown = MakeHeader(SYSTEM_UNKNOWN);
    // G.722.1 has frames only at 24000 and 32000 bit/s; G.726 has no payload format here and
    // goes out as video alone.
    MediaHeader g7221At48k = ps;
    g7221At48k.audioCodec = AUDIO_G7221;
    g7221At48k.audioBitRate = 48000;
    MediaHeader g7221At24k = g7221At48k;
    g7221At24k.audioBitRate = 24000;
    MediaHeader g726 = ps;
    g726.audioCodec = AUDIO_G726_16;
    struct Case {
        const char* what;
        const void* header;
        int length;
        int target;
        int packetSize;
        int32_t expected;
    };
    const Case cases[] = {
        {"null header", nullptr, 40, MORVEX_TARGET_TS, 0, MORVEX_E_PARAM},
        {"short header", &ps, 39, MORVEX_TARGET_TS, 0, MORVEX_E_PARAM},
        {"unknown target", &ps, 40, 5, 0, MORVEX_E_PARAM},
        {"video without packer", &noVideo, 40, MORVEX_TARGET_RTP, 1440, MORVEX_E_FORMAT},
        {"no payload room", &ps, 40, MORVEX_TARGET_RTP, 12, MORVEX_E_FORMAT},
        {"block stream of H.264", &native, 40, MORVEX_TARGET_TS, 0, MORVEX_OK},
        {"block stream of JPEG pictures", &nativeJpeg, 40, MORVEX_TARGET_TS, 0, MORVEX_E_FORMAT},
        {"system format not named", &unknown, 40, MORVEX_TARGET_TS, 0, MORVEX_OK},
        {"G.722.1 at 48000 bit/s", &g7221At48k, 40, MORVEX_TARGET_RTP, 1440, MORVEX_E_FORMAT},
        {"G.722.1 at 24000 bit/s", &g7221At24k, 40, MORVEX_TARGET_RTP, 1440, MORVEX_OK},
        {"G.726 audio", &g726, 40, MORVEX_TARGET_RTP, 1440, MORVEX_OK},
        {"program stream", &ps, 40, MORVEX_TARGET_TS, 0, MORVEX_OK},
    };
    for (const Case& c : cases) {
        MorvexCreateParam param{c.header, c.length, c.target, c.packetSize, 0, {}};
        void* handle = nullptr;
        EXPECT_EQ(c.expected, MORVEX_Create(&handle, &param)) << c.what;
        if (handle != nullptr) {
            EXPECT_EQ(MORVEX_OK, MORVEX_Release(handle));
        }
    }

    MorvexCreateParam param{&ps, 40, MORVEX_TARGET_TS, 0, 0, {}};
    void* handle = nullptr;
    ASSERT_EQ(MORVEX_OK, MORVEX_Create(&handle, &param));
    const uint8_t bytes[4] = {0, 0, 1, 0xba};
    EXPECT_EQ(MORVEX_E_STATE, MORVEX_InputData(handle, 0, bytes, 4));
    EXPECT_EQ(MORVEX_E_STATE, MORVEX_Stop(handle));
    EXPECT_EQ(MORVEX_OK, MORVEX_Start(handle, 0, 0));
    EXPECT_EQ(MORVEX_E_STATE, MORVEX_Start(handle, 0, 0));
    EXPECT_EQ(MORVEX_E_PARAM, MORVEX_InputData(handle, 0, nullptr, 4));
    EXPECT_EQ(MORVEX_OK, MORVEX_Release(handle));
    EXPECT_EQ(MORVEX_E_HANDLE, MORVEX_Release(handle));
    EXPECT_EQ(MORVEX_E_HANDLE, MORVEX_Start(handle, 0, 0));
    EXPECT_EQ(MORVEX_E_HANDLE, MORVEX_InputData(nullptr, 0, bytes, 4));
    EXPECT_EQ(MORVEX_E_PARAM, MORVEX_Create(nullptr, &param));
}

// A recording played in a loop reaches the transform as one stream whose clock goes back at each
// new pass: the output's times keep growing, and a pass that begins inside a group of pictures
// goes out from its first key picture, the pictures before it referring to ones never sent.
TEST(MorvexTest, StreamThatStartsOverKeepsItsTimesGrowingAndStartsAtAKeyPicture)
{
    const std::string path = testenv::Fixture("h264.ps");
    const std::vector<uint8_t> bytes = ReadFile(path);
    const int frames = FixtureFrames();
    // A pack in the middle of the stream whose first picture is not a key picture.
    std::vector<uint8_t> tail;
    int tailFrames = 0;
    int tailPictures = 0;
    for (std::size_t at = bytes.size() / 2; at + 4 < bytes.size() && tailFrames == 0; ++at) {
        if (bytes[at] != 0 || bytes[at + 1] != 0 || bytes[at + 2] != 1 || bytes[at + 3] != 0xBA)
            continue;
        tail.assign(bytes.begin() + static_cast<long>(at), bytes.end());
        const std::string tailPath = ::testing::TempDir() + "morvex_tail.ps";
        WriteFile(tailPath, tail);
        const auto packets = pstest::DemuxFirst(tailPath, true).packets;
        const auto key = std::find_if(packets.begin(), packets.end(),
                                      [](const pstest::Packet& p) { return p.keyFrame; });
        if (!packets.empty() && !packets.front().keyFrame && key != packets.end()) {
            tailFrames = static_cast<int>(packets.end() - key);
            tailPictures = static_cast<int>(packets.size());
        }
    }
    ASSERT_GT(tailFrames, 0);
    ASSERT_LT(tailFrames, frames / 2);

    const struct {
        const char* name;
        std::vector<uint8_t> second;
        int expectedFrames;
        int inputFrames;
    } cases[] = {{"whole again", bytes, 2 * frames, 2 * frames},
                 {"from a middle pack", tail, frames + tailFrames, frames + tailPictures}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> stream = bytes;
        stream.insert(stream.end(), c.second.begin(), c.second.end());
        const std::string streamPath = ::testing::TempDir() + "morvex_loop.ps";
        WriteFile(streamPath, stream);
        Collector collector;
        Transform(MakeHeader(SYSTEM_MPEG2_PS), MORVEX_TARGET_RTP, 1440, FileChunks(streamPath),
                  collector, c.expectedFrames);
        uint32_t last = 0;
        int frame = 0;
        for (const Delivered& packet : collector.Packets()) {
            if (packet.packetType != MORVEX_PACKET_VIDEO)
                continue;
            EXPECT_GE(packet.timeStamp, last) << "frame " << frame;
            last = packet.timeStamp;
            if (packet.frameStart == 1 && frame++ == frames) {
                EXPECT_EQ(packet.frameType, MORVEX_FRAME_KEY);
            }
        }
        // The second pass follows the first at the stream's pace (25 frames a second).
        EXPECT_LE(last, static_cast<uint32_t>((c.inputFrames + 2) * 40));
    }
}

// A transport stream played in a loop: the first packets of each new pass break the continuity
// counts, which the demuxer would take for a loss, flagging the last picture of the pass before
// as corrupt and saying so in the log. Every picture of both passes goes out, and nothing is
// logged.
TEST(MorvexTest, TransportStreamThatStartsOverGoesOnWithoutAComplaint)
{
    std::vector<uint8_t> stream = ReadFile(testenv::Fixture("h264.ts"));
    const std::size_t once = stream.size();
    ASSERT_EQ(once % 188, 0U);
    stream.insert(stream.end(), stream.begin(), stream.begin() + static_cast<long>(once));
    const std::string path = ::testing::TempDir() + "morvex_loop.ts";
    WriteFile(path, stream);
    const LibavLogCapture warnings(AV_LOG_WARNING);
    Collector collector;
    Transform(MakeHeader(SYSTEM_MPEG2_TS), MORVEX_TARGET_RTP, 1440, FileChunks(path), collector,
              2 * FixtureFrames());
    EXPECT_EQ(LibavLogCapture::Text(), "");
}

// A transport stream with AAC, several sound frames to a stamped packet, played three times over:
// at each new pass the sound goes on after its last frame of the pass before, never at its time.
TEST(MorvexTest, SoundOfAStreamThatStartsOverNeverRepeatsAStamp)
{
    const std::string once = ::testing::TempDir() + "morvex_aac.ts";
    CommandOutput("ffmpeg -nostdin -v error -y -i '" + testenv::Fixture("h264_aac.mp4") +
                  "' -c copy -f mpegts '" + once + "'");
    const std::vector<uint8_t> bytes = ReadFile(once);
    ASSERT_FALSE(bytes.empty());
    std::vector<uint8_t> stream;
    for (int pass = 0; pass < 3; ++pass)
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    const std::string path = ::testing::TempDir() + "morvex_aac_loop.ts";
    WriteFile(path, stream);
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_TS,
                             VIDEO_H264, AUDIO_AAC, 1, 16, 44100, 64000);
    Collector collector;
    Transform(header, MORVEX_TARGET_RTP, 1440, FileChunks(path), collector, 3 * FixtureFrames());
    uint32_t last = 0;
    int sound = 0;
    for (const Delivered& packet : collector.Packets()) {
        if (packet.packetType != MORVEX_PACKET_AUDIO)
            continue;
        if (sound++ > 0) {
            EXPECT_GT(packet.timeStamp, last) << "sound frame " << sound;
        }
        last = packet.timeStamp;
    }
    EXPECT_GT(sound, 3 * 150);
}

namespace {

// The AAC fixture as a transport stream, and as the RTP packets (raw AAC, H.264) that the transform
// makes of it: one time line from one origin, as the publisher sends them.
struct AacOverRtp {
    std::string ts;
    std::vector<std::vector<uint8_t>> packets;
    MediaHeader header;  // of the RTP
    int frames = 0;
};

AacOverRtp MakeAacOverRtp()
{
    AacOverRtp out;
    out.ts = ::testing::TempDir() + "morvex_aac_once.ts";
    CommandOutput("ffmpeg -nostdin -v error -y -i '" + testenv::Fixture("h264_aac.mp4") +
                  "' -c copy -f mpegts '" + out.ts + "'");
    out.frames =
        static_cast<int>(pstest::DemuxFirst(testenv::Fixture("h264_aac.mp4"), true).packets.size());
    out.header = MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_TS,
                             VIDEO_H264, AUDIO_AAC, 1, 16, 44100, 64000);
    Collector rtp;
    Transform(out.header, MORVEX_TARGET_RTP, 1440, FileChunks(out.ts), rtp, out.frames);
    for (const Delivered& packet : rtp.Packets()) {
        if (packet.packetType == MORVEX_PACKET_VIDEO || packet.packetType == MORVEX_PACKET_AUDIO)
            out.packets.push_back(packet.data);
    }
    out.header.systemFormat = SYSTEM_RTP;
    return out;
}

// The transport stream a TS transform makes of RTP packets, written to `name`.
std::string TransformToTs(const MediaHeader& header,
                          const std::vector<std::vector<uint8_t>>& packets, int frames,
                          const std::string& name)
{
    Collector back;
    Transform(header, MORVEX_TARGET_TS, 0, packets, back, frames);
    std::vector<uint8_t> ts;
    for (const Delivered& packet : back.Packets()) {
        if (packet.packetType == MORVEX_PACKET_VIDEO || packet.packetType == MORVEX_PACKET_AUDIO)
            ts.insert(ts.end(), packet.data.begin(), packet.data.end());
    }
    const std::string out = ::testing::TempDir() + name;
    WriteFile(out, ts);
    return out;
}

uint32_t Big32(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
           uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

void PutBig32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The earliest or the latest presentation time (s) of the first video or audio stream of a file.
double EndTime(const std::string& path, bool video, bool latest)
{
    int64_t end = latest ? INT64_MIN : INT64_MAX;
    for (const pstest::Packet& packet : pstest::DemuxFirst(path, video).packets)
        end = latest ? std::max(end, packet.pts) : std::min(end, packet.pts);
    return static_cast<double>(end) / 90000;
}

double FirstTime(const std::string& path, bool video)
{
    return EndTime(path, video, false);
}

}  // namespace

// AAC that came over RTP is raw, while a transport stream declares ADTS (stream type 0x0F): each
// frame gets the header of the stream's configuration, so players read its channels and decode
// every frame. A camera may announce stereo and send mono: the header names the channel the frames
// hold, and a player that plays it in two ears hears it in both (told stereo, it heard the right
// one silent).
TEST(MorvexTest, RawAacOverRtpGoesIntoTheTransportStreamAsAdts)
{
    const AacOverRtp input = MakeAacOverRtp();
    for (const uint8_t announced : {1, 2}) {
        SCOPED_TRACE(testing::Message() << int(announced) << " channels announced");
        MediaHeader header = input.header;
        header.audioChannels = announced;
        const std::string out =
            TransformToTs(header, input.packets, input.frames, "morvex_raw_aac.ts");
        // 4 s of 44.1 kHz sound in frames of 1024 samples: 172.
        const std::string read = CommandOutput(
            "ffprobe -v error -select_streams a:0 -count_frames -show_entries "
            "stream=channels,nb_read_frames -of csv=p=0 '" +
            out + "'");
        int channels = -1;
        int decoded = -1;
        std::sscanf(read.c_str(), "%d,%d", &channels, &decoded);
        EXPECT_EQ(1, channels) << read;
        EXPECT_GE(decoded, 165) << "decoded sound frames: " << read;
        // Played in two ears; astats gives each channel's level, the right one last.
        const std::string rightEar = CommandOutput(
            "ffmpeg -nostdin -hide_banner -i '" + out +
            "' -vn -af 'aformat=channel_layouts=stereo,astats=measure_perchannel=RMS_level:"
            "measure_overall=none' -f null - 2>&1 | grep 'RMS level dB' | tail -n 1");
        const std::size_t at = rightEar.find(':');
        ASSERT_NE(std::string::npos, at) << rightEar;
        EXPECT_GT(std::atof(rightEar.c_str() + at + 1), -40.0) << "right ear: " << rightEar;
    }
}

// A camera's tracks count their RTP times from random origins, and its sound's first packet comes
// with the pictures although it is of half a second later: the sender reports pushed among the
// packets put both on one time line, as the camera's clock has them, where their first packets'
// arrival would put the sound half a second early. So also when a track's report names an RTP
// time just before its clock wraps and its first packet comes just after: a report misread across
// the wrap lies hours off and is refused, which leaves the sound half a second early.
TEST(MorvexTest, SenderReportsLineACamerasTracksUp)
{
    const AacOverRtp input = MakeAacOverRtp();
    constexpr uint32_t kRate[2] = {90000, 44100};
    constexpr uint64_t kNtpStart = uint64_t{3900000000} << 32;
    // How far before a track's first packet its report lies, in the track's ticks.
    constexpr int64_t kReportBefore = 100;
    // The packets that go out, their kinds and relative RTP times: the sound's first half second
    // is dropped.
    struct Kept {
        int kind;
        uint32_t time;
        std::vector<uint8_t> packet;
    };
    std::vector<Kept> kept;
    std::optional<uint32_t> firstSent[2];
    std::optional<uint32_t> soundBegun;
    double keptFrom = 0;  // the first sound sent, s into the sound
    for (const std::vector<uint8_t>& packet : input.packets) {
        const int kind = (packet[1] & 0x7F) == 96 ? 0 : 1;
        const uint32_t time = Big32(packet, 4);
        if (kind == 1 && !soundBegun)
            soundBegun = time;
        if (kind == 1 && time - *soundBegun < kRate[1] / 2)
            continue;
        if (kind == 1 && !firstSent[kind])
            keptFrom = (time - *soundBegun) / static_cast<double>(kRate[1]);
        if (!firstSent[kind])
            firstSent[kind] = time;
        kept.push_back({kind, time, packet});
    }
    ASSERT_TRUE(firstSent[0] && firstSent[1]);
    // An origin that makes the track's clock wrap between its report and its first packet.
    const auto wrapsAtFirst = [&](int kind) {
        return static_cast<uint32_t>(0x100000000 - *firstSent[kind] + kReportBefore / 2);
    };
    const struct {
        const char* name;
        uint32_t origin[2];
    } cases[] = {
        {"random origins", {0x12345678, 0xC0000000}},
        {"the sound's clock wrapping after its report", {0x12345678, wrapsAtFirst(1)}},
        {"the pictures' clock wrapping after their report", {wrapsAtFirst(0), 0xC0000000}},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<uint8_t>> camera;
        std::vector<uint8_t> reports[2];
        for (const Kept& k : kept) {
            std::vector<uint8_t> packet = k.packet;
            PutBig32(packet, 4, k.time + c.origin[k.kind]);
            if (reports[k.kind].empty()) {
                const int64_t reported = int64_t{k.time} - kReportBefore;
                const uint64_t ntp =
                    kNtpStart + static_cast<uint64_t>((reported << 32) / int64_t{kRate[k.kind]});
                reports[k.kind] = media::WriteSenderReport(
                    {Big32(packet, 8), ntp, static_cast<uint32_t>(reported + c.origin[k.kind])});
            }
            camera.push_back(std::move(packet));
        }
        // The sound's first packet comes with the pictures' first, and the reports before it
        // (the sound's for a source not seen yet), so that no frame went out before them.
        const auto firstSound = std::find_if(camera.begin(), camera.end(), [](const auto& packet) {
            return (packet[1] & 0x7F) != 96;
        });
        std::vector<uint8_t> sound = *firstSound;
        camera.erase(firstSound);
        camera.insert(camera.begin() + 1, {reports[0], reports[1], sound});
        const std::string out = TransformToTs(input.header, camera, input.frames, "morvex_sr.ts");
        const double inputApart = FirstTime(input.ts, false) + keptFrom - FirstTime(input.ts, true);
        EXPECT_NEAR(FirstTime(out, false) - FirstTime(out, true), inputApart, 0.001) << c.name;
    }
}

// A camera sends its sound and pictures as it takes them, with a report of each track every
// second. Reports whose clock lies (one track a thousand seconds ahead, a random wall clock in
// each) are not believed beyond the bound, so each kind lands within 200 ms of where a camera
// with true reports has it; RTP times that wrap during the play are read with their wraps.
TEST(MorvexTest, CamerasLyingReportsKeepItsTracksWhereTrueOnesPutThem)
{
    const AacOverRtp input = MakeAacOverRtp();
    constexpr uint32_t kRate[2] = {90000, 44100};
    constexpr uint64_t kNtpStart = uint64_t{3900000000} << 32;
    enum class Clock { True, VideoAhead1000s, SoundAhead1000s, Random };
    const struct {
        const char* name;
        Clock clock;
        uint32_t origin[2];  // the tracks' RTP origins
    } cases[] = {
        {"true reports", Clock::True, {0x12345678, 0xC0000000}},
        {"true reports, RTP times wrapping 1 s in", Clock::True, {0xFFFEA070, 0xFFFF5388}},
        {"video's reports 1000 s ahead", Clock::VideoAhead1000s, {0x12345678, 0xC0000000}},
        {"sound's reports 1000 s ahead", Clock::SoundAhead1000s, {0x12345678, 0xC0000000}},
        {"a random wall clock in each report", Clock::Random, {0xFFFEA070, 0xFFFF5388}},
    };
    double truth[2] = {0, 0};  // where true reports put each kind's last frame, s
    for (const auto& c : cases) {
        std::mt19937_64 random(11);
        const auto report = [&](int kind, const std::vector<uint8_t>& packet) {
            const uint32_t time = Big32(packet, 4) - c.origin[kind];
            const bool ahead = (c.clock == Clock::VideoAhead1000s && kind == 0) ||
                               (c.clock == Clock::SoundAhead1000s && kind == 1);
            const uint64_t ntp = c.clock == Clock::Random
                                     ? random()
                                     : kNtpStart + (uint64_t{time} << 32) / kRate[kind] +
                                           (ahead ? uint64_t{1000} << 32 : 0);
            return media::WriteSenderReport({Big32(packet, 8), ntp, Big32(packet, 4)});
        };
        std::vector<std::vector<uint8_t>> camera;
        std::optional<std::vector<uint8_t>> latest[2];
        uint32_t nextReport = 0;  // RTP time of the pictures
        for (std::vector<uint8_t> packet : input.packets) {
            const int kind = (packet[1] & 0x7F) == 96 ? 0 : 1;
            const uint32_t time = Big32(packet, 4);
            PutBig32(packet, 4, time + c.origin[kind]);
            latest[kind] = packet;
            camera.push_back(packet);
            // Ahead of the first frames once both tracks have begun, and then each second.
            if (kind == 0 && time >= nextReport && latest[1]) {
                camera.push_back(report(0, *latest[0]));
                camera.push_back(report(1, *latest[1]));
                nextReport = time + kRate[0];
            }
        }
        const std::string out =
            TransformToTs(input.header, camera, input.frames, "morvex_lying_reports.ts");
        // Where each kind ends, after the reports had all the play to move it.
        const double placed[2] = {EndTime(out, true, true), EndTime(out, false, true)};
        if (c.clock == Clock::True && c.origin[0] == cases[0].origin[0])
            std::copy(std::begin(placed), std::end(placed), std::begin(truth));
        std::printf("%s: pictures %+.3f s, sound %+.3f s from where true reports put them\n",
                    c.name, placed[0] - truth[0], placed[1] - truth[1]);
        EXPECT_NEAR(placed[0], truth[0], 0.2) << c.name;
        EXPECT_NEAR(placed[1], truth[1], 0.2) << c.name;
    }
}

// A program stream stamps only some of its pictures: the others get their presentation times
// from their picture order counts, as a stream that stamps every picture has them.
TEST(MorvexTest, UnstampedPicturesGetTheirPresentationTimes)
{
    std::vector<int64_t> expected;
    for (const pstest::Packet& packet :
         pstest::DemuxFirst(testenv::Fixture("h264.ts"), true).packets)
        expected.push_back(packet.pts);
    ASSERT_GE(expected.size(), 50U);
    const auto stamped = pstest::DemuxFirst(testenv::Fixture("h264.ps"), true).packets;
    const auto unstamped = std::count_if(stamped.begin(), stamped.end(),
                                         [](const pstest::Packet& p) { return p.pts < 0; });
    ASSERT_GT(unstamped, 0) << "the fixture should leave some pictures unstamped";

    Collector collector;
    Transform(MakeHeader(SYSTEM_MPEG2_PS), MORVEX_TARGET_RTP, 1440,
              FileChunks(testenv::Fixture("h264.ps")), collector, FixtureFrames());
    std::vector<int64_t> times;
    for (const Delivered& packet : collector.Packets()) {
        if (packet.packetType == MORVEX_PACKET_VIDEO && packet.frameStart == 1)
            times.push_back(static_cast<int64_t>((uint32_t{packet.data[4]} << 24) |
                                                 (uint32_t{packet.data[5]} << 16) |
                                                 (uint32_t{packet.data[6]} << 8) | packet.data[7]));
    }
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[0], expected[i] - expected[0]) << "picture " << i;
}

// The same for H.265: in presentation order the pictures of the program stream, stamped or not,
// follow each other one frame (40 ms) apart.
TEST(MorvexTest, UnstampedH265PicturesGetTheirPresentationTimes)
{
    const std::string path = testenv::Fixture("h265.ps");
    const auto packets = pstest::DemuxFirst(path, true).packets;
    ASSERT_GE(packets.size(), 50U);
    ASSERT_GT(std::count_if(packets.begin(), packets.end(),
                            [](const pstest::Packet& p) { return p.pts < 0; }),
              0)
        << "the fixture should leave some pictures unstamped";

    Collector collector;
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_PS,
                             VIDEO_H265, 0, 0, 0, 0, 0);
    Transform(header, MORVEX_TARGET_RTP, 1440, FileChunks(path), collector,
              static_cast<int>(packets.size()));
    std::vector<uint32_t> times;
    for (const Delivered& packet : collector.Packets()) {
        if (packet.packetType == MORVEX_PACKET_VIDEO && packet.frameStart == 1)
            times.push_back((uint32_t{packet.data[4]} << 24) | (uint32_t{packet.data[5]} << 16) |
                            (uint32_t{packet.data[6]} << 8) | packet.data[7]);
    }
    ASSERT_EQ(times.size(), packets.size());
    std::sort(times.begin(), times.end());
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 3600U) << "picture " << i;
}

namespace {

// The recorders' block stream of a fixture's pictures: one video group a picture, timed from the
// first decoding time or left untimed as recorders leave it; `extras` puts a sound group and then
// bytes that are no group after some pictures; `blocks` cuts each picture into that many blocks.
std::vector<uint8_t> BlockStream(const std::vector<pstest::Packet>& pictures, bool timed,
                                 bool extras, int blocks)
{
    std::vector<uint8_t> out;
    const int64_t base = pictures.front().dts;
    uint32_t sequence = 0;
    const auto addGroup = [&](media::GroupHeader group,
                              const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& parts) {
        group.sequence = sequence++;
        group.blockCount = static_cast<uint32_t>(parts.size());
        uint8_t head[media::kGroupHeaderSize];
        media::PackGroupHeader(group, head);
        out.insert(out.end(), head, head + sizeof head);
        for (const auto& [type, payload] : parts) {
            uint8_t blockHead[media::kBlockHeaderSize];
            media::PackBlockHeader({type, static_cast<uint32_t>(payload.size())}, blockHead);
            out.insert(out.end(), blockHead, blockHead + sizeof blockHead);
            out.insert(out.end(), payload.begin(), payload.end());
        }
    };
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const pstest::Packet& picture = pictures[i];
        media::GroupHeader group;
        group.type = media::kVideoGroup;
        group.width = 320;
        group.height = 240;
        group.frameRate = 25;
        group.presentationMs = timed ? static_cast<uint32_t>((picture.pts - base) / 90) : 0;
        group.decodeMs = timed ? static_cast<uint32_t>((picture.dts - base) / 90) : 0;
        const uint16_t type = picture.keyFrame ? media::BLOCK_VIDEO_KEY : media::BLOCK_VIDEO;
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> parts;
        const std::size_t size = picture.data.size();
        for (int part = 0; part < blocks; ++part)
            parts.push_back(
                {type,
                 {picture.data.begin() + static_cast<long>(size * part / blocks),
                  picture.data.begin() + static_cast<long>(size * (part + 1) / blocks)}});
        addGroup(group, parts);
        if (extras && i % 5 == 2) {
            media::GroupHeader sound;
            sound.type = media::kAudioGroup;
            addGroup(sound, {{media::BLOCK_AUDIO, std::vector<uint8_t>(640, 0xD5)}});
            out.insert(out.end(), 37, 0x5A);
        }
    }
    return out;
}

}  // namespace

// The recorders' block stream in, in chunks that cut its groups anywhere: each picture goes out
// once, in presentation order one frame (40 ms) after the other, also across a second pass from
// the stream's start (which begins with its key picture) and for a recorder's untimed groups;
// sound groups and bytes that are no group are passed over.
TEST(MorvexTest, BlockStreamPicturesGoOutTimedAndInOrder)
{
    // A stream whose every picture is stamped, pictures decoded ahead of their showing included.
    const auto pictures = pstest::DemuxFirst(testenv::Fixture("h264.ts"), true).packets;
    ASSERT_GT(pictures.size(), 50U);
    ASSERT_TRUE(pictures.front().keyFrame);
    const struct {
        const char* name;
        bool timed;
        bool extras;
        int blocks;
        int passes;
    } cases[] = {{"timed, played twice", true, false, 1, 2},
                 {"a recorder's untimed groups, played twice", false, false, 1, 2},
                 {"sound groups and damaged bytes between pictures", true, true, 1, 1},
                 {"each picture over three blocks", true, false, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pass = BlockStream(pictures, c.timed, c.extras, c.blocks);
        std::vector<std::vector<uint8_t>> chunks;
        for (int n = 0; n < c.passes; ++n)
            for (std::size_t at = 0; at < pass.size(); at += 1000)
                chunks.emplace_back(
                    pass.begin() + static_cast<long>(at),
                    pass.begin() + static_cast<long>(std::min(pass.size(), at + 1000)));
        Collector collector;
        const int expected = c.passes * static_cast<int>(pictures.size());
        Transform(MakeHeader(SYSTEM_NATIVE), MORVEX_TARGET_RTP, 1440, chunks, collector, expected);
        std::vector<uint32_t> times;
        for (const Delivered& packet : collector.Packets()) {
            EXPECT_NE(packet.packetType, MORVEX_PACKET_AUDIO);
            if (packet.packetType != MORVEX_PACKET_VIDEO || packet.frameStart != 1)
                continue;
            if (times.size() % pictures.size() == 0) {
                EXPECT_EQ(packet.frameType, MORVEX_FRAME_KEY) << "picture " << times.size();
            }
            times.push_back((uint32_t{packet.data[4]} << 24) | (uint32_t{packet.data[5]} << 16) |
                            (uint32_t{packet.data[6]} << 8) | packet.data[7]);
        }
        ASSERT_EQ(times.size(), static_cast<std::size_t>(expected));
        std::sort(times.begin(), times.end());
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_EQ(times[i] - times[i - 1], 3600U) << "picture " << i;
    }
}

namespace {

// Whether a transport packet begins a PES packet (a payload unit), and its PID.
bool StartsPayload(const uint8_t* packet)
{
    return (packet[1] & 0x40) != 0;
}

uint16_t Pid(const uint8_t* packet)
{
    return static_cast<uint16_t>((packet[1] & 0x1F) << 8 | packet[2]);
}

// A camera's transport stream whose PES packets declare their lengths, pictures too, cut by a stop
// in the middle of a picture's packet: the input ends quietly, the cut picture goes without being
// reported as corrupt (nor handed on broken), and every whole picture before it goes out.
TEST(MorvexTest, StopInsideAPacketOfDeclaredLengthEndsQuietly)
{
    const std::string path = ::testing::TempDir() + "morvex_declared.ts";
    ASSERT_EQ(
        CommandOutput("ffmpeg -hide_banner -loglevel error -nostdin -y -i '" +
                      testenv::Fixture("h264.ts") +
                      "' -c copy -omit_video_pes_length 0 -f mpegts '" + path + "' && echo made"),
        "made");
    std::vector<uint8_t> stream = ReadFile(path);
    ASSERT_EQ(stream.size() % 188, 0U);
    // ffmpeg's PID of the first stream.
    const uint16_t video = 0x100;
    // Past the start of a picture's packet, before its end.
    std::size_t cut = stream.size() / 2 / 188 * 188;
    while (Pid(&stream[cut]) != video || StartsPayload(&stream[cut]))
        cut += 188;
    stream.resize(cut);
    // Every picture begun before the cut but the last, which it cuts.
    int pictures = -1;
    for (std::size_t at = 0; at < cut; at += 188)
        pictures += Pid(&stream[at]) == video && StartsPayload(&stream[at]) ? 1 : 0;
    const LibavLogCapture warnings(AV_LOG_WARNING);
    Collector collector;
    Transform(MakeHeader(SYSTEM_MPEG2_TS), MORVEX_TARGET_RTP, 1440, {stream}, collector, pictures);
    EXPECT_EQ(LibavLogCapture::Text(), "");
}

// Feeds `chunks` of `header`'s stream in one burst through a transform to a transport stream,
// marked live or not: how far apart the pictures' times lie (ms), and how long the feeding took.
struct BurstSpan {
    int64_t spanMs = 0;
    int64_t fedMs = 0;
    std::size_t pictures = 0;
};

BurstSpan FeedInABurst(const MediaHeader& header, const std::vector<std::vector<uint8_t>>& chunks,
                       bool live)
{
    BurstSpan out;
    MorvexCreateParam param{&header, 40, MORVEX_TARGET_TS, 0, 0, {}};
    param.reserved[MORVEX_PARAM_LIVE] = live ? 1 : 0;
    Collector collector;
    void* handle = nullptr;
    EXPECT_EQ(MORVEX_OK, MORVEX_Create(&handle, &param));
    EXPECT_EQ(MORVEX_OK,
              MORVEX_RegisterDetailDataCallBack(handle, &Collector::OnPacket, &collector));
    EXPECT_EQ(MORVEX_OK, MORVEX_Start(handle, 0, 0));
    const auto start = std::chrono::steady_clock::now();
    for (const auto& chunk : chunks)
        EXPECT_EQ(MORVEX_OK,
                  MORVEX_InputData(handle, 0, chunk.data(), static_cast<int>(chunk.size())));
    EXPECT_EQ(MORVEX_OK, MORVEX_Stop(handle));
    out.fedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count();
    EXPECT_EQ(MORVEX_OK, MORVEX_Release(handle));
    std::vector<uint32_t> times;
    for (const Delivered& packet : collector.Packets())
        if (packet.packetType == MORVEX_PACKET_VIDEO && packet.frameStart == 1)
            times.push_back(packet.timeStamp);
    out.pictures = times.size();
    if (!times.empty())
        out.spanMs = *std::max_element(times.begin(), times.end()) -
                     *std::min_element(times.begin(), times.end());
    return out;
}

// A camera whose clock runs ten times fast, fed in a burst, over RTP (as pulled over RTSP) and in a
// transport stream (as pulled over HTTP): a live source's pictures are held within 3 s of their
// arrival (pictures shown before the newest up to a few pictures behind it), however far the
// clock claims they lie; the same stream as a recording fed faster than real time keeps its
// stamps.
TEST(MorvexTest, LiveSourceIsHeldToItsArrivalAndARecordingKeepsItsStamps)
{
    // RTP: the packets of a program stream, their clock made to race.
    Collector recorded;
    const auto rtpFrames = pstest::DemuxFirst(testenv::Fixture("h264.ps"), true).packets.size();
    Transform(MakeHeader(SYSTEM_MPEG2_PS), MORVEX_TARGET_RTP, 1440,
              FileChunks(testenv::Fixture("h264.ps")), recorded, static_cast<int>(rtpFrames));
    std::vector<std::vector<uint8_t>> rtp = Payloads(recorded.Packets(), MORVEX_PACKET_VIDEO);
    ASSERT_FALSE(rtp.empty());
    const auto stampOf = [](const std::vector<uint8_t>& packet) {
        return static_cast<uint32_t>(packet[4] << 24 | packet[5] << 16 | packet[6] << 8 |
                                     packet[7]);
    };
    const uint32_t first = stampOf(rtp.front());
    uint32_t span = 0;
    for (std::vector<uint8_t>& packet : rtp) {
        const uint32_t raced = first + (stampOf(packet) - first) * 10;
        span = std::max(span, raced - first);
        for (int byte = 0; byte < 4; ++byte)
            packet[4 + byte] = static_cast<uint8_t>(raced >> (24 - 8 * byte));
    }
    // A transport stream of 100 pictures stamped 0.4 s apart.
    const std::string ts = ::testing::TempDir() + "morvex_racing_clock.ts";
    CommandOutput(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=25 "
        "-frames:v 100 -vf setpts=PTS*10 -fps_mode passthrough -c:v libx264 "
        "-preset ultrafast -g 25 -f mpegts '" +
        ts + "'");
    const struct {
        const char* name;
        MediaHeader header;
        std::vector<std::vector<uint8_t>> chunks;
        std::size_t pictures;
        int64_t claimedMs;
    } cases[] = {
        {"RTP", MakeHeader(SYSTEM_RTP), rtp, rtpFrames, span / 90},
        {"transport stream", MakeHeader(SYSTEM_MPEG2_TS), FileChunks(ts), 100, 99 * 400},
    };
    for (const auto& c : cases) {
        ASSERT_GT(c.claimedMs, 20000) << c.name << ": the clock claims well beyond the bound";
        for (const bool live : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (live ? ", live" : ", recording"));
            const BurstSpan fed = FeedInABurst(c.header, c.chunks, live);
            EXPECT_EQ(c.pictures, fed.pictures);
            if (live)
                EXPECT_LE(fed.spanMs, fed.fedMs + 3000 + 200);
            else
                EXPECT_GE(fed.spanMs, c.claimedMs * 9 / 10);
        }
    }
}

}  // namespace
