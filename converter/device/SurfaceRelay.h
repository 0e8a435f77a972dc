// The picture area a device stream draws into, at one remove: the device layer draws into the
// relay, the relay hands each picture on to the window's surface. Detaching it ends the drawing at
// once, even while the stream that draws is still being opened or closed on another thread, so a
// window may go while its preview is still connecting.
#pragma once

#include <mutex>

#include "media/VideoSurface.h"

class SurfaceRelay : public media::VideoSurface {
public:
    // Owner's thread. Once Detach has returned, no picture reaches the surface it held.
    void Attach(media::VideoSurface* surface);
    void Detach() { Attach(nullptr); }

    // The device layer's threads.
    void PresentFrame(const QImage& picture) override;
    QSize DisplaySize() const override;

private:
    mutable std::mutex m_mutex;
    media::VideoSurface* m_pSurface = nullptr;
};
