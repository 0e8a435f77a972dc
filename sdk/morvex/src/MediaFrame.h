// What travels between a transform's input side and its output side: one coded frame, and the two
// small interfaces that pass it. A transform owns one source and one sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvex {

struct MediaFrame {
    bool video = true;
    bool key = false;    // video: holds an IDR/IRAP picture
    int64_t pts90k = 0;  // presentation time, 90 kHz
    int64_t dts90k = 0;  // decoding time, 90 kHz
    // How long the frame lasts, 90 kHz, when its container or codec tells; 0 when unknown.
    int64_t duration90k = 0;
    // Video: Annex B. Audio: one coded frame; G.711 and G.722.1: the samples or whole frames of
    // one PES packet.
    std::vector<uint8_t> data;
};

// Repackages frames; called by one source thread at a time.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void Put(const MediaFrame& frame) = 0;
};

// Takes the stream bytes of MORVEX_InputData and hands the frames it finds to its sink.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // A MORVEX_ result.
    virtual int32_t Push(const uint8_t* data, std::size_t size) = 0;
    // Hands every frame of the input so far to the sink, as at the end of the input, the frames
    // that a parser holds back until the next one begins included; returns within a bound.
    // Later input begins a new stream.
    virtual void Finish() = 0;
    // Ends the input; no frame reaches the sink after it returns.
    virtual void Close() = 0;
};

}  // namespace morvex
