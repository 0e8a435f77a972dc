/*
 * Demuxes media files into packets with 90 kHz stamps through libavformat, and reads program
 * streams back to report what they hold. DemuxFirst picks one stream and turns length-prefixed
 * video into Annex B on the way. ReadWithFfmpeg counts packets and decoded frames; its in-memory
 * form writes a temporary file and hands that to the path form. PesPayloads and PesStamps do
 * without FFmpeg and share one byte walk, WalkPes. An input that cannot be opened gives an empty
 * result rather than an error, so callers must check for content.
 */
#include "testkit/FfmpegMedia.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

namespace pstest {
namespace {

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct BsfFree {
    void operator()(AVBSFContext* b) const { av_bsf_free(&b); }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;

Input Open(const std::string& path, const char* format)
{
    AVFormatContext* raw = nullptr;
    const AVInputFormat* input = format != nullptr ? av_find_input_format(format) : nullptr;
    if (avformat_open_input(&raw, path.c_str(), input, nullptr) < 0)
        return nullptr;
    // Owned only from here on: avformat_open_input frees the context itself when it fails, while a
    // failure below must close it.
    Input context(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return nullptr;
    return context;
}

// A missing stamp becomes -1, the same mark as Packet's defaults. Otherwise the value is rescaled:
// 512 in a time base of 1/12800 gives 512 * 90000 / 12800 = 3600, one picture at 25 a second.
int64_t To90k(int64_t value, AVRational timeBase)
{
    return value == AV_NOPTS_VALUE ? -1 : av_rescale_q(value, timeBase, AVRational{1, 90000});
}

// Length-prefixed video (MP4, Matroska) becomes Annex B; Annex B input passes unchanged.
std::unique_ptr<AVBSFContext, BsfFree> AnnexBFilter(const AVStream* stream)
{
    const char* name =
        stream->codecpar->codec_id == AV_CODEC_ID_HEVC ? "hevc_mp4toannexb" : "h264_mp4toannexb";
    AVBSFContext* raw = nullptr;
    if (av_bsf_alloc(av_bsf_get_by_name(name), &raw) < 0)
        return nullptr;
    std::unique_ptr<AVBSFContext, BsfFree> bsf(raw);
    // The filter reads its input parameters, the extradata with the parameter sets among them,
    // during av_bsf_init, so they must be set before it.
    avcodec_parameters_copy(raw->par_in, stream->codecpar);
    raw->time_base_in = stream->time_base;
    if (av_bsf_init(raw) < 0)
        return nullptr;
    return bsf;
}

}  // namespace

Demuxed DemuxFirst(const std::string& path, bool video)
{
    Demuxed out;
    Input input = Open(path, nullptr);
    if (!input)
        return out;
    const int index = av_find_best_stream(
        input.get(), video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return out;
    const AVStream* stream = input->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    out.extradata.assign(par->extradata, par->extradata + par->extradata_size);
    std::unique_ptr<AVBSFContext, BsfFree> bsf;
    // Extradata of length-prefixed video is a configuration record whose first byte is its
    // version, 1; Annex B extradata opens with the zeros of a start code and needs no filter.
    if (video && par->extradata_size > 0 && par->extradata[0] == 1)
        bsf = AnnexBFilter(stream);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    auto keep = [&](const AVPacket* p) {
        Packet kept;
        kept.data.assign(p->data, p->data + p->size);
        kept.pts = To90k(p->pts, stream->time_base);
        kept.dts = To90k(p->dts, stream->time_base);
        kept.keyFrame = (p->flags & AV_PKT_FLAG_KEY) != 0;
        out.packets.push_back(std::move(kept));
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            if (!bsf) {
                keep(packet.get());
            } else if (av_bsf_send_packet(bsf.get(), packet.get()) == 0) {
                // Sending moved the packet's contents into the filter and left it blank, so the
                // same packet can take the output. The filter has to be emptied before it accepts
                // the next input.
                while (av_bsf_receive_packet(bsf.get(), packet.get()) == 0) {
                    keep(packet.get());
                    av_packet_unref(packet.get());
                }
            }
        }
        av_packet_unref(packet.get());
    }
    return out;
}

ReadBack ReadWithFfmpeg(const std::string& path)
{
    ReadBack result;
    // The demuxer is forced, so FFmpeg does not probe and settle on another format.
    Input input = Open(path, "mpeg");
    if (!input)
        return result;
    // Keyed by stream index. A stream whose decoder is missing or does not open gets no entry, yet
    // its packets still count in packetsByCodec.
    std::map<int, std::unique_ptr<AVCodecContext, CodecFree>> decoders;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* par = input->streams[i]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (codec == nullptr)
            continue;
        std::unique_ptr<AVCodecContext, CodecFree> context(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(context.get(), par);
        if (avcodec_open2(context.get(), codec, nullptr) == 0)
            decoders[static_cast<int>(i)] = std::move(context);
    }
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    auto drain = [&](AVCodecContext* context) {
        while (avcodec_receive_frame(context, frame.get()) == 0) {
            if (context->codec_type == AVMEDIA_TYPE_VIDEO)
                ++result.decodedVideoFrames;
            else
                ++result.decodedAudioFrames;
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const AVStream* stream = input->streams[packet->stream_index];
        ++result.packetsByCodec[avcodec_get_name(stream->codecpar->codec_id)];
        auto found = decoders.find(packet->stream_index);
        if (found != decoders.end() && avcodec_send_packet(found->second.get(), packet.get()) == 0)
            drain(found->second.get());
        av_packet_unref(packet.get());
    }
    // A null packet starts the flush: decoders hold back frames, for reordering for instance, and
    // the last ones would be missing from the counts without it.
    for (auto& entry : decoders) {
        avcodec_send_packet(entry.second.get(), nullptr);
        drain(entry.second.get());
    }
    return result;
}

ReadBack ReadWithFfmpeg(const std::vector<uint8_t>& ps)
{
    const std::string name = "pstest_" + std::to_string(getpid()) + ".ps";
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(ps.data()), static_cast<std::streamsize>(ps.size()));
    ReadBack back = ReadWithFfmpeg(path);
    std::remove(path.c_str());
    return back;
}

namespace {

// Calls `take(packetStart, length)` for every PES packet of `streamId` in a program stream.
template <typename Take>
void WalkPes(const std::vector<uint8_t>& ps, uint8_t streamId, Take take)
{
    std::size_t pos = 0;
    while (pos + 6 <= ps.size() && ps[pos + 3] != 0xB9) {
        const uint8_t id = ps[pos + 3];
        // A pack header is 14 bytes plus the stuffing counted in the low three bits of its last
        // byte. Other units carry a 16-bit length after their first 6 bytes: 0x07 0xEC is 2028, so
        // 2034 in all.
        const std::size_t length =
            id == 0xBA ? 14 + (ps[pos + 13] & 7) : 6 + ((ps[pos + 4] << 8) | ps[pos + 5]);
        if (pos + length > ps.size())
            break;
        if (id == streamId) {
            take(pos, length);
        }
        pos += length;
    }
}

}  // namespace

std::vector<uint8_t> PesPayloads(const std::vector<uint8_t>& ps, uint8_t streamId)
{
    std::vector<uint8_t> joined;
    WalkPes(ps, streamId, [&](std::size_t pos, std::size_t length) {
        // Nine fixed header bytes, the last of which tells how many optional ones follow: with 5
        // there, the payload begins at pos + 14.
        const std::size_t start = pos + 9 + ps[pos + 8];
        joined.insert(joined.end(), ps.begin() + static_cast<long>(start),
                      ps.begin() + static_cast<long>(pos + length));
    });
    return joined;
}

std::vector<int64_t> PesStamps(const std::vector<uint8_t>& ps, uint8_t streamId)
{
    std::vector<int64_t> stamps;
    WalkPes(ps, streamId, [&](std::size_t pos, std::size_t length) {
        // The top flag bit says a presentation stamp is present; it takes 5 bytes after the 9
        // fixed ones, hence 14.
        if (length < 14 || (ps[pos + 7] & 0x80) == 0)
            return;
        const uint8_t* p = ps.data() + pos + 9;
        // The 33 bits lie in groups of 3, 15 and 15, each closed by a marker bit that the masks
        // and shifts drop. Bytes 21 00 01 1C 21 (hex) give (28 << 7) + 16 = 3600.
        stamps.push_back((int64_t{p[0] & 0x0E} << 29) | (int64_t{p[1]} << 22) |
                         (int64_t{p[2] & 0xFE} << 14) | (int64_t{p[3]} << 7) | (p[4] >> 1));
    });
    return stamps;
}

}  // namespace pstest
