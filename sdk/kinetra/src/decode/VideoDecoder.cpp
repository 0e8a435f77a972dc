/*
 * Drives one libavcodec context: packets go in through Send, pictures come out through Receive.
 * Open sets up the context before avcodec_open2, either with m_packedFrames or with a VAAPI device
 * and its format callback. m_hardwareFrame tells Receive which way to go: when null, pictures go
 * straight into the caller's frame, otherwise they land there first.
 */
#include "decode/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
}

namespace kinetra {
namespace {

AVPixelFormat PickVaapi(AVCodecContext*, const AVPixelFormat* formats)
{
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == AV_PIX_FMT_VAAPI) {
            return *f;
        }
    }
    // VAAPI is not on offer for this stream, so the first format listed is taken; Receive hands on
    // what is not a VAAPI frame as it is.
    return formats[0];
}

AVBufferRef* OpenVaapiDevice()
{
    AVBufferRef* device = nullptr;
    if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0) {
        return nullptr;
    }
    return device;
}

}  // namespace

bool VideoDecoder::HardwareAvailable()
{
    // A local static is initialised once even when several threads call; the device opened for the
    // test is released at once.
    static const bool available = [] {
        AVBufferRef* device = OpenVaapiDevice();
        const bool opened = device != nullptr;
        av_buffer_unref(&device);
        return opened;
    }();
    return available;
}

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const AVCodecParameters& parameters,
                                                 AVRational timeBase, bool hardware, int threads)
{
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (codec == nullptr) {
        return nullptr;
    }
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder);
    decoder->m_context = avcodec_alloc_context3(codec);
    if (decoder->m_context == nullptr ||
        avcodec_parameters_to_context(decoder->m_context, &parameters) < 0) {
        return nullptr;
    }
    decoder->m_context->pkt_timebase = timeBase;
    decoder->m_threads = threads;
    decoder->m_context->thread_count = threads;
    if (!hardware) {
        decoder->m_packedFrames.Install(decoder->m_context);
    } else {
        // A missing device does not fail the open: m_hardwareFrame stays null and the codec
        // decodes in software.
        decoder->m_hardwareDevice = OpenVaapiDevice();
        if (decoder->m_hardwareDevice != nullptr) {
            // The context gets a reference of its own and drops it when freed; m_hardwareDevice is
            // released separately.
            decoder->m_context->hw_device_ctx = av_buffer_ref(decoder->m_hardwareDevice);
            decoder->m_context->get_format = &PickVaapi;
            decoder->m_hardwareFrame = av_frame_alloc();
        }
    }
    if (avcodec_open2(decoder->m_context, codec, nullptr) < 0) {
        return nullptr;
    }
    return decoder;
}

VideoDecoder::~VideoDecoder()
{
    avcodec_free_context(&m_context);
    av_buffer_unref(&m_hardwareDevice);
    av_frame_free(&m_hardwareFrame);
}

int VideoDecoder::Send(const AVPacket* packet)
{
    return avcodec_send_packet(m_context, packet);
}

int VideoDecoder::Receive(AVFrame* frame)
{
    if (m_hardwareFrame == nullptr) {
        return avcodec_receive_frame(m_context, frame);
    }
    const int result = avcodec_receive_frame(m_context, m_hardwareFrame);
    if (result < 0) {
        return result;
    }
    if (m_hardwareFrame->format != AV_PIX_FMT_VAAPI) {
        av_frame_move_ref(frame, m_hardwareFrame);
        return 0;
    }
    const int copied = av_hwframe_transfer_data(frame, m_hardwareFrame, 0);
    // The transfer brings over the pixels only; time stamps and the other properties have to be
    // copied as well.
    av_frame_copy_props(frame, m_hardwareFrame);
    av_frame_unref(m_hardwareFrame);
    return copied;
}

bool VideoDecoder::Threaded() const
{
    constexpr int kThreads =
        AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS | AV_CODEC_CAP_OTHER_THREADS;
    return (m_context->codec->capabilities & kThreads) != 0;
}

void VideoDecoder::SkipBPictures(bool skip)
{
    m_context->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

void VideoDecoder::Flush()
{
    avcodec_flush_buffers(m_context);
}

}  // namespace kinetra
