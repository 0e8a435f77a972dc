// Pictures of the X display through FFmpeg's screen grabber, paced by it at the asked rate and
// scaled to the encoder's size in YUV 4:2:0; and whether the screen's size has changed since it
// was opened. One owner thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "Dexam.h"
#include "ScreenSize.h"

namespace dexam {

class ScreenGrabber {
public:
    ScreenGrabber() = default;
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // Opens the display of $DISPLAY (":0" without one); false with the reason in `error`. A
    // picture size of 0 is the grabbed area's, fitted to the encoder.
    bool Open(const _ENCODED_STREAM_PARA_& para, std::string& error);
    // The size of the pictures it returns.
    uint32_t PictureWidth() const;
    uint32_t PictureHeight() const;
    // Waits for the next picture and returns it scaled (owned by the grabber), or null.
    AVFrame* Next();
    // Whether the screen is no longer the size it had at the open (or cannot be asked); looked
    // at once a second, false in between.
    bool ScreenResized();

private:
    AVFormatContext* m_input = nullptr;
    AVCodecContext* m_decoder = nullptr;
    SwsContext* m_scaler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_grabbed = nullptr;
    AVFrame* m_scaled = nullptr;
    int m_stream = -1;
    std::unique_ptr<ScreenSize> m_screen;
    int m_openedWidth = 0;
    int m_openedHeight = 0;
    std::chrono::steady_clock::time_point m_nextLook;
};

}  // namespace dexam
