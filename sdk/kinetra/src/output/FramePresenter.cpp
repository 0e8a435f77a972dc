#include "output/FramePresenter.h"

#include <utility>

#include <QPainter>

#include "media/VideoSurface.h"
#include "output/FilterChains.h"
#include "output/RegionGeometry.h"

namespace kinetra {
namespace {

QImage Turned(const QImage& image, int32_t angle)
{
    const QTransform turn = RegionGeometry::Turn(angle);
    return turn.isIdentity() ? image : image.transformed(turn);
}

}  // namespace

FramePresenter::FramePresenter(int32_t port, std::shared_ptr<PortCallbacks> callbacks,
                               std::shared_ptr<const PortSettings> settings)
    : m_port(port), m_callbacks(std::move(callbacks)), m_settings(std::move(settings))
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
    if (callbacks.decode.fn != nullptr || callbacks.display.fn != nullptr) {
        HandOut(*picture, frameRate, callbacks);
    }
    for (int region = 0; region < kRegions; ++region) {
        Render(region, picture, callbacks);
    }
}

void FramePresenter::HandOut(const Picture& picture, int frameRate, const CallbackSet& callbacks)
{
    // The callers take the planes packed back to back; the decoder's frames seldom lie so.
    const uint8_t* packed = picture.planes.Packed();
    const size_t size = PicturePlanes::PackedSize(picture.width, picture.height);
    if (packed == nullptr) {
        m_packed.resize(size);
        picture.planes.CopyPacked(m_packed.data(), picture.width, picture.height);
        packed = m_packed.data();
    }
    auto* data = const_cast<uint8_t*>(packed);
    if (callbacks.decode.fn != nullptr) {
        KNTR4_FRAME_INFO info{picture.width, picture.height, static_cast<int32_t>(picture.stampMs),
                              KNTR4_T_I420,  frameRate,      picture.number};
        callbacks.decode.fn(m_port, reinterpret_cast<char*>(data), static_cast<int32_t>(size),
                            &info, callbacks.decode.user, 0);
    }
    if (callbacks.display.fn != nullptr) {
        DisplayFrameInfo info{m_port,
                              data,
                              static_cast<int32_t>(size),
                              picture.width,
                              picture.height,
                              static_cast<int32_t>(picture.stampMs),
                              KNTR4_T_I420,
                              callbacks.display.user};
        callbacks.display.fn(&info);
    }
}

bool FramePresenter::Redraw(int region)
{
    const PicturePtr shown = Shown();
    if (!shown || region < 0 || region >= kRegions) {
        return false;
    }
    return Render(region, shown, m_callbacks->Snapshot());
}

PicturePtr FramePresenter::Shown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

PicturePtr FramePresenter::ShownView() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shownView;
}

std::string FramePresenter::Chain(int region, const Picture& picture,
                                  const DisplaySettings& settings)
{
    const RegionSetting& shown = settings.regions[region];
    // The overview shows the whole picture as recorded, coloured like its region.
    return region == 0 ? FilterChains::Join(
                             {FilterChains::Dewarp(settings.fisheye, picture.width, picture.height),
                              FilterChains::Colour(shown.colour),
                              FilterChains::Enhancement(settings.enhancement, picture.width,
                                                        picture.height)})
                       : FilterChains::Colour(shown.colour);
}

PicturePtr FramePresenter::Filtered(int region, const PicturePtr& picture,
                                    const DisplaySettings& settings)
{
    // A chain the filters refuse leaves the picture as decoded rather than showing nothing.
    PicturePtr filtered = m_filters[region].Apply(picture, Chain(region, *picture, settings));
    return filtered ? filtered : picture;
}

QImage FramePresenter::Convert(int region, const Picture& view, int32_t angle,
                               const RegionGeometry& geometry)
{
    ImageConverter& converter = m_converters[region];
    if (geometry.Scaled()) {
        return Turned(converter.ToImage(view.planes, view.width, view.height, geometry.source,
                                        geometry.converted),
                      angle);
    }
    // At its own size the part is cut from the whole turned picture, so that it shows exactly
    // the pixels the whole picture shows there.
    QImage image = Turned(converter.ToImage(view.planes, view.width, view.height), angle);
    if (!image.isNull() && geometry.part != image.rect()) {
        image = image.copy(geometry.part);
    }
    return image;
}

void FramePresenter::Prepare(const PicturePtr& picture)
{
    std::lock_guard<std::mutex> render(m_renderMutex);
    m_prepared = Prepared{};
    const DisplaySettings settings = m_settings->Display();
    media::VideoSurface* surface = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        surface = m_surface;
    }
    // A filtered picture is converted when it is shown: the filters take the pictures in order.
    if (surface == nullptr || !Chain(0, *picture, settings).empty()) {
        return;
    }
    const RegionSetting& shown = settings.regions[0];
    m_prepared.picture = picture;
    m_prepared.angle = shown.angle;
    m_prepared.geometry = RegionGeometry::Of(QSize(picture->width, picture->height), shown.angle,
                                             &shown, surface->DisplaySize());
    m_prepared.image = Convert(0, *picture, shown.angle, m_prepared.geometry);
}

void FramePresenter::Settle()
{
    std::lock_guard<std::mutex> render(m_renderMutex);
}

bool FramePresenter::Render(int region, const PicturePtr& picture, const CallbackSet& callbacks)
{
    // The settings are read under the rendering lock, so that once Settle returns no rendering
    // uses a surface the caller has taken away.
    std::lock_guard<std::mutex> render(m_renderMutex);
    const DisplaySettings settings = m_settings->Display();
    media::VideoSurface* surface = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        surface = region == 0
                      ? m_surface
                      : (settings.regions[1].enabled ? settings.regions[1].surface : nullptr);
    }
    // Region 0's view is kept for the fisheye capture even when nothing shows it.
    if (surface == nullptr && region != 0) {
        return false;
    }
    const PicturePtr view = Filtered(region, picture, settings);
    if (region == 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shownView = view;
    }
    if (surface == nullptr) {
        return false;
    }
    const RegionSetting& shown = settings.regions[region];
    const RegionGeometry geometry =
        RegionGeometry::Of(QSize(view->width, view->height), shown.angle,
                           region == 0 ? &shown : nullptr, surface->DisplaySize());
    // The image converted in advance serves once, for the picture and the display it was made for.
    QImage image;
    if (region == 0 && m_prepared.picture == view && m_prepared.angle == shown.angle &&
        m_prepared.geometry == geometry) {
        image = std::exchange(m_prepared, Prepared{}).image;
    }
    if (image.isNull()) {
        image = Convert(region, *view, shown.angle, geometry);
    }
    if (image.isNull()) {
        return false;
    }
    if (callbacks.draw[region].fn != nullptr) {
        // The callback draws in the pixels of the part it is shown, whatever size it is shown at.
        QPainter painter(&image);
        painter.scale(static_cast<qreal>(image.width()) / geometry.part.width(),
                      static_cast<qreal>(image.height()) / geometry.part.height());
        callbacks.draw[region].fn(m_port, &painter, callbacks.draw[region].user);
    }
    surface->PresentFrame(image);
    return true;
}

}  // namespace kinetra
