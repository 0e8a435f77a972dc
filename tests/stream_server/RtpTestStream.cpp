#include "RtpTestStream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "PellitonHostKit.h"
#include "media/rtp/RtpCodecFactory.h"
#include "testkit/FfmpegMedia.h"

namespace pellitonhost {

RtpTestStream PackVideo(const std::string& path, uint32_t ssrc)
{
    RtpTestStream stream;
    media::RtpPackerConfig config;
    config.payloadType = 96;
    config.ssrc = ssrc;
    config.maxPayloadSize = 1440 - 12;
    auto packer = media::CreateRtpPacker("H264", config);
    for (const pstest::Packet& frame : pstest::DemuxFirst(path, true).packets) {
        media::AccessUnit unit;
        unit.data = frame.data;
        unit.timestamp = static_cast<uint32_t>(frame.pts);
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
    stream.sps = {0, 0, 0, 1};
    stream.sps.insert(stream.sps.end(), sets.sps.begin(), sets.sps.end());
    stream.pps = {0, 0, 0, 1};
    stream.pps.insert(stream.pps.end(), sets.pps.begin(), sets.pps.end());
    return stream;
}

std::string TenSecondProgramStream()
{
    const std::string path = ::testing::TempDir() + "pelliton_ten_seconds.ps";
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        RunCommand(
            "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=10 "
            "-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -bf 2 -f mpeg '" +
            path + "'");
    return path;
}

}  // namespace pellitonhost
