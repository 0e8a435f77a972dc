// Pictures of the X display through FFmpeg's screen grabber, paced by it at the asked rate and
// scaled to the encoder's size in YUV 4:2:0. One owner thread.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "Dexam.h"

namespace dexam {

class ScreenGrabber {
public:
    ScreenGrabber() = default;
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // Opens the display of $DISPLAY (":0" without one); false with the reason in `error`.
    bool Open(const _ENCODED_STREAM_PARA_& para, std::string& error);
    // Waits for the next picture and returns it scaled (owned by the grabber), or null.
    AVFrame* Next();

private:
    AVFormatContext* m_input = nullptr;
    AVCodecContext* m_decoder = nullptr;
    SwsContext* m_scaler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_grabbed = nullptr;
    AVFrame* m_scaled = nullptr;
    int m_stream = -1;
};

}  // namespace dexam
