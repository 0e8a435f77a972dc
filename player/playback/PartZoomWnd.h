// The zoom overview: a small frameless child in the bottom-right corner of a play window that shows
// the whole picture (the playback layer's display region 1) with the zoom rectangle over it. A drag
// of the rectangle pans the zoom; the button in its corner resets it. It reads the zoom region
// through the source its play window passes down and answers only by signals. GUI thread.
#pragma once

#include <functional>

#include <QPoint>
#include <QWidget>

#include "IObserverBase.h"
#include "VideoSurfaceLabel.h"
#include "ZoomRegion.h"

class QHBoxLayout;
class QPushButton;

class PartZoomWnd : public QWidget, public IObserverBase {
    Q_OBJECT

public:
    explicit PartZoomWnd(QWidget* parent);
    ~PartZoomWnd() override;

    bool Init();
    // The surface region 1 is shown on; null before Init.
    void* GetDisplayWndId() const;
    // Painted over the overview's picture (the zoom rectangle), in the surface's pixels.
    void SetOverlay(VideoSurfaceLabel::Overlay overlay);
    // Reads the zoom region of the play window it belongs to; without one a drag does nothing.
    void SetRegionSource(std::function<ZoomRegion()> source);
    void UpdateSkin() override;

    // The overview's place in a play window of `window` pixels.
    static QRect Geometry(QSize window);

signals:
    bool Sig_PartZoomReset();
    bool Sig_PartZoomRectMove(int dx, int dy);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceResetButton();

    QHBoxLayout* horizontalLayout = nullptr;
    VideoSurfaceLabel* m_pDisplayWnd = nullptr;
    QPushButton* m_pBtnReset = nullptr;
    bool m_bDragging = false;
    QPoint m_ptLastPos;
    std::function<ZoomRegion()> m_regionSource;
};
