/*
 * Configures libx264 for low delay and turns each picture into H.264 packets. Open must succeed
 * before the first Encode, which sends one picture and then drains the packets that are ready into
 * the caller's function. Both work on one context and one reused packet, which the destructor
 * frees, also after an Open that failed halfway.
 */
#include "H264Encoder.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace dexam {

H264Encoder::~H264Encoder()
{
    av_packet_free(&m_packet);
    avcodec_free_context(&m_encoder);
}

bool H264Encoder::Open(const _ENCODED_STREAM_PARA_& para, std::string& error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) {
        error = "no libx264 in this FFmpeg";
        return false;
    }
    m_encoder = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    if (m_encoder == nullptr || m_packet == nullptr) {
        error = "out of memory";
        return false;
    }
    const int rate = static_cast<int>(para.frameRate);
    m_encoder->width = static_cast<int>(para.width);
    m_encoder->height = static_cast<int>(para.height);
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // Ticks of 90 kHz, the unit of pts90k, so stamps pass through without conversion.
    m_encoder->time_base = AVRational{1, 90000};
    m_encoder->framerate = AVRational{rate, 1};
    // Players and segmenters join at key pictures: one a second.
    m_encoder->gop_size = rate;
    // Without B-pictures, packets come out in the order the pictures were shown.
    m_encoder->max_b_frames = 0;
    m_encoder->bit_rate = para.bitRate;
    m_encoder->rc_max_rate = para.maxBitRate;
    m_encoder->rc_buffer_size = static_cast<int>(para.bufferSize);
    m_encoder->thread_count = 2;
    // The private options must be set before avcodec_open2, which reads them.
    av_opt_set(m_encoder->priv_data, "preset", "veryfast", 0);
    av_opt_set(m_encoder->priv_data, "tune", "zerolatency", 0);
    // Parameter sets in band before each key picture, so a late reader can start there.
    av_opt_set(m_encoder->priv_data, "x264-params", "repeat-headers=1", 0);
    if (avcodec_open2(m_encoder, codec, nullptr) < 0) {
        error = "cannot open libx264 at these parameters";
        return false;
    }
    return true;
}

bool H264Encoder::Encode(AVFrame* picture, int64_t pts90k, const PacketFn& out)
{
    picture->pts = pts90k;
    // Leaves the choice of picture type to the encoder.
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(m_encoder, picture) < 0)
        return false;
    for (;;) {
        const int received = avcodec_receive_packet(m_encoder, m_packet);
        // Everything ready has been taken and the encoder wants another picture; this is success
        // even when no packet came out.
        if (received == AVERROR(EAGAIN))
            return true;
        if (received < 0)
            return false;
        // The data belongs to m_packet and is released right after the call, so the receiver must
        // copy what it keeps.
        out(Packet{m_packet->data, static_cast<std::size_t>(m_packet->size), m_packet->pts,
                   (m_packet->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(m_packet);
    }
}

}  // namespace dexam
