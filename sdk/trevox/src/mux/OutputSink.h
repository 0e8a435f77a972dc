// Where converted packets go: one container file, opened with the streams it carries, fed packets
// in decode order with time stamps in 90 kHz, and closed (finalised) at the end. H.264 arrives in
// Annex B, AAC as raw frames with its AudioSpecificConfig in the stream's extradata.
// One owner thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavcodec/packet.h>
#include <libavutil/rational.h>
}

#include "LayerCodes.h"

namespace trevox {

constexpr AVRational kTimeBase90k{1, 90000};

struct OutputStreams {
    const AVCodecParameters* video = nullptr;  // null: no video
    const AVCodecParameters* audio = nullptr;  // null: no audio
    AVRational frameRate{25, 1};
    int32_t videoCode = 0;  // the layer's codes, for our own headers
    int32_t audioCode = 0;
};

class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual bool Open(const std::string& path, const OutputStreams& streams) = 0;
    // `packet` time stamps are 90 kHz; AV_NOPTS_VALUE when unknown.
    virtual bool Write(bool video, const AVPacket& packet) = 0;
    // Writes what finishes the file (index, end code); true when all of it was written.
    virtual bool Close() = 0;
    virtual int64_t BytesWritten() const = 0;
};

std::unique_ptr<OutputSink> CreateOutputSink(Container container);

}  // namespace trevox
