// One opened source: its video and audio stream descriptions and their packets in file order.
// Implemented over libavformat (AvPacketSource) and over our block stream (NativePacketSource).
// Owned by one thread at a time (the opener, then the conversion thread).
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavcodec/packet.h>
#include <libavutil/rational.h>
}

namespace trevox {

class PacketSource {
public:
    virtual ~PacketSource() = default;

    // Null without that stream.
    virtual const AVCodecParameters* Video() const = 0;
    virtual const AVCodecParameters* Audio() const = 0;
    virtual AVRational VideoTimeBase() const = 0;
    virtual AVRational AudioTimeBase() const = 0;
    // Frames per second of the video; 0 when unknown.
    virtual double FrameRate() const = 0;
    // The rate of the finest step between the pictures' times, on which every picture falls: the
    // frame rate for a source of even steps, higher for one whose steps vary; 0 when unknown.
    virtual double TickRate() const { return FrameRate(); }
    // The layer's system format code of the source.
    virtual int32_t SysFormat() const = 0;
    virtual int64_t DurationMs() const = 0;  // 0 when unknown
    // Whether the source's clock may jump (joined recordings, a restarted camera): its length
    // is then that of its frames placed on one time line, which DurationMs cannot tell.
    virtual bool StampsMayJump() const { return false; }
    // The next packet of the video or audio stream into `packet`, with `video` telling which:
    // 0, AVERROR_EOF at the end, or another AVERROR when the source cannot be read on. A picture
    // too damaged to hand on comes as an empty packet flagged AV_PKT_FLAG_CORRUPT.
    virtual int ReadPacket(AVPacket* packet, bool& video) = 0;
    // The video packets the container's index lists; 0 when it has none.
    virtual int64_t IndexedVideoPackets() const { return 0; }
    // Whether the source was cut short inside its last video packet, which then holds only
    // part of a picture.
    virtual bool EndsInsideAPicture() const { return false; }
    // How far reading has got, 0..1 (by bytes when nothing better is known).
    virtual double ReadFraction() const = 0;
};

}  // namespace trevox
