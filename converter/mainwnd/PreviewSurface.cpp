/*
 * Holds the newest picture and a count of hand-overs behind one mutex. PresentFrame stores under
 * the lock and then queues a repaint; paintEvent takes its own copy through CurrentFrame and draws
 * from that, so the lock is not held while painting.
 */
#include "PreviewSurface.h"

#include <QPainter>
#include <QStyleOption>

PreviewSurface::PreviewSurface(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
}

void PreviewSurface::PresentFrame(const QImage& picture)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_picture = picture;
        // Null pictures count too, and Clear leaves the count as it is.
        ++m_nFrames;
    }
    // The queued event owns the call object Qt allocates; the analyzer cannot see that hand-over.
    QMetaObject::invokeMethod(  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
        this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void PreviewSurface::Clear()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_picture = QImage();
    }
    update();
}

QImage PreviewSurface::CurrentFrame() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_picture;
}

uint64_t PreviewSurface::FrameCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nFrames;
}

void PreviewSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The style sheet's background shows around the picture and while nothing plays.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QImage picture = CurrentFrame();
    if (picture.isNull()) {
        return;
    }
    // A 1920x1080 picture in a 400x400 area is scaled to 400x225, and centring it leaves about 87
    // pixels of background above and below.
    const QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
}
