#include "DecodeCheck.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media/MediaHeader.h"

namespace scopra {
namespace {

// A key frame comes at least every few seconds; this many packets reach one in any recording.
constexpr int kPacketBudget = 300;
constexpr int kFramesWanted = 3;

}  // namespace

bool CheckDecoding(const std::string& path, bool skipHeader, SCOPRA_ANALYSIS& result)
{
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    if (skipHeader) {
        av_dict_set_int(&options, "skip_initial_bytes", MEDIA_HEADER_SIZE, 0);
    }
    const int opened = avformat_open_input(&format, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        return false;
    }
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int index = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0) {
            index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        }
    }
    const AVCodec* codec =
        index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
    if (codec != nullptr && packet != nullptr && frame != nullptr) {
        decoder = avcodec_alloc_context3(codec);
    }
    if (decoder != nullptr &&
        avcodec_parameters_to_context(decoder, format->streams[index]->codecpar) >= 0 &&
        avcodec_open2(decoder, codec, nullptr) >= 0) {
        while (result.dwPacketsRead < kPacketBudget && result.dwFramesDecoded < kFramesWanted &&
               av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) {
                ++result.dwPacketsRead;
                avcodec_send_packet(decoder, packet);
                while (avcodec_receive_frame(decoder, frame) >= 0) {
                    ++result.dwFramesDecoded;
                }
            }
            av_packet_unref(packet);
        }
    }
    avcodec_free_context(&decoder);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return true;
}

}  // namespace scopra
