// The layer's container and codec codes (those of MEDIA_INFO) and their FFmpeg counterparts, and
// which targets the layer writes. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace trevox {

enum SysFormat : int32_t {
    SYS_NATIVE = 1,
    SYS_PS = 2,
    SYS_TS = 3,
    SYS_RTP = 4,
    SYS_MP4 = 5,
    SYS_ASF = 6,
    SYS_AVI = 7,
    SYS_FLV = 10,
    SYS_MOV = 33,
    SYS_3GP = 34,
    SYS_MKV = 35,
    SYS_WEBM = 36,
    SYS_SWF = 37,
    SYS_RM = 38,
};

enum LayerVideo : int32_t {
    LV_NONE = 0,
    LV_NATIVE_H264 = 1,
    LV_MPEG2 = 2,
    LV_MPEG4 = 3,
    LV_MJPEG = 4,
    LV_H265 = 5,
    LV_H264 = 0x100,
};

enum LayerAudio : int32_t {
    LA_NONE = 0,
    LA_MP2 = 0x2000,
    LA_AAC = 0x2001,
    LA_PCM = 0x7001,
    LA_G711U = 0x7110,
    LA_G711A = 0x7111,
    LA_G722 = 0x7221,
    LA_G726 = 0x7262,
};

int32_t VideoCodeOf(AVCodecID id);
int32_t AudioCodeOf(AVCodecID id);
// The system format of a file libavformat opened as `formatName`, with the major brand of an
// ISO file and the file's extension to tell MP4, MOV and 3GP apart.
int32_t SysFormatOf(const std::string& formatName, const std::string& majorBrand);

// The codec of a media header's audio code that the recorders' streams carry by a private stream
// type (and MPEG audio); NONE for the others.
AVCodecID HeaderAudioCodec(uint16_t code);

// What the layer writes for a target code: the FFmpeg codec of the output.
AVCodecID TargetVideoCodec(int32_t code);
AVCodecID TargetAudioCodec(int32_t code);

// The container a target is written in: the system format with the target path's extension
// (code 5 serves MP4, MOV and 3GP).
enum class Container { Native, Ps, Ts, Rtp, Mp4, Mov, ThreeGp, Avi, Flv };
bool TargetContainer(int32_t sysFormat, const std::string& path, Container& out);
// Whether the layer writes this container with this video and audio (0: none).
bool IsWritable(int32_t sysFormat, int32_t videoCode, int32_t audioCode);

}  // namespace trevox
