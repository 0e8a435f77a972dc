#include "output/FramePresenter.h"

#include <QPainter>

#include "media/VideoSurface.h"

namespace kinetra {

FramePresenter::FramePresenter(int32_t port, std::shared_ptr<PortCallbacks> callbacks)
    : m_port(port), m_callbacks(std::move(callbacks))
{
}

void FramePresenter::SetSurface(media::VideoSurface* surface)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_surface = surface;
}

void FramePresenter::Present(const PicturePtr& picture, int frameRate)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown = picture;
    }
    const CallbackSet callbacks = m_callbacks->Snapshot();
    auto* data = const_cast<uint8_t*>(picture->i420.data());
    const auto size = static_cast<int32_t>(picture->i420.size());
    if (callbacks.decode.fn != nullptr) {
        KNTR4_FRAME_INFO info{
            picture->width, picture->height, static_cast<int32_t>(picture->stampMs),
            KNTR4_T_I420,   frameRate,       picture->number};
        callbacks.decode.fn(m_port, reinterpret_cast<char*>(data), size, &info,
                            callbacks.decode.user, 0);
    }
    if (callbacks.display.fn != nullptr) {
        DisplayFrameInfo info{m_port,
                              data,
                              size,
                              picture->width,
                              picture->height,
                              static_cast<int32_t>(picture->stampMs),
                              KNTR4_T_I420,
                              callbacks.display.user};
        callbacks.display.fn(&info);
    }
    Render(*picture, callbacks);
}

bool FramePresenter::Redraw()
{
    const PicturePtr shown = Shown();
    if (!shown) {
        return false;
    }
    Render(*shown, m_callbacks->Snapshot());
    return true;
}

PicturePtr FramePresenter::Shown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

void FramePresenter::Render(const Picture& picture, const CallbackSet& callbacks)
{
    media::VideoSurface* surface = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        surface = m_surface;
    }
    if (surface == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> render(m_renderMutex);
    QImage image = m_converter.ToImage(picture.i420.data(), picture.i420.size(), picture.width,
                                       picture.height);
    if (image.isNull()) {
        return;
    }
    if (callbacks.draw[0].fn != nullptr) {
        QPainter painter(&image);
        callbacks.draw[0].fn(m_port, &painter, callbacks.draw[0].user);
    }
    surface->PresentFrame(image);
}

}  // namespace kinetra
