#include "DecodeCheck.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "media/MediaHeader.h"
#include "media/ps/ProgramStreamMap.h"
#include "media/ps/StreamTypes.h"

namespace scopra {
namespace {

// A key frame comes at least every few seconds; this many packets reach one in any recording.
constexpr int kPacketBudget = 300;
constexpr int kFramesWanted = 3;
constexpr size_t kMapSearchBytes = size_t{64} * 1024;
constexpr unsigned kPrivateDataType = 0x06;  // a transport stream's PES packets of private data

bool IsMjpegType(unsigned streamType)
{
    return streamType <= 0xFF &&
           media::VideoCodecOfStreamType(static_cast<uint8_t>(streamType)) == VIDEO_MJPEG;
}

// Whether a program stream's map at the start of the file (after `skip` bytes) names MJPEG
// video, which libavformat would take for MPEG-2.
bool MapNamesMjpeg(const std::string& path, long skip)
{
    std::vector<uint8_t> head(kMapSearchBytes);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    size_t read = 0;
    if (file != nullptr) {
        if (std::fseek(file, skip, SEEK_SET) == 0) {
            read = std::fread(head.data(), 1, head.size(), file);
        }
        std::fclose(file);
    }
    media::ProgramStreamMap map;
    if (!media::FindProgramStreamMap(head.data(), read, map)) {
        return false;
    }
    for (const media::ProgramStreamMapEntry& entry : map.entries) {
        if (IsMjpegType(entry.streamType)) {
            return true;
        }
    }
    return false;
}

// A transport stream's streams of a type libavformat does not know stay untyped, with their
// stream type as the codec tag: MJPEG video (the recorders' private type) is typed here.
void TypeMjpegStreams(AVFormatContext* format)
{
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVCodecParameters* par = format->streams[i]->codecpar;
        if (par->codec_id == AV_CODEC_ID_NONE && IsMjpegType(par->codec_tag)) {
            par->codec_type = AVMEDIA_TYPE_VIDEO;
            par->codec_id = AV_CODEC_ID_MJPEG;
        }
    }
}

// The conversion layer looks at the pictures themselves where the container leaves them as
// private data or declares raw pictures (no codec tag) over coded ones: they are decoded as the
// codec it named.
void TypeNamedPictures(AVFormatContext* format, const std::string& videoName)
{
    std::string lower = videoName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const AVCodecDescriptor* named = avcodec_descriptor_get_by_name(lower.c_str());
    if (named == nullptr || named->type != AVMEDIA_TYPE_VIDEO) {
        return;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVCodecParameters* par = format->streams[i]->codecpar;
        const bool raw = par->codec_type == AVMEDIA_TYPE_VIDEO &&
                         par->codec_id == AV_CODEC_ID_RAWVIDEO && par->codec_tag == 0;
        const bool privateData =
            par->codec_type == AVMEDIA_TYPE_DATA && par->codec_tag == kPrivateDataType;
        if (raw || privateData) {
            par->codec_type = AVMEDIA_TYPE_VIDEO;
            par->codec_id = named->id;
            return;
        }
    }
}

}  // namespace

bool CheckDecoding(const std::string& path, bool skipHeader, const std::string& videoName,
                   SCOPRA_ANALYSIS& result)
{
    AVFormatContext* format = avformat_alloc_context();
    if (format == nullptr) {
        return false;
    }
    AVDictionary* options = nullptr;
    if (skipHeader) {
        av_dict_set_int(&options, "skip_initial_bytes", MEDIA_HEADER_SIZE, 0);
    }
    if (MapNamesMjpeg(path, skipHeader ? static_cast<long>(MEDIA_HEADER_SIZE) : 0)) {
        format->video_codec_id = AV_CODEC_ID_MJPEG;
        // The map named the codec: probing the stream packet by packet for a format that scores
        // MJPEG (none does) would buffer and probe up to the whole file.
        format->max_probe_packets = 1;
    }
    // On failure avformat_open_input frees the context it was given.
    const int opened = avformat_open_input(&format, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        return false;
    }
    TypeMjpegStreams(format);
    TypeNamedPictures(format, videoName);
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
