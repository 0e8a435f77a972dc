// The main window's preview area: the surface that the playback layer (a file task's source) and
// the device layer (a stream task's live picture) draw into. Their threads hand over each new
// picture; the widget keeps the newest and paints it, fitted into its rectangle with its aspect
// kept, on the GUI thread. Owned by the main window as a Qt child.
#pragma once

#include <cstdint>
#include <mutex>

#include <QImage>
#include <QWidget>

#include "media/VideoSurface.h"

class PreviewSurface : public QWidget, public media::VideoSurface {
    Q_OBJECT

public:
    explicit PreviewSurface(QWidget* parent);

    // Any thread: replaces the picture held; a null image clears the area.
    void PresentFrame(const QImage& picture) override;
    // GUI thread: forgets the last picture, so a stopped preview leaves the bare area.
    void Clear();
    // The picture held, and how many were handed over since the widget was made.
    QImage CurrentFrame() const;
    uint64_t FrameCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable std::mutex m_mutex;
    QImage m_picture;
    uint64_t m_nFrames = 0;
};
