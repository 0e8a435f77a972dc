// A fixture's video as the RTP packets a publisher would push (1440 bytes at most), with its
// parameter sets for the stream description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/HighRatePictures.h"

namespace pellitonhost {

struct RtpTestStream {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<bool> frameStart;  // the packet begins a frame
    std::string codec;             // "H264" or "H265"
    std::vector<uint8_t> sps;      // with a start code, as hosts hand it over; H.265: VPS, SPS
    std::vector<uint8_t> pps;
    int frames = 0;
    int audioPayloadType = -1;  // -1: video only
    int audioPackets = 0;
};

RtpTestStream PackVideo(const std::string& path, uint32_t ssrc, const std::string& codec = "H264");
// Adds A-law audio (payload type 8, 20 ms a packet) over the video's time, each packet before
// the video packets that follow it in time, as a live source interleaves them.
void AddAudio(RtpTestStream& stream, uint32_t ssrc);
// The pictures of pstest::HighRatePictures (by default a 40 Mbit/s 4K camera's).
RtpTestStream HighRateStream(int seconds, uint32_t ssrc, const pstest::PictureShape& shape = {});
// A 10 s H.264 program stream (25 frames per second, key frame every second) in the test's
// temporary folder, made once.
std::string TenSecondProgramStream();
// A 4 s H.265 transport stream (25 frames per second, key frame every second), made once.
std::string FourSecondH265Stream();

}  // namespace pellitonhost
