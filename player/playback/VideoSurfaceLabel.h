// The video surface of a play window: the playback layer hands it each new picture on its own
// threads; the label keeps the newest one and paints it over its whole rectangle on the GUI thread,
// then lets its owner paint over the scaled picture (on-screen text, rectangles) in the label's
// own pixels, so what is drawn keeps its size whatever the picture's resolution. Owned by its play
// window (or zoom overview) as a Qt child.
#pragma once

#include <cstdint>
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

    // Any thread. A picture of another size than the label's (one converted before a resize) is
    // scaled to the label's size here, on the caller's thread (the playback layer's), so that the
    // GUI thread only copies it to the screen.
    void PresentFrame(const QImage& picture) override;
    // Any thread: the label's size, which a layer converts each picture to.
    QSize DisplaySize() const override;
    // The picture shown last, at the label's size; null before the first.
    QImage CurrentFrame() const;
    // GUI thread: painted after the picture at every repaint; an empty function paints nothing.
    void SetOverlay(Overlay overlay);

    // Pictures handed over, and those of them that reached the screen (a picture replaced before
    // the next repaint was never seen).
    struct FrameCounts {
        uint64_t presented = 0;
        uint64_t shown = 0;
    };
    FrameCounts GetFrameCounts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    mutable std::mutex m_mutex;
    QImage m_picture;
    QSize m_targetSize;  // the label's size, as the presenting thread may read it
    FrameCounts m_counts;
    uint64_t m_nPaintedPicture = 0;  // the `presented` count of the picture painted last
    Overlay m_overlay;
};
