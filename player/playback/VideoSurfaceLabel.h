// The video surface of a play window: the playback layer hands it each new picture on its own
// threads; the label keeps the newest one and paints it over its whole rectangle on the GUI thread,
// then lets its owner paint over the scaled picture (on-screen text, rectangles) in the label's
// own pixels, so what is drawn keeps its size whatever the picture's resolution. Owned by its play
// window (or zoom overview) as a Qt child.
#pragma once

#include <functional>
#include <mutex>

#include <QImage>
#include <QLabel>

#include "media/VideoSurface.h"

class QPainter;

class VideoSurfaceLabel : public QLabel, public media::VideoSurface {
    Q_OBJECT

public:
    using Overlay = std::function<void(QPainter& painter)>;

    explicit VideoSurfaceLabel(QWidget* parent);

    // Any thread.
    void PresentFrame(const QImage& picture) override;
    // The picture shown last; null before the first.
    QImage CurrentFrame() const;
    // GUI thread: painted after the picture at every repaint; an empty function paints nothing.
    void SetOverlay(Overlay overlay);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable std::mutex m_mutex;
    QImage m_picture;
    Overlay m_overlay;
};
