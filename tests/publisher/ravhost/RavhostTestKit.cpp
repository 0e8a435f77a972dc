/*
 * Builds timed lists of RTP packets from media files and plays them into a publish point. The
 * stream makers all go through PackVideoFrames and PackInto, which count the frames and give each
 * packet a send time on a 90 kHz clock; MakeStream adds sound and merges the two by that time.
 * StartedPublish opens a publish from the stream's header and parameter sets, and Push then sends
 * the packets of the same stream. On the receiving side FfmpegDecode runs a command and counts its
 * output lines, and WaitFor polls a condition.
 */
#include "RavhostTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "RunCommand.h"
#include "media/rtp/RtpCodecFactory.h"
#include "testkit/BigPictures.h"
#include "testkit/FfmpegMedia.h"

namespace ravhosttest {

namespace {
constexpr std::size_t kMaxPayload = 1440 - 12;
// How late a pushed packet may leave and the next ones still make up for it: a sleep's own
// lateness, not a stall.
constexpr std::chrono::milliseconds kPushSlack{100};

// Packs one frame and appends its packets. lastSendTime is carried from frame to frame by the
// caller, one variable per medium, and starts at -1 for "none yet".
void PackInto(TestStream& stream, media::RtpPacker& packer, const pstest::Packet& frame, bool video,
              uint32_t clock, int64_t& lastSendTime)
{
    media::AccessUnit unit;
    unit.data = frame.data;
    // Container times are in 90 kHz ticks and are rescaled to the codec's RTP clock: a pts of 1800
    // (20 ms) becomes 160 at 8000 Hz, while video at 90000 keeps its value.
    unit.timestamp = static_cast<uint32_t>(frame.pts * clock / 90000);
    unit.keyFrame = video ? frame.keyFrame : true;
    // A frame the packer does not take is left out of the frame counts too, so these stay
    // comparable with what a receiver decodes.
    if (!packer.Feed(unit))
        return;
    (video ? stream.videoFrames : stream.audioFrames) += 1;
    // Packets leave in decoding order: the decoding time (the previous frame's when the container
    // gives none) orders video against audio and never goes back.
    int64_t sendTime = video ? frame.dts : frame.pts;
    // A negative time counts as missing. The first frame has no predecessor to borrow from and
    // falls back to its pts.
    if (sendTime < 0)
        sendTime = lastSendTime >= 0 ? lastSendTime : frame.pts;
    sendTime = std::max(sendTime, lastSendTime);
    lastSendTime = sendTime;
    std::vector<uint8_t> packet;
    // One frame may give many packets; all of them share its send time, so Push sends them back to
    // back.
    while (packer.Pull(packet))
        stream.packets.push_back({packet, video, sendTime});
}

// The stream's header and its video, from the frames.
TestStream PackVideoFrames(const std::vector<pstest::Packet>& frames, uint16_t audioCodec)
{
    TestStream stream;
    // The same rule as in MakeStream, which uses the rate as the audio RTP clock: the two must
    // agree, or the header would describe another clock than the packets carry.
    const uint32_t rate = audioCodec == AUDIO_AAC ? 44100 : audioCodec != 0 ? 8000 : 0;
    stream.header =
        MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_RTP, VIDEO_H264, audioCodec,
                    audioCodec != 0 ? 1 : 0, audioCodec != 0 ? 16 : 0, rate, 0);
    media::RtpPackerConfig videoConfig;
    videoConfig.payloadType = 96;
    videoConfig.ssrc = 0x11110001u;
    videoConfig.maxPayloadSize = kMaxPayload;
    auto video = media::CreateRtpPacker("H264", videoConfig);
    int64_t videoTime = -1;
    for (const pstest::Packet& frame : frames)
        PackInto(stream, *video, frame, true, 90000, videoTime);
    // Read after the loop because videoConfig carries no parameter sets: the packer has them only
    // from the frames it was fed.
    const media::ParameterSets sets = video->GetParameterSets();
    stream.sps = {0, 0, 0, 1};
    stream.sps.insert(stream.sps.end(), sets.sps.begin(), sets.sps.end());
    stream.pps = {0, 0, 0, 1};
    stream.pps.insert(stream.pps.end(), sets.pps.begin(), sets.pps.end());
    return stream;
}
}  // namespace

TestStream HighRateStream(int seconds, const pstest::PictureShape& shape)
{
    return PackVideoFrames(pstest::HighRatePictures(seconds, shape).packets, 0);
}

TestStream MakeStream(const std::string& path, uint16_t audioCodec)
{
    TestStream stream = PackVideoFrames(pstest::DemuxFirst(path, true).packets, audioCodec);
    const uint32_t rate = audioCodec == AUDIO_AAC ? 44100 : audioCodec != 0 ? 8000 : 0;
    if (audioCodec != 0) {
        media::RtpPackerConfig audioConfig;
        // 8 and 0 are the static RTP payload types of A-law and mu-law; another codec gets 97, a
        // dynamic one that differs from the video's 96.
        audioConfig.payloadType = audioCodec == AUDIO_G711_ALAW   ? 8
                                  : audioCodec == AUDIO_G711_ULAW ? 0
                                                                  : 97;
        audioConfig.ssrc = 0x22220002u;
        audioConfig.maxPayloadSize = kMaxPayload;
        auto audio = media::CreateRtpPacker(media::RtpEncodingName(audioCodec), audioConfig);
        int64_t audioTime = -1;
        // The file is demuxed a second time for its sound. The audio packets all land behind the
        // video ones here, and the sort below interleaves them.
        for (const pstest::Packet& frame : pstest::DemuxFirst(path, false).packets)
            PackInto(stream, *audio, frame, false, rate, audioTime);
    }
    // The sort has to be stable: packets of one frame have equal times and must keep their order,
    // as their sequence numbers were given when they were packed. At equal times video stays ahead
    // of audio.
    std::stable_sort(
        stream.packets.begin(), stream.packets.end(),
        [](const Packet& a, const Packet& b) { return a.sendTime90k < b.sendTime90k; });
    return stream;
}

TestStream MakeBigPictureStream(const std::string& path, int count, std::size_t bytes)
{
    return PackVideoFrames(pstest::BigPictures(path, count, bytes).packets, 0);
}

std::string NoisyProgramStream()
{
    const std::string path = ::testing::TempDir() + "ravhost_noise.ps";
    struct stat info;
    // A file left by an earlier run is used again, so after a change to the ffmpeg options the old
    // one has to be deleted first.
    if (stat(path.c_str(), &info) != 0) {
        // Written aside and renamed, so a test of another build never reads half a file.
        const std::string part = path + "." + std::to_string(getpid());
        RunCommand(
            "ffmpeg -v error -nostdin -y -f lavfi -i "
            "'testsrc2=size=320x240:rate=25:duration=4,noise=alls=60:allf=t' "
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -bf 0 -f mpeg '" +
            part + "'");
        // The rename stays within one directory, so it replaces the name in one step; the process
        // id keeps two writers off each other's partial file.
        std::rename(part.c_str(), path.c_str());
    }
    return path;
}

bool Push(RVH_PUBLISH publish, const TestStream& stream, double speed)
{
    // A live source: each packet leaves at its own time, as the publisher paces a file. One
    // that leaves late (a loaded machine) puts the later ones off as much, as a camera does: the
    // stream never comes faster than its pace.
    auto start = std::chrono::steady_clock::now();
    const int64_t first = stream.packets.empty() ? 0 : stream.packets.front().sendTime90k;
    for (const Packet& packet : stream.packets) {
        // There are 0.09 ticks in a microsecond: a packet 3600 ticks after the first is due 40 ms
        // after start, or 20 ms at speed 2. Counting from the first packet lets a stream begin at
        // any time stamp.
        const auto due =
            start + std::chrono::microseconds(static_cast<int64_t>(
                        static_cast<double>(packet.sendTime90k - first) / 0.09 / speed));
        std::this_thread::sleep_until(due);
        // Lateness beyond the slack moves the whole remaining schedule: a packet 250 ms late
        // shifts start by 150 ms, and the last 100 ms may still be caught up.
        start += std::max(std::chrono::steady_clock::duration::zero(),
                          std::chrono::steady_clock::now() - due - kPushSlack);
        if (RVH_InputData(publish, 0, packet.bytes.data(),
                          static_cast<int32_t>(packet.bytes.size())) != RVH_OK)
            return false;
    }
    return true;
}

// The result only points at the stream's header and the name's characters, so both must outlive
// its use; do not pass a temporary name and keep the info.
RvhPublishInfo PublishInfo(int32_t type, const TestStream& stream, const std::string& name)
{
    return RvhPublishInfo{type,        0, 40, &stream.header, static_cast<int32_t>(name.size()),
                          name.c_str()};
}

RVH_PUBLISH StartedPublish(int32_t type, const TestStream& stream, const std::string& name)
{
    const RvhPublishInfo info = PublishInfo(type, stream, name);
    RVH_PUBLISH publish = RVH_CreatePublish(&info);
    // Zeroed first, because a type without a branch below, such as RTMP, is passed on with an
    // empty body.
    RvhPublishParam param{};
    param.type = type;
    if (type == RVH_PUBLISH_HLS) {
        param.body.hls = HlsPublishParam{1, 2};
    } else if (type == RVH_PUBLISH_RTSP) {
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
    // The order matters: the parameters are set between creation and start, and the first failing
    // step keeps the later ones from running.
    if (publish == nullptr || RVH_SetPublishParam(publish, &param) != RVH_OK ||
        RVH_StartPublish(publish) != RVH_OK)
        return nullptr;
    return publish;
}

bool WaitFor(const std::function<bool()>& pred, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The condition is tested before the clock, so it is evaluated at least once even with a bound
    // of zero. A pred that blocks is not interrupted.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string RunCommand(const std::string& command)
{
    return testnet::RunCommand(command);
}

int FramecrcCount(const std::string& text, int index)
{
    std::istringstream lines(text);
    std::string line;
    // The comma is part of the prefix so that stream 1 does not also match lines of stream 10. The
    // header lines of framecrc begin with '#' and are not counted.
    const std::string prefix = std::to_string(index) + ",";
    int count = 0;
    while (std::getline(lines, line))
        count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

Decoded FfmpegDecode(const std::string& url, const std::string& inputOptions)
{
    // framecrc lists every decoded frame; video is mapped first, audio second when there is one.
    const std::string out =
        RunCommand("timeout 60 ffmpeg -v warning -nostdin " + inputOptions + " -i '" + url +
                   "' -map 0:v -map 0:a? -fps_mode passthrough -f framecrc - "
                   "2>>/tmp/pubserver_ff.log; echo exit=$?");
    Decoded decoded;
    // The shell prints ffmpeg's exit status as the last line, since the pipe would otherwise only
    // show the text. A run cut off by timeout ends with exit=124 and leaves both counts at -1.
    if (out.find("exit=0") == std::string::npos)
        return decoded;
    // The index follows the order of the -map options. Without sound the optional mapping adds no
    // stream and audio becomes 0, not -1.
    decoded.video = FramecrcCount(out, 0);
    decoded.audio = FramecrcCount(out, 1);
    return decoded;
}

}  // namespace ravhosttest
