#include "SurfaceRelay.h"

void SurfaceRelay::Attach(media::VideoSurface* surface)
{
    // Waits for at most one hand-over, which never blocks for long.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pSurface = surface;
}

void SurfaceRelay::PresentFrame(const QImage& picture)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pSurface != nullptr) {
        m_pSurface->PresentFrame(picture);
    }
}

QSize SurfaceRelay::DisplaySize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pSurface != nullptr ? m_pSurface->DisplaySize() : QSize();
}
