// What the conversion tests share: the generated clips, a conversion run to its end with a
// generous bound, our own read-back of an output (codes and pictures) and ffprobe's.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Trevox.h"

namespace convertkit {

// A clip made by make_clips.sh.
std::string Clip(const std::string& name);

// The layer's codes of the containers and codecs the tests ask for, as a MEDIA_INFO carries them.
namespace codes {
constexpr int32_t kTov = 1;  // the native block stream
constexpr int32_t kPs = 2;
constexpr int32_t kTs = 3;
constexpr int32_t kMp4 = 5;  // with MOV and 3GP, told apart by the extension
constexpr int32_t kAvi = 7;
constexpr int32_t kFlv = 10;
constexpr int32_t kH264 = 0x100;
constexpr int32_t kMjpeg = 4;
constexpr int32_t kMp2 = 0x2000;
constexpr int32_t kAac = 0x2001;
constexpr int32_t kAlaw = 0x7111;
constexpr int32_t kUlaw = 0x7110;
}  // namespace codes

// A target as the converter builds it: one audio channel of 16 bits; 0 elsewhere means "as the
// source".
MEDIA_INFO Target(int32_t sysFormat, int32_t videoCode, int32_t audioCode);

// Waits until the conversion on `handle` reports 1.0 or an error, at most `timeoutMs`. Returns the
// last TVX_GetProgress result (0 when complete) and stores the last fraction.
int32_t WaitForEnd(TVX_HANDLE handle, float& progress, int timeoutMs = 120000);

// Converts `source` into `target` with an all-zero key, as the file runner does; 0 on success.
int32_t Convert(const std::string& source, const std::string& target, const MEDIA_INFO& info,
                const std::string& key = std::string());

struct ReadBack {
    MEDIA_INFO info{};
    int32_t result = -1;      // of TVX_GetFileInfo
    int64_t videoFrames = 0;  // counted packet by packet
    int64_t audioPackets = 0;
};
// Our layer reading an output back.
ReadBack ReadWithLayer(const std::string& path);

struct ProbedStream {
    std::string type;  // "video", "audio"
    std::string codec;
    int64_t packets = 0;
};
// ffprobe's streams of a file (empty when it cannot read it).
std::vector<ProbedStream> ReadWithFfprobe(const std::string& path);

struct VideoIndex {
    std::string frameRate;  // ffprobe's avg_frame_rate, "25/1"
    int64_t frames = -1;    // the pictures the container's header or index declares
};
// What a file's first video stream declares about its timing, as ffprobe reads it.
VideoIndex ReadVideoIndex(const std::string& path);

// A file's length in seconds as ffprobe reads it from its container; -1 when it cannot.
double LengthSeconds(const std::string& path);

// The seconds of sound FFmpeg decodes from a file's first audio stream, its frames' samples added
// up.
double SoundSeconds(const std::string& path);

// The display aspect ratio of a file's first video stream as ffprobe reads it ("16:9"; "N/A" when
// the file stores none).
std::string DisplayAspect(const std::string& path);

// The start times in seconds of a file's first video and audio stream, as ffprobe reads them
// (-1 when absent).
std::pair<double, double> StartTimes(const std::string& path);

// How far the sound sits after the pictures in a file made from flash_beep.mp4, in seconds: the
// mean distance from each flash (a bright picture after a dark one) to the beep that follows
// (the end of a silence), as FFmpeg decodes and presents them; NaN when none pair up.
double FlashToBeep(const std::string& path);
struct Flash {
    double shown = 0.0;   // seconds, as FFmpeg presents the picture
    double toBeep = 0.0;  // seconds from it to the beep that follows; NaN without one
};
// Each flash of such a file in the order shown, with the beep that follows it.
std::vector<Flash> Flashes(const std::string& path);

struct PictureTimes {
    std::vector<int64_t> packetDts;  // of the video packets in file order, in the stream's units
    // Of the decoded pictures in the order they come out, seconds: their presentation times, or
    // where a container stores none (AVI) those its decode times and the reordering give (NaN for
    // the last pictures of a reordered stream, which have none).
    std::vector<double> framePts;
    bool cleanDecode = false;  // ffprobe decoded every picture without a complaint
    std::string log;           // its complaints
};
// The decode times of a file's video packets and the presentation times of its decoded pictures,
// as ffprobe reads them.
PictureTimes ReadPictureTimes(const std::string& path);

// Whether a file's first video packet holds a key picture, as ffprobe reads it.
bool StartsWithKeyPicture(const std::string& path);

// The video packets of a file, in Annex B, as our layer reads them.
std::vector<std::vector<uint8_t>> VideoPackets(const std::string& path);

}  // namespace convertkit
