// Shows a port's pictures: the decode and display callbacks with the decoded 4:2:0 data, then
// each display region: region 0, the main picture on the play surface, and region 1, the
// overview on its own surface. A region's picture goes through the port's filters (fisheye
// dewarp, colour, enhancement), is cut to the region's rectangle, converted to the size its
// surface shows it at and turned by the region's rotation, and the region's draw callback paints
// on it. Keeps the shown picture for capture
// and refresh. Present runs on the play thread; the rest is thread-safe, and a refresh renders
// on the caller's thread, so that a paused stream whose thread waits for data still repaints at
// once.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "decode/Picture.h"
#include "output/ImageConverter.h"
#include "output/PictureFilter.h"
#include "output/RegionGeometry.h"
#include "port/PortCallbacks.h"
#include "port/PortSettings.h"

namespace media {
class VideoSurface;
}

namespace kinetra {

class FramePresenter {
public:
    static constexpr int kRegions = 2;

    FramePresenter(int32_t port, std::shared_ptr<PortCallbacks> callbacks,
                   std::shared_ptr<const PortSettings> settings);

    void SetSurface(media::VideoSurface* surface);
    // A picture about to be presented is converted for region 0 at once, while its pixels are
    // still in the processor's caches; Present uses the result unless the picture, the region's
    // settings or the surface's size changed meanwhile.
    void Prepare(const PicturePtr& picture);
    // A new picture: every callback, then the regions.
    void Present(const PicturePtr& picture, int frameRate);
    // The shown picture again in `region`, draw callback included (a paused port's refresh);
    // false before the first picture or for a region that shows nowhere.
    bool Redraw(int region);
    PicturePtr Shown() const;
    // The shown picture as region 0 shows it before rotation and cutting: dewarped, coloured and
    // enhanced; null before the first picture.
    PicturePtr ShownView() const;
    // Waits for a rendering in progress; every later one reads the display settings anew.
    void Settle();

private:
    struct Prepared {
        PicturePtr picture;
        int32_t angle = ROTATE_NONE;
        RegionGeometry geometry;
        QImage image;
    };

    // The decode and display callbacks, with the picture packed.
    void HandOut(const Picture& picture, int frameRate, const CallbackSet& callbacks);
    bool Render(int region, const PicturePtr& picture, const CallbackSet& callbacks);
    static std::string Chain(int region, const Picture& picture, const DisplaySettings& settings);
    PicturePtr Filtered(int region, const PicturePtr& picture, const DisplaySettings& settings);
    QImage Convert(int region, const Picture& view, int32_t angle, const RegionGeometry& geometry);

    const int32_t m_port;
    const std::shared_ptr<PortCallbacks> m_callbacks;
    const std::shared_ptr<const PortSettings> m_settings;
    std::mutex m_renderMutex;               // one rendering at a time
    ImageConverter m_converters[kRegions];  // under m_renderMutex
    PictureFilter m_filters[kRegions];      // under m_renderMutex
    Prepared m_prepared;                    // under m_renderMutex
    std::vector<uint8_t> m_packed;          // the play thread's, for the callbacks
    mutable std::mutex m_mutex;
    media::VideoSurface* m_surface = nullptr;
    PicturePtr m_shown;
    PicturePtr m_shownView;
};

}  // namespace kinetra
