// FFmpeg on both sides of the media tests and the fixture helper: packets demuxed from the
// generated media, and what FFmpeg (or a plain PES walk) makes of a program stream we wrote.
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
// The same for a program stream in memory, through a temporary file of this process's own: the
// same tests of another build may run on the machine at the same time.
ReadBack ReadWithFfmpeg(const std::vector<uint8_t>& ps);

// The payload bytes of every PES packet of `streamId` in a program stream, joined.
std::vector<uint8_t> PesPayloads(const std::vector<uint8_t>& ps, uint8_t streamId);
// The presentation stamps (90 kHz) of the PES packets of `streamId` that carry one, in order.
std::vector<int64_t> PesStamps(const std::vector<uint8_t>& ps, uint8_t streamId);

}  // namespace pstest
