// The video surface of a play window: the playback layer hands it each new picture on its own
// threads; the label paints it over its whole rectangle on the GUI thread, then lets its owner
// paint over the scaled picture (on-screen text, rectangles) in the label's own pixels, so what is
// drawn keeps its size whatever the picture's resolution. A picture not yet painted when the next
// comes is kept and painted first; only when a third comes before it is painted has its time
// passed. Repaints go through the application's RepaintPacer, which paints every surface that
// got a picture in one pass. Owned by its play window (or zoom overview) as a Qt child.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include <QImage>
#include <QLabel>

#include "media/VideoSurface.h"

class QPainter;
class RepaintPacer;

class VideoSurfaceLabel : public QLabel, public media::VideoSurface {
    Q_OBJECT

public:
    using Overlay = std::function<void(QPainter& painter)>;

    explicit VideoSurfaceLabel(QWidget* parent);
    ~VideoSurfaceLabel() override;

    // Any thread. A picture of another size than the label's (one converted before a resize) is
    // scaled to the label's size here, on the caller's thread (the playback layer's), so that the
    // GUI thread only copies it to the screen.
    void PresentFrame(const QImage& picture) override;
    // Any thread: the label's size, which a layer converts each picture to.
    QSize DisplaySize() const override;
    // The picture handed over last, at the label's size; null before the first.
    QImage CurrentFrame() const;
    // Any thread: shows black until the next picture comes (no picture is counted).
    void Clear();
    // GUI thread: painted after the picture at every repaint; an empty function paints nothing.
    void SetOverlay(Overlay overlay);

    // Pictures handed over, those of them that reached the screen, and those whose time passed
    // before a repaint showed them.
    struct FrameCounts {
        uint64_t presented = 0;
        uint64_t shown = 0;
        uint64_t dropped = 0;
    };
    FrameCounts GetFrameCounts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RequestUpdate();
    // Under m_mutex.
    void ForgetPictures();

    mutable std::mutex m_mutex;
    QImage m_picture;  // painted at the next repaint, or painted already
    bool m_pictureShown = true;
    QImage m_waiting;    // handed over before m_picture was painted; painted after it
    QSize m_targetSize;  // the label's size, as the presenting thread may read it
    FrameCounts m_counts;
    Overlay m_overlay;
    RepaintPacer* const m_pacer;
};
