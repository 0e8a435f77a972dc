/*
 * Re-encodes a video stream packet by packet at a fixed tick rate. Open builds decoder, encoder
 * and reusable frames, and returns null if a step fails. Feed then sends each packet through the
 * decoder, gives each picture a tick index from its time stamp, and passes it as it is or scaled
 * to the encoder, whose packets go to the caller's callback. The tick counter carries over from
 * one Feed to the next, so packets must arrive in stream order, with one null packet last to drain
 * both codecs.
 */
#include "codec/VideoTranscoder.h"

#include <cmath>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "codec/EncodeFrame.h"

namespace trevox {
namespace {

constexpr int kMjpegQuality = 5;
constexpr int kKeyFrameSeconds = 2;
constexpr int kAspectLimit = 65535;

// The shape of a pixel that shows `width` x `height` pictures as wide as the source's: a preset
// size of another shape than the source's would otherwise stretch or squeeze them.
AVRational ShapeKeepingAspect(const AVCodecParameters* source, int width, int height)
{
    if (source->width <= 0 || source->height <= 0) {
        return AVRational{0, 1};  // unknown
    }
    const AVRational sourceSar =
        source->sample_aspect_ratio.num > 0 && source->sample_aspect_ratio.den > 0
            ? source->sample_aspect_ratio
            : AVRational{1, 1};
    const AVRational display = av_mul_q(AVRational{source->width, source->height}, sourceSar);
    AVRational sar{};
    // A 1920x1080 source with square pixels shows 16:9; at 704x576 that gives (16 * 576):(9 * 704)
    // = 16:11. The products are widened to 64 bits, and av_reduce approximates when a term would
    // pass the limit.
    av_reduce(&sar.num, &sar.den, int64_t{display.num} * height, int64_t{display.den} * width,
              kAspectLimit);
    return sar;
}

}  // namespace

std::unique_ptr<VideoTranscoder> VideoTranscoder::Open(const AVCodecParameters* source,
                                                       AVRational timeBase, const Target& target)
{
    std::unique_ptr<VideoTranscoder> t(new VideoTranscoder);
    t->m_sourceTimeBase = timeBase;
    // Asked for by name, since a lookup by codec id may return another H.264 encoder, without
    // libx264's presets.
    const AVCodec* encoder = target.codec == AV_CODEC_ID_H264
                                 ? avcodec_find_encoder_by_name("libx264")
                                 : avcodec_find_encoder(target.codec);
    t->m_decoder = OpenDecoder(source, timeBase);
    if (t->m_decoder == nullptr || encoder == nullptr) {
        return nullptr;
    }
    // 4:2:0 chroma has half the size in both directions, so the lowest bit is cleared: 577 becomes
    // 576, and 1 becomes 0, which is refused below.
    const int width = (target.width > 0 ? target.width : source->width) & ~1;
    const int height = (target.height > 0 ? target.height : source->height) & ~1;
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    const bool mjpeg = target.codec == AV_CODEC_ID_MJPEG;
    AVCodecContext* enc = AllocateEncoder(encoder);
    // Stored before the check so that the destructor frees it on every later return.
    t->m_encoder = enc;
    if (enc == nullptr) {
        return nullptr;
    }
    t->m_fps = av_q2d(target.frameRate) > 0 ? av_q2d(target.frameRate) : 25.0;
    t->m_holdRate = target.holdRate;
    enc->width = width;
    enc->height = height;
    enc->sample_aspect_ratio = ShapeKeepingAspect(source, width, height);
    enc->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    enc->color_range = mjpeg ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    enc->framerate = target.frameRate;
    enc->time_base = av_inv_q(target.frameRate);
    // 29.97 frames per second round to 30, so a key frame comes at least every 60 pictures.
    enc->gop_size = static_cast<int>(std::lround(t->m_fps)) * kKeyFrameSeconds;
    enc->max_b_frames = 0;
    if (target.globalHeader) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (target.bitRateKbps > 0) {
        enc->bit_rate = int64_t{target.bitRateKbps} * 1000;
    } else if (mjpeg) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = FF_QP2LAMBDA * kMjpegQuality;
    }
    AVDictionary* options = nullptr;
    if (mjpeg) {
        // RTP (RFC 2435) carries JPEG with the standard tables only.
        av_dict_set(&options, "huffman", "default", 0);
    } else {
        av_dict_set(&options, "preset", "veryfast", 0);
    }
    const bool opened = avcodec_open2(enc, encoder, &options) >= 0;
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
    // not opening succeeded.
    av_dict_free(&options);
    t->m_output = avcodec_parameters_alloc();
    t->m_decodedFrame = av_frame_alloc();
    t->m_scaled = av_frame_alloc();
    t->m_packet = av_packet_alloc();
    if (!opened || t->m_output == nullptr || t->m_decodedFrame == nullptr ||
        t->m_scaled == nullptr || t->m_packet == nullptr ||
        avcodec_parameters_from_context(t->m_output, enc) < 0) {
        return nullptr;
    }
    t->m_scaled->format = enc->pix_fmt;
    t->m_scaled->width = width;
    t->m_scaled->height = height;
    t->m_scaled->color_range = enc->color_range;
    if (av_frame_get_buffer(t->m_scaled, 0) < 0) {
        return nullptr;
    }
    return t;
}

// Also runs on a half-built object when Open gives up: the pointers start as null, which these
// functions accept.
VideoTranscoder::~VideoTranscoder()
{
    sws_freeContext(m_scaler);
    av_frame_free(&m_decodedFrame);
    av_frame_free(&m_scaled);
    av_packet_free(&m_packet);
    avcodec_parameters_free(&m_output);
    avcodec_free_context(&m_decoder);
    avcodec_free_context(&m_encoder);
}

bool VideoTranscoder::Convert(const AVFrame* frame)
{
    // The context is reused while sizes and formats stay the same and rebuilt when the source
    // changes them mid-stream.
    m_scaler = sws_getCachedContext(m_scaler, frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), m_scaled->width,
                                    m_scaled->height, static_cast<AVPixelFormat>(m_scaled->format),
                                    SWS_BICUBIC, nullptr, nullptr, nullptr);
    // The encoder may still hold a reference to the last picture's buffer; writing into it would
    // alter that picture, so a shared buffer is replaced first.
    if (m_scaler == nullptr || av_frame_make_writable(m_scaled) < 0) {
        return false;
    }
    return sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, m_scaled->data,
                     m_scaled->linesize) > 0;
}

bool VideoTranscoder::Encode(AVFrame* frame, const Emit& emit)
{
    return EncodeFrame(m_encoder, frame, m_packet, emit);
}

// A decoded picture that already has the encoder's size and format goes to the encoder as it
// is; any other is scaled into the transcoder's own picture first.
AVFrame* VideoTranscoder::Prepared(AVFrame* frame)
{
    // Equal size is not enough: a YUV420P picture for the MJPEG encoder, which takes YUVJ420P, is
    // still converted.
    if (frame->width == m_scaled->width && frame->height == m_scaled->height &&
        frame->format == m_scaled->format &&
        (frame->color_range == m_scaled->color_range ||
         frame->color_range == AVCOL_RANGE_UNSPECIFIED)) {
        // The decoder's picture type would force the encoder's choice of key frames.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->color_range = m_scaled->color_range;
        return frame;
    }
    return Convert(frame) ? m_scaled : nullptr;
}

bool VideoTranscoder::Feed(const AVPacket* packet, const Emit& emit)
{
    const auto take = [&](AVFrame* frame) {
        if (m_decoded++ == 0) {
            m_firstPresented = PresentedAt90k(frame, m_sourceTimeBase);
        }
        // Read before the picture's pts is overwritten with a tick number. A picture without a
        // stamp takes the next free tick.
        const int64_t stamp = frame->best_effort_timestamp;
        int64_t index = m_nextIndex;
        if (stamp != AV_NOPTS_VALUE) {
            const double seconds = static_cast<double>(stamp) * av_q2d(m_sourceTimeBase);
            if (m_origin < 0) {
                m_origin = seconds;
            }
            // At 25 ticks per second, a picture 0.12 s after the origin gets index 3.
            index = std::llround((seconds - m_origin) * m_fps);
        }
        // A picture whose tick is already taken is dropped before any scaling. From 60 to 25 per
        // second, pictures at 0, 17, 33 and 50 ms round to ticks 0, 0, 1 and 1, so the second and
        // fourth go. A failed conversion also skips the picture without ending the feed.
        AVFrame* picture = index >= m_nextIndex ? Prepared(frame) : nullptr;
        if (picture != nullptr && !m_holdRate) {
            m_nextIndex = index;  // a picture shown longer than a tick is still one picture
        }
        // With the rate held, next tick 1 and index 4, this picture is encoded four times, as
        // ticks 1 to 4; otherwise the loop runs once.
        while (picture != nullptr && m_nextIndex <= index) {
            picture->pts = m_nextIndex++;
            if (!Encode(picture, emit)) {
                return false;
            }
        }
        return true;
    };
    const bool decoded = DecodePacket(m_decoder, packet, m_decodedFrame, m_refused, take);
    // The encoder is flushed only after the decoder has drained, because the decoder's last
    // pictures must still be encoded.
    return decoded && (packet != nullptr || Encode(nullptr, emit));
}

}  // namespace trevox
