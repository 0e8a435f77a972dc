// The play window's mouse and wheel handling: the selection signals of the play area, the
// saved-file line of the on-screen text, and drags and wheel steps of the fisheye view. GUI thread.
#include "CPlayWnd.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>
#include <QWheelEvent>

#include "CPlayHelper.h"
#include "FisheyeView.h"
#include "PartZoomWnd.h"
#include "PlayWndHost.h"

namespace {

constexpr int kWheelNotch = 8 * 15;  // eighths of a degree per notch

}  // namespace

void CPlayWnd::OpenOSDLink(QPoint point)
{
    // The text is drawn in the surface's pixels.
    const QString linkPath = m_osd.LinkAt(m_pDisplayWnd->mapFrom(this, point).y());
    if (linkPath.isEmpty())
        return;
    bool exists = false;
    // The file manager shows the folder; no command line is built from the path.
    if (CPlayHelper::IsFileExist(linkPath, &exists) && exists)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(linkPath).absolutePath()));
}

void CPlayWnd::mousePressEvent(QMouseEvent* event)
{
    emit Sig_LButtonClickPlayWnd(m_nSubWndIndex);
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        OpenOSDLink(point);
        OnZoomDragPress(point);
        if (m_pFisheye->IsPTZ())
            m_pFisheye->BeginDrag(MapToDisplay(point));
    }
    emit Sig_MousePressEvent(event);
}

void CPlayWnd::mouseMoveEvent(QMouseEvent* event)
{
    OnZoomDragMove(event->position().toPoint());
    if (m_pFisheye->IsDragging() && IsPlayingOrPaused())
        m_pFisheye->DragTo(MapToDisplay(event->position().toPoint()), m_pDisplayWnd->size());
    emit Sig_MouseMoveEvent(event);
}

void CPlayWnd::mouseReleaseEvent(QMouseEvent* event)
{
    m_pFisheye->EndDrag();
    OnZoomDragRelease(event->position().toPoint());
    QWidget::mouseReleaseEvent(event);
}

void CPlayWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_pPartZoomWnd != nullptr && m_pPartZoomWnd->isVisible())
        m_pPartZoomWnd->hide();
    emit Sig_DbClickPlayWnd(m_nSubWndIndex);
}

void CPlayWnd::enterEvent(QEnterEvent* event)
{
    if (m_bPartZoom)
        SetZoomCursor(true);
    QWidget::enterEvent(event);
}

void CPlayWnd::leaveEvent(QEvent* event)
{
    if (m_bPartZoom)
        SetZoomCursor(false);
    QWidget::leaveEvent(event);
}

void CPlayWnd::wheelEvent(QWheelEvent* event)
{
    if (m_pHost->GetSelWndIndex() != m_nSubWndIndex)
        return;
    const int steps = event->angleDelta().y() / kWheelNotch;
    if (m_bPartZoom) {
        if (steps >= 1)
            On_PartZoomScalePlus();
        else if (steps < 0)
            On_PartZoomScaleMinus();
    }
    m_pFisheye->Zoom(steps);
}
