/*
 * Grabs an X screen with FFmpeg's x11grab and delivers pictures in the encoder's format and size.
 * Open builds the chain of input, decoder and output frame, and must succeed before anything else
 * is called. Next pulls packets through the decoder, scales the decoded picture and returns the
 * one output frame that it refills on each call. ScreenResized watches the screen over a separate
 * connection; its caller replaces the whole grabber when the size has changed.
 */
#include "ScreenGrabber.h"

#include <cstdlib>
#include <mutex>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/imgutils.h>
}

#include "EncodedSize.h"

namespace dexam {

// Also cleans up after an Open that failed at any step: members not reached are still null, which
// these calls accept.
ScreenGrabber::~ScreenGrabber()
{
    sws_freeContext(m_scaler);
    av_frame_free(&m_scaled);
    av_frame_free(&m_grabbed);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_decoder);
    avformat_close_input(&m_input);
}

bool ScreenGrabber::Open(const _ENCODED_STREAM_PARA_& para, std::string& error)
{
    static std::once_flag registered;
    // The devices are registered once per process, however many grabbers are opened.
    std::call_once(registered, [] { avdevice_register_all(); });
    const AVInputFormat* grabber = av_find_input_format("x11grab");
    if (grabber == nullptr) {
        error = "no X11 screen grabber in this FFmpeg";
        return false;
    }
    const char* variable = std::getenv("DISPLAY");
    const std::string display = variable != nullptr && *variable != '\0' ? variable : ":0";
    m_screen = std::make_unique<ScreenSize>(display, static_cast<int>(para.screen));
    // Records the size that ScreenResized compares against, and reports an unreachable display or
    // missing screen before FFmpeg is involved.
    if (!m_screen->Now(m_openedWidth, m_openedHeight)) {
        error = "cannot open the display " + display;
        return false;
    }
    m_nextLook = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Display ":0" and screen 0 give ":0.0"; a region at 100,50 makes it ":0.0+100,50", with its
    // size passed separately as "640x480".
    std::string url = display + "." + std::to_string(para.screen);
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "framerate", para.frameRate, 0);
    av_dict_set(&options, "draw_mouse", "1", 0);
    // Without a region the whole screen is grabbed, from its corner.
    if (para.regionWidth != 0 && para.regionHeight != 0) {
        url += "+" + std::to_string(para.regionX) + "," + std::to_string(para.regionY);
        const std::string size =
            std::to_string(para.regionWidth) + "x" + std::to_string(para.regionHeight);
        av_dict_set(&options, "video_size", size.c_str(), 0);
    }
    const int opened = avformat_open_input(&m_input, url.c_str(), grabber, &options);
    // After the open the dictionary holds the options that were not used, and has to be freed on
    // success and failure alike.
    av_dict_free(&options);
    if (opened < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(opened, text, sizeof text);
        error = "cannot grab " + url + ": " + text;
        return false;
    }
    m_stream = av_find_best_stream(m_input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_stream < 0) {
        error = "the grabber offers no picture";
        return false;
    }
    const AVCodecParameters* source = m_input->streams[m_stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(source->codec_id);
    m_decoder = avcodec_alloc_context3(codec);
    // The context was allocated before the codec was checked; a missing decoder is caught here,
    // and the destructor frees the context.
    if (codec == nullptr || m_decoder == nullptr ||
        avcodec_parameters_to_context(m_decoder, source) < 0 ||
        avcodec_open2(m_decoder, codec, nullptr) < 0) {
        error = "cannot read the grabbed pictures";
        return false;
    }
    m_packet = av_packet_alloc();
    m_grabbed = av_frame_alloc();
    m_scaled = av_frame_alloc();
    if (m_packet == nullptr || m_grabbed == nullptr || m_scaled == nullptr) {
        error = "out of memory";
        return false;
    }
    uint32_t width = para.width;
    uint32_t height = para.height;
    // A reopen by CaptureSession::Run passes the size fixed at the start and skips this, so a
    // screen that went from 1920x1080 to 2560x1440 is still delivered as 1920x1080.
    if (width == 0 && height == 0) {
        width = static_cast<uint32_t>(source->width);
        height = static_cast<uint32_t>(source->height);
        FitToEncoder(width, height);
    }
    // Format and sides must be set first, because av_frame_get_buffer sizes the planes from them.
    m_scaled->format = AV_PIX_FMT_YUV420P;
    m_scaled->width = static_cast<int>(width);
    m_scaled->height = static_cast<int>(height);
    if (av_frame_get_buffer(m_scaled, 0) < 0) {
        error = "out of memory";
        return false;
    }
    return true;
}

uint32_t ScreenGrabber::PictureWidth() const
{
    return static_cast<uint32_t>(m_scaled->width);
}

uint32_t ScreenGrabber::PictureHeight() const
{
    return static_cast<uint32_t>(m_scaled->height);
}

bool ScreenGrabber::ScreenResized()
{
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextLook)
        return false;
    m_nextLook = now + std::chrono::seconds(1);
    int width = 0;
    int height = 0;
    // A failed query counts as a change, which makes the caller try a reopen and find out whether
    // the display is gone. The comparison is with the size at the open, so later looks keep
    // answering true while the new size lasts.
    return !m_screen->Now(width, height) || width != m_openedWidth || height != m_openedHeight;
}

AVFrame* ScreenGrabber::Next()
{
    // The decoder is asked first and a packet is read when it wants more input, so pictures it
    // already holds are not lost. The wait for the grabber's pace happens in av_read_frame.
    for (;;) {
        const int received = avcodec_receive_frame(m_decoder, m_grabbed);
        if (received == 0)
            break;
        if (received != AVERROR(EAGAIN))
            return nullptr;
        if (av_read_frame(m_input, m_packet) < 0)
            return nullptr;
        // Packets of other streams are dropped and count as sent.
        const int sent =
            m_packet->stream_index == m_stream ? avcodec_send_packet(m_decoder, m_packet) : 0;
        av_packet_unref(m_packet);
        if (sent < 0)
            return nullptr;
    }
    // Keeps the same scaler while the sizes and format are unchanged, and builds another when they
    // differ.
    m_scaler = sws_getCachedContext(m_scaler, m_grabbed->width, m_grabbed->height,
                                    static_cast<AVPixelFormat>(m_grabbed->format), m_scaled->width,
                                    m_scaled->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr);
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame a fresh one in that case, so the scaling does not overwrite it.
    if (m_scaler == nullptr || av_frame_make_writable(m_scaled) < 0)
        return nullptr;
    sws_scale(m_scaler, m_grabbed->data, m_grabbed->linesize, 0, m_grabbed->height, m_scaled->data,
              m_scaled->linesize);
    av_frame_unref(m_grabbed);
    return m_scaled;
}

}  // namespace dexam
