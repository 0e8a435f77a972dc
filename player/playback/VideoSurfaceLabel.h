// The video surface of a play window: the playback layer hands it each new picture on its own
// threads; the label keeps the newest one and paints it over its whole rectangle on the GUI thread.
// Owned by its play window as a Qt child.
#pragma once

#include <mutex>

#include <QImage>
#include <QLabel>

#include "media/VideoSurface.h"

class VideoSurfaceLabel : public QLabel, public media::VideoSurface {
    Q_OBJECT

public:
    explicit VideoSurfaceLabel(QWidget* parent);

    // Any thread.
    void PresentFrame(const QImage& picture) override;
    // The picture shown last; null before the first.
    QImage CurrentFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable std::mutex m_mutex;
    QImage m_picture;
};
