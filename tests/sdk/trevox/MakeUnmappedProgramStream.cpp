// Test helper: rewrites a transport stream of H.264 and AAC as the program stream that FFmpeg's
// muxer wrote before it refused AAC there: the ADTS-framed AAC in an MPEG audio stream, which no
// stream map names, beside the pictures.
#include <iostream>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Copies packets without decoding them; the caller still owns both contexts and closes `out->pb`,
// also after a false return.
bool Remux(AVFormatContext* in, AVFormatContext* out, const char* path)
{
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(out, nullptr);
        if (stream == nullptr ||
            avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) < 0) {
            return false;
        }
        // The input container's tag may not suit the muxer; 0 lets it choose its own.
        stream->codecpar->codec_tag = 0;
        // Only the label changes: the packets still hold AAC, but the muxer takes the stream as
        // MPEG audio.
        if (stream->codecpar->codec_id == AV_CODEC_ID_AAC) {
            stream->codecpar->codec_id = AV_CODEC_ID_MP2;
        }
        // Only a hint: writing the header may replace it, so packets are rescaled to the output
        // stream's value afterwards.
        stream->time_base = in->streams[i]->time_base;
    }
    if (avio_open(&out->pb, path, AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0) {
        return false;
    }
    AVPacket* packet = av_packet_alloc();
    bool written = packet != nullptr;
    while (written && av_read_frame(in, packet) >= 0) {
        av_packet_rescale_ts(packet, in->streams[packet->stream_index]->time_base,
                             out->streams[packet->stream_index]->time_base);
        packet->pos = -1;
        // Takes over the packet's reference even on failure, so the loop needs no unref.
        written = av_interleaved_write_frame(out, packet) >= 0;
    }
    av_packet_free(&packet);
    // Called first so that queued packets are flushed and the muxer's state freed even after a
    // failed write.
    return av_write_trailer(out) >= 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_unmapped_program_stream INPUT.ts OUTPUT.mpg\n";
        return 2;
    }
    AVFormatContext* in = nullptr;
    AVFormatContext* out = nullptr;
    const bool opened = avformat_open_input(&in, argv[1], nullptr, nullptr) >= 0 &&
                        avformat_find_stream_info(in, nullptr) >= 0 &&
                        avformat_alloc_output_context2(&out, nullptr, "mpeg", argv[2]) >= 0;
    const bool done = opened && Remux(in, out, argv[2]);
    // `out` stays null when the input could not be opened or probed; freeing the context does not
    // close its file.
    if (out != nullptr) {
        avio_closep(&out->pb);
        avformat_free_context(out);
    }
    avformat_close_input(&in);
    if (!done) {
        std::cerr << "make_unmapped_program_stream: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
