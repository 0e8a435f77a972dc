// Where a library shows pictures: the "window handle" that the libraries take is a pointer to one
// of these. The library's threads hand over each new picture; the implementation (a Qt widget)
// keeps the newest one and paints it, scaled, on its own GUI thread.
#pragma once

#include <QImage>
#include <QSize>

namespace media {

class VideoSurface {
public:
    virtual ~VideoSurface() = default;
    // Any thread; must not block for long. `picture` replaces the one held (implicitly shared,
    // so keeping it costs no copy); a null image clears the surface.
    virtual void PresentFrame(const QImage& picture) = 0;
    // Any thread: the size the surface shows a picture at, so that a library can convert each
    // picture straight to it; empty when the surface shows pictures at their own size.
    virtual QSize DisplaySize() const { return QSize(); }
};

}  // namespace media
