// FFmpeg on both sides of the program-stream tests: packets demuxed from the generated media,
// and what FFmpeg makes of a program stream we wrote.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pstest {

struct Packet {
    std::vector<uint8_t> data;
    int64_t pts = -1;  // 90 kHz
    int64_t dts = -1;
    bool keyFrame = false;
};

struct Demuxed {
    std::vector<Packet> packets;
    std::vector<uint8_t> extradata;
};

// The packets of the first video (or audio) stream of `path`; video comes in Annex B.
Demuxed DemuxFirst(const std::string& path, bool video);

struct ReadBack {
    std::map<std::string, int> packetsByCodec;  // codec name -> packets read
    int decodedVideoFrames = 0;
    int decodedAudioFrames = 0;
};

// Opens `path` as an MPEG program stream and decodes every packet.
ReadBack ReadWithFfmpeg(const std::string& path);

}  // namespace pstest
