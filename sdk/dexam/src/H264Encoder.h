// libx264 through FFmpeg for live pictures: no B-pictures, a key picture every second, the rate
// control of the parameters, Annex B output with parameter sets before each key picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "Dexam.h"

namespace dexam {

class H264Encoder {
public:
    struct Packet {
        const uint8_t* data;
        std::size_t size;
        int64_t pts90k;
        bool keyFrame;
    };
    using PacketFn = std::function<void(const Packet&)>;

    H264Encoder() = default;
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    bool Open(const _ENCODED_STREAM_PARA_& para, std::string& error);
    // Encodes the picture shown at `pts90k`; every packet it completes goes to `out`.
    bool Encode(AVFrame* picture, int64_t pts90k, const PacketFn& out);

private:
    AVCodecContext* m_encoder = nullptr;
    AVPacket* m_packet = nullptr;
};

}  // namespace dexam
