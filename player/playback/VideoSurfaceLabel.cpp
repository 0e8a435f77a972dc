/*
 * Hands pictures from the presenting threads to the GUI thread through two slots under one mutex:
 * m_picture, painted next or already painted, and m_waiting, which follows it. Scaling and drawing
 * run outside the mutex, so neither side waits for the other's pixel work.
 */
#include "VideoSurfaceLabel.h"

#include <utility>

#include <QPainter>

#include "RepaintPacer.h"

namespace {

// `picture` at `target` size, filtered bilinearly: the work follows the target's pixels, which a
// small window keeps far below a full-size picture's.
QImage Fitted(const QImage& picture, QSize target)
{
    QImage fitted(target, QImage::Format_RGB32);
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fitted.rect(), picture);
    return fitted;
}

}  // namespace

VideoSurfaceLabel::VideoSurfaceLabel(QWidget* parent)
    : QLabel(parent), m_pacer(&RepaintPacer::Instance())
{
    // Qt then skips erasing the background, so paintEvent has to cover the whole rectangle in each
    // of its branches.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoSurfaceLabel::~VideoSurfaceLabel()
{
    // RequestUpdate gave the pacer this pointer, so it is withdrawn before the label is gone.
    m_pacer->Forget(this);
}

void VideoSurfaceLabel::PresentFrame(const QImage& picture)
{
    const QSize target = DisplaySize();
    const QImage fitted = picture.isNull() || target.isEmpty() || picture.size() == target
                              ? picture
                              : Fitted(picture, target);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts.presented;
        // A null picture empties both slots as Clear does, but has been counted as presented.
        if (fitted.isNull()) {
            ForgetPictures();
        } else if (m_pictureShown || m_picture.isNull()) {
            // With A unpainted here, B goes to m_waiting; if C comes too, A is dropped, B moves up
            // and C waits.
            m_picture = fitted;
            m_pictureShown = false;
        } else {
            if (!m_waiting.isNull()) {
                // Two pictures came since this one was due: its time has passed unseen.
                m_picture = m_waiting;
                ++m_counts.dropped;
            }
            m_waiting = fitted;
        }
    }
    RequestUpdate();
}

void VideoSurfaceLabel::Clear()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ForgetPictures();
    }
    RequestUpdate();
}

void VideoSurfaceLabel::ForgetPictures()
{
    // A cleared surface shows nothing at once.
    m_picture = QImage();
    m_waiting = QImage();
    // An empty slot counts as painted, so the next picture goes straight into m_picture.
    m_pictureShown = true;
}

void VideoSurfaceLabel::RequestUpdate()
{
    m_pacer->Request(this);
}

QSize VideoSurfaceLabel::DisplaySize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_targetSize;
}

QImage VideoSurfaceLabel::CurrentFrame() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting.isNull() ? m_picture : m_waiting;
}

VideoSurfaceLabel::FrameCounts VideoSurfaceLabel::GetFrameCounts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

void VideoSurfaceLabel::SetOverlay(Overlay overlay)
{
    m_overlay = std::move(overlay);
    update();
}

void VideoSurfaceLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // The presenting thread reads this size through DisplaySize. Before the first resize it is
    // invalid, and pictures are kept unscaled.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_targetSize = size();
}

void VideoSurfaceLabel::paintEvent(QPaintEvent*)
{
    QImage picture;
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // QImage shares its pixels, so this copy is cheap and the drawing below needs no lock.
        picture = m_picture;
        // A repaint without a new picture, as after the window was covered, is not counted again.
        if (!picture.isNull() && !m_pictureShown) {
            m_pictureShown = true;
            ++m_counts.shown;
        }
        // The picture that came meanwhile gets a repaint of its own.
        if (!m_waiting.isNull()) {
            m_picture = std::exchange(m_waiting, QImage());
            m_pictureShown = false;
            more = true;
        }
    }
    if (more) {
        RequestUpdate();
    }
    QPainter painter(this);
    if (picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
    } else if (picture.size() == size()) {
        painter.drawImage(0, 0, picture);
    } else {
        // Shown before the next picture comes at the new size.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), picture);
    }
    if (m_overlay) {
        painter.save();
        m_overlay(painter);
        painter.restore();
    }
}
