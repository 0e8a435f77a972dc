// The codec steps the video and audio transcoders share: opening the source's decoder, and
// sending one frame (null drains) to an encoder, handing every packet it gives, with 90 kHz time
// stamps, to `emit`.
#pragma once

#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace trevox {

using EmitPacket = std::function<bool(AVPacket*)>;

// The opened decoder of `source`, whose packets are timed in `timeBase`; null when there is none.
AVCodecContext* OpenDecoder(const AVCodecParameters* source, AVRational timeBase);

// False when the encoder fails or `emit` refuses a packet.
bool EncodeFrame(AVCodecContext* encoder, AVFrame* frame, AVPacket* scratch,
                 const EmitPacket& emit);

}  // namespace trevox
