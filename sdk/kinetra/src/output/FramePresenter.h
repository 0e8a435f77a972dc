// Shows a port's pictures: the decode and display callbacks with the 4:2:0 data, then the picture
// in RGB with the region-0 draw callback painting on it, handed to the video surface. Keeps the
// shown picture for capture and refresh. Present runs on the play thread; the rest is
// thread-safe, and a refresh renders on the caller's thread, so that a paused stream whose thread
// waits for data still repaints at once.
#pragma once

#include <mutex>

#include "decode/Picture.h"
#include "output/ImageConverter.h"
#include "port/PortCallbacks.h"

namespace media {
class VideoSurface;
}

namespace kinetra {

class FramePresenter {
public:
    FramePresenter(int32_t port, std::shared_ptr<PortCallbacks> callbacks);

    void SetSurface(media::VideoSurface* surface);
    // A new picture: every callback, then the surface.
    void Present(const PicturePtr& picture, int frameRate);
    // The shown picture again, draw callback included (a paused port's refresh); false before the
    // first picture.
    bool Redraw();
    PicturePtr Shown() const;

private:
    void Render(const Picture& picture, const CallbackSet& callbacks);

    const int32_t m_port;
    const std::shared_ptr<PortCallbacks> m_callbacks;
    std::mutex m_renderMutex;    // one rendering at a time
    ImageConverter m_converter;  // under m_renderMutex
    mutable std::mutex m_mutex;
    media::VideoSurface* m_surface = nullptr;
    PicturePtr m_shown;
};

}  // namespace kinetra
