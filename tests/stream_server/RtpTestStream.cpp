#include "RtpTestStream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "PellitonHostKit.h"
#include "media/rtp/RtpCodecFactory.h"
#include "media/rtp/RtpPacket.h"
#include "testkit/FfmpegMedia.h"

namespace pellitonhost {

namespace {
// Packs the frames into a stream of that codec.
RtpTestStream PackFrames(const std::vector<pstest::Packet>& frames, uint32_t ssrc,
                         const std::string& codec)
{
    RtpTestStream stream;
    stream.codec = codec;
    media::RtpPackerConfig config;
    config.payloadType = 96;
    config.ssrc = ssrc;
    config.maxPayloadSize = 1440 - 12;
    auto packer = media::CreateRtpPacker(codec.c_str(), config);
    uint32_t last = 0;
    for (const pstest::Packet& frame : frames) {
        media::AccessUnit unit;
        unit.data = frame.data;
        // A program stream need not time every frame: one without is shown one frame after the
        // frame before it in decoding order (25 frames per second), as a B-frame between them is.
        unit.timestamp = frame.pts >= 0 ? static_cast<uint32_t>(frame.pts) : last + 3600;
        last = unit.timestamp;
        unit.keyFrame = frame.keyFrame;
        if (!packer->Feed(unit))
            continue;
        ++stream.frames;
        std::vector<uint8_t> packet;
        bool first = true;
        while (packer->Pull(packet)) {
            stream.packets.push_back(packet);
            stream.frameStart.push_back(first);
            first = false;
        }
    }
    const media::ParameterSets sets = packer->GetParameterSets();
    if (!sets.vps.empty()) {
        stream.sps = {0, 0, 0, 1};
        stream.sps.insert(stream.sps.end(), sets.vps.begin(), sets.vps.end());
    }
    stream.sps.insert(stream.sps.end(), {0, 0, 0, 1});
    stream.sps.insert(stream.sps.end(), sets.sps.begin(), sets.sps.end());
    stream.pps = {0, 0, 0, 1};
    stream.pps.insert(stream.pps.end(), sets.pps.begin(), sets.pps.end());
    return stream;
}
}  // namespace

RtpTestStream PackVideo(const std::string& path, uint32_t ssrc, const std::string& codec)
{
    return PackFrames(pstest::DemuxFirst(path, true).packets, ssrc, codec);
}

RtpTestStream HighRateStream(int seconds, uint32_t ssrc, const pstest::PictureShape& shape)
{
    return PackFrames(pstest::HighRatePictures(seconds, shape).packets, ssrc, "H264");
}

void AddAudio(RtpTestStream& stream, uint32_t ssrc)
{
    constexpr int kPayloadType = 8;
    constexpr uint32_t kSamples = 160;  // 20 ms at 8 kHz
    constexpr uint8_t kSilence = 0xD5;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<bool> frameStart;
    uint32_t first = 0;
    int32_t latest = 0;      // 90 kHz after the first video packet
    uint32_t audioTime = 0;  // 8 kHz
    uint16_t sequence = 0;
    for (std::size_t i = 0; i < stream.packets.size(); ++i) {
        const std::vector<uint8_t>& video = stream.packets[i];
        const uint32_t time =
            static_cast<uint32_t>(video[4] << 24 | video[5] << 16 | video[6] << 8 | video[7]);
        if (i == 0)
            first = time;
        // Frames shown before the first one (and those without a time) do not move it on.
        latest = std::max(latest, static_cast<int32_t>(time - first));
        while (static_cast<int64_t>(audioTime) * 90 / 8 <= latest) {
            std::vector<uint8_t> audio;
            media::AppendRtpHeader(audio, kPayloadType, sequence == 0, sequence, audioTime, ssrc);
            audio.resize(12 + kSamples, kSilence);
            packets.push_back(std::move(audio));
            frameStart.push_back(false);
            ++sequence;
            audioTime += kSamples;
        }
        packets.push_back(video);
        frameStart.push_back(stream.frameStart[i]);
    }
    stream.packets = std::move(packets);
    stream.frameStart = std::move(frameStart);
    stream.audioPayloadType = kPayloadType;
    stream.audioPackets = sequence;
}

namespace {
// The file in the test's temporary folder, made by the ffmpeg arguments the first time. Tests
// run in parallel: it appears whole or not at all.
std::string MadeOnce(const std::string& name, const std::string& arguments)
{
    const std::string path = ::testing::TempDir() + name;
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return path;
    const std::string part = path + "." + std::to_string(getpid());
    RunCommand("ffmpeg -v error -nostdin -y " + arguments + " '" + part + "'");
    rename(part.c_str(), path.c_str());
    return path;
}
}  // namespace

std::string FourSecondH265Stream()
{
    return MadeOnce("pelliton_four_seconds.ts",
                    "-f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -c:v libx265 -preset "
                    "ultrafast -x265-params keyint=25:bframes=0:log-level=error -pix_fmt yuv420p "
                    "-f mpegts");
}

std::string TenSecondProgramStream()
{
    return MadeOnce("pelliton_ten_seconds.ps",
                    "-f lavfi -i testsrc2=size=320x240:rate=25:duration=10 -c:v libx264 -preset "
                    "veryfast -pix_fmt yuv420p -g 25 -bf 2 -f mpeg");
}

}  // namespace pellitonhost
