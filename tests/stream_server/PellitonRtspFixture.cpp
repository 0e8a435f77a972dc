/*
 * Runs an RTSP server for each test and plays both ends around it: the host that publishes and
 * pushes RTP packets, and an ffmpeg client that decodes them. SetUp leaves the server listening on
 * m_port, Publish returns a started slot, Push feeds it frame by frame, and Url gives clients the
 * address. Messages from the module reach the test through a Reports object that the test owns.
 */
#include "PellitonRtspFixture.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "WaitUntil.h"

namespace pellitonhost {

// `user` is the Reports pointer given to Publish, so that object must outlive the publish. Only a
// text of exactly "PLAY" counts as a play; every text is appended, without a separator.
int RecordMessage(int32_t, const char* text, void* user)
{
    auto* reports = static_cast<Reports*>(user);
    if (strcmp(text, "PLAY") == 0)
        ++reports->plays;
    std::lock_guard<std::mutex> guard(reports->lock);
    reports->texts += text;
    return 0;
}

SrtpKeyBlock KeyBlock(uint32_t ssrc, uint8_t seed)
{
    SrtpKeyBlock block{};
    block.ssrcKind = 1;
    block.ssrc = ssrc;
    block.services = 3;
    block.cipherType = 1;
    block.cipherKeyLength = 30;
    block.authType = 3;
    block.authKeyLength = 20;
    block.tagLength = 10;
    // Every seventh byte, from the first on, is zero, so a key handled as a C string would be cut
    // short. The others wrap at 256: with seed 7, byte 1 is 20 and byte 20 is 267 - 256 = 11.
    for (int i = 0; i < 30; ++i)
        block.key[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : seed + i * 13);
    return block;
}

int FfmpegDecodedFrames(const std::string& transport, const std::string& url, std::string* errors)
{
    // Process id and transport keep the logs of test processes running side by side apart.
    const std::string errorPath = ::testing::TempDir() + "pelliton_ffmpeg_" +
                                  std::to_string(getpid()) + "_" + transport + ".log";
    // framecrc prints one line per frame. Mapping only video keeps sound out of the count, and
    // passthrough keeps ffmpeg from duplicating or dropping frames to even out the rate. After 60
    // seconds the run is ended, and what was printed is counted.
    const std::string out = RunCommand(
        "timeout 60 ffmpeg -v error -nostdin -buffer_size 4194304 -rtsp_transport " + transport +
        " -i '" + url + "' -map 0:v -fps_mode passthrough -f framecrc - 2>'" +
        (errors != nullptr ? errorPath : "/dev/null") + "'");
    if (errors != nullptr) {
        std::ifstream file(errorPath);
        *errors = std::string(std::istreambuf_iterator<char>(file), {});
        unlink(errorPath.c_str());
    }
    std::istringstream lines(out);
    std::string line;
    int count = 0;
    // Lines starting with '#' are framecrc's header, not frames.
    while (std::getline(lines, line))
        count += !line.empty() && line[0] != '#' ? 1 : 0;
    return count;
}

// UDP gets the slower pace because it has no flow control: a burst the receiver cannot take is
// lost.
std::chrono::milliseconds PeerPace(const std::string& transport)
{
    return std::chrono::milliseconds(transport == "udp" ? 20 : 4);
}

std::string SessionOf(const RtspReply& reply)
{
    const std::string session = reply.Header("Session");
    // "abc;timeout=60" gives "abc"; without a semicolon, find returns npos and the whole value is
    // kept.
    return session.substr(0, session.find(';'));
}

void PellitonRtsp::SetUp()
{
    m_port = FreeTcpPort();
    ASSERT_EQ(PEL_OK, HLS_RVH_Create(PEL_SERVER_RTSP, m_port));
    ASSERT_EQ(PEL_OK, HLS_RVH_Start(4));
}

void PellitonRtsp::TearDown()
{
    // The result is ignored because a test may have stopped the server itself; Destory must still
    // succeed.
    HLS_RVH_Stop();
    EXPECT_EQ(PEL_OK, HLS_RVH_Destory());
}

int32_t PellitonRtsp::Publish(const std::string& name, const RtpTestStream& stream,
                              Reports* reports)
{
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_RTP, VIDEO_H264, 0,
                             0, 0, 0, 0);
    const PelPublishInfo info = PublishInfo(header, name);
    const int32_t slot = HLS_RVH_CreatePublish(&info);
    EXPECT_GE(slot, 0) << name;
    RtspMediaDesc desc{};
    desc.videoCodec = stream.codec == "H265" ? VIDEO_H265 : VIDEO_H264;
    desc.videoPayloadType = 96;
    // The description borrows the stream's SPS and PPS buffers, so `stream` has to stay alive
    // through the SetPublishParam call.
    desc.sps = stream.sps.data();
    desc.spsLength = static_cast<int32_t>(stream.sps.size());
    desc.pps = stream.pps.data();
    desc.ppsLength = static_cast<int32_t>(stream.pps.size());
    desc.videoKey = KeyBlock(0x5EC0A11u, 7);
    // A negative payload type means a stream without sound, whose audio fields stay zero. The
    // different seed gives sound a key unlike the pictures' one.
    if (stream.audioPayloadType >= 0) {
        desc.audioCodec = AUDIO_G711_ALAW;
        desc.audioPayloadType = stream.audioPayloadType;
        desc.audioKey = KeyBlock(0xA0D10u, 9);
    }
    EXPECT_EQ(PEL_OK, HLS_RVH_SetPublishParam(slot, 2, &desc, sizeof desc));
    if (reports != nullptr) {
        EXPECT_EQ(PEL_OK, HLS_RVH_SetMsgCallBack(slot, &RecordMessage, reports));
    }
    EXPECT_EQ(PEL_OK, HLS_RVH_StartPublish(slot));
    return slot;
}

// Starts at packet `first`, so a test can push a stream in parts. The pause comes before each
// frame's first packet, and the frame's other packets follow at once: two frames of three packets
// at 40 ms take at least 80 ms.
void PellitonRtsp::Push(int32_t slot, const RtpTestStream& stream,
                        std::chrono::milliseconds perFrame, std::size_t first,
                        const std::function<bool(std::size_t)>& ready)
{
    for (std::size_t i = first; i < stream.packets.size(); ++i) {
        if (stream.frameStart[i]) {
            std::this_thread::sleep_for(perFrame);
            if (ready)
                testnet::WaitUntil([&] { return ready(i); }, std::chrono::seconds(5));
        }
        EXPECT_EQ(PEL_OK, HLS_RVH_InputData(slot, 0, stream.packets[i].data(),
                                            static_cast<int32_t>(stream.packets[i].size())));
    }
}

std::string PellitonRtsp::Url(const std::string& path) const
{
    return "rtsp://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

}  // namespace pellitonhost
