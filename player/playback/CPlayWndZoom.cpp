// The play window's electronic zoom: the region of the picture shown in the window (display region
// 0), the overview with the whole picture (region 1) and the zoom rectangle, zoom steps, panning,
// and the rectangle dragged on the video. GUI thread.
#include "CPlayWnd.h"

#include <QCursor>
#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "LayerFailureLog.h"
#include "PartZoomWnd.h"

namespace {

constexpr int kZoomRefreshMilliseconds = 40;
constexpr int kZoomWndHideMilliseconds = 3000;
constexpr float kZoomStep = 30;
// Taken once from the overview's width and once from its height, so it covers both opposite edges
// together.
constexpr int kOverviewBorder = 4;

KNTR4_RECT ToRect(const ZoomRegion& region)
{
    return KNTR4_RECT{region.left, region.top, region.right, region.bottom};
}

}  // namespace

bool CPlayWnd::IsPartZoom() const
{
    return m_bPartZoom;
}

bool CPlayWnd::SetPartZoom(bool bOn)
{
    // Asking for the state already set returns false and leaves the region as it is.
    if (!IsPlayingOrPaused() || bOn == m_bPartZoom)
        return false;
    m_bPartZoom = bOn;
    // Runs after the flag is set, because ShowPartZoomWnd() inside it reads the flag to show or
    // hide the overview. When switching off it also attaches region 1 to the overview again, so
    // that region is dropped after this call, not before.
    On_PartZoomReset();
    if (bOn) {
        m_zoomRefreshTimer.Restart(kZoomRefreshMilliseconds);
    } else {
        m_zoomRefreshTimer.Cancel();
        // Nothing shows the overview any more: the layer stops drawing it.
        Kntr4_SetDisplayRegion(m_lPort, 1, nullptr, nullptr, 0);
    }
    SetZoomCursor(bOn);
    return true;
}

void CPlayWnd::SetZoomCursor(bool bZoom)
{
    const QPixmap picture(m_strZoomCursor);
    if (!bZoom)
        setCursor(Qt::ArrowCursor);
    else if (picture.isNull())
        setCursor(Qt::CrossCursor);
    else
        setCursor(QCursor(picture, picture.width() / 2, picture.height() / 2));
}

bool CPlayWnd::GetZoomPictureSize(int* pWidth, int* pHeight)
{
    int width = 0;
    int height = 0;
    if (!GetPictureSize(&width, &height))
        return false;
    // Angle codes 0 and 1 exchange the sides, so 704 x 576 becomes 576 x 704. The width scale is
    // applied afterwards, to the side that is then horizontal. The outputs are written only on
    // success.
    if (m_nRotateAngle == 0 || m_nRotateAngle == 1)
        std::swap(width, height);
    *pWidth = width * m_nWidthScale;
    *pHeight = height;
    return true;
}

bool CPlayWnd::On_PartZoomReset()
{
    if (m_bFisheyeFile)
        return false;
    int width = 0;
    int height = 0;
    if (!GetZoomPictureSize(&width, &height))
        return false;
    m_stZoomRegion.SetPictureSize(width, height);
    UpdateMainWndRegion();
    // Creates the overview on first use, so it has to come before the pointer is needed for region
    // 1 below.
    ShowPartZoomWnd();
    m_ptDragStart = m_ptDragEnd = QPoint(0, 0);
    m_bZoomRegionSet = false;
    // Region 1 gets the angle of the main picture, so the overview is turned the same way. A
    // failure returns before the overview is attached.
    if (Kntr4_SetRotateAngle(m_lPort, 1, m_nRotateAngle) == 0) {
        qDebug().noquote() << QString::asprintf(
            "CPlayWnd::SetRotateAngle() Kntr4_SetRotateAngle Fail nRegion=%d GetLastError()=%u", 1,
            Kntr4_GetLastError(m_lPort));
        return false;
    }
    if (m_pPartZoomWnd == nullptr)
        return false;
    // Uses the same swapped and scaled size that m_stZoomRegion was given, so both regions share
    // one coordinate system.
    const KNTR4_RECT whole{0, 0, width, height};
    if (Kntr4_SetDisplayRegion(m_lPort, 1, &whole, m_pPartZoomWnd->GetDisplayWndId(), 1) == 0) {
        qDebug().noquote() << QString::asprintf("SetDisplayRegion() Fail, Kntr4_GetLastError()=%u",
                                                Kntr4_GetLastError(m_lPort));
        return false;
    }
    return true;
}

void CPlayWnd::UpdateMainWndRegion()
{
    // Callers need not check the state themselves: without a display window, a port or playback
    // nothing is sent to the layer, and m_stZoomRegion keeps its value for a later call.
    if (m_pDisplayWnd == nullptr || m_lPort < 0 || !IsPlayingOrPaused())
        return;
    const KNTR4_RECT region = ToRect(m_stZoomRegion);
    if (Kntr4_SetDisplayRegion(m_lPort, 0, &region, m_hDisplayWnd, 1) == 0)
        LogLayerFailure(m_lPort, "CPlayWnd::UpdateMainWndRegion Kntr4_SetDisplayRegion");
}

bool CPlayWnd::ShowPartZoomWnd()
{
    // Built once and kept, so the signals are connected a single time. The region source reads
    // m_stZoomRegion when it is called, not when it is set up.
    if (m_pPartZoomWnd == nullptr) {
        auto* overview = new PartZoomWnd(this);
        overview->Init();
        overview->SetOverlay([this](QPainter& painter) { DrawZoomRegionRect(&painter); });
        overview->SetRegionSource([this] { return m_stZoomRegion; });
        connect(overview, &PartZoomWnd::Sig_PartZoomReset, this, &CPlayWnd::On_PartZoomReset);
        connect(overview, &PartZoomWnd::Sig_PartZoomRectMove, this, &CPlayWnd::On_PartZoomRectMove);
        m_pPartZoomWnd = overview;
    }
    // The same call also takes the overview away: callers clear m_bPartZoom first and then come
    // here.
    if (!m_bPartZoom) {
        m_pPartZoomWnd->hide();
        m_zoomWndHideTimer.Cancel();
        return true;
    }
    // Recomputed on each call, so the overview follows a change of this window's size.
    m_pPartZoomWnd->setGeometry(PartZoomWnd::Geometry(size()));
    m_pPartZoomWnd->show();
    m_pPartZoomWnd->raise();
    // Each zoom step, pan or drag movement comes through here and starts the 3000 ms again, so the
    // overview stays up while the user is working.
    m_zoomWndHideTimer.Restart(kZoomWndHideMilliseconds);
    RefreshPlayEx(0);
    RefreshPlayEx(1);
    return true;
}

bool CPlayWnd::On_PartZoomScalePlus()
{
    // A region with no width or height has no usable zoom level, so the step is refused before
    // Level() is read.
    if (!IsPlayingOrPaused() || m_stZoomRegion.right == m_stZoomRegion.left ||
        m_stZoomRegion.bottom == m_stZoomRegion.top)
        return false;
    ScaleZoomRegion(true, m_stZoomRegion.Level() + kZoomStep);
    UpdateMainWndRegion();
    ShowPartZoomWnd();
    return true;
}

bool CPlayWnd::On_PartZoomScaleMinus()
{
    if (!IsPlayingOrPaused() || m_stZoomRegion.right == m_stZoomRegion.left ||
        m_stZoomRegion.bottom == m_stZoomRegion.top)
        return false;
    ScaleZoomRegion(false, m_stZoomRegion.Level() - kZoomStep);
    UpdateMainWndRegion();
    ShowPartZoomWnd();
    return true;
}

bool CPlayWnd::ScaleZoomRegion(bool bZoomIn, float fLevel)
{
    int width = 0;
    int height = 0;
    // The size is fetched first, and when it is unknown Scale() is not called and the region stays
    // as it was.
    return GetZoomPictureSize(&width, &height) &&
           m_stZoomRegion.Scale(bZoomIn, fLevel, width, height);
}

bool CPlayWnd::On_PartZoomRectMove(int dx, int dy)
{
    // The picture size is needed before the region can move. When MoveBy() reports no move,
    // nothing is redrawn and the overview's hiding time is not extended.
    if (m_stZoomRegion.nPicWidth == 0 || m_stZoomRegion.nPicHeight == 0 ||
        !m_stZoomRegion.MoveBy(dx, dy))
        return false;
    UpdateMainWndRegion();
    RefreshPlayEx(1);
    ShowPartZoomWnd();
    return true;
}

void CPlayWnd::GetZoomRegion(int* pPicHeight, int* pPicWidth, int* pLeft, int* pTop, int* pRight,
                             int* pBottom) const
{
    *pPicHeight = m_stZoomRegion.nPicHeight;
    *pPicWidth = m_stZoomRegion.nPicWidth;
    *pLeft = m_stZoomRegion.left;
    *pTop = m_stZoomRegion.top;
    *pRight = m_stZoomRegion.right;
    *pBottom = m_stZoomRegion.bottom;
}

void CPlayWnd::EndPartZoom()
{
    if (!m_bPartZoom)
        return;
    // Cleared before ShowPartZoomWnd() below, which then hides the overview. Unlike
    // SetPartZoom(false), this also works when playback has ended, and it leaves m_stZoomRegion
    // alone.
    m_bPartZoom = false;
    // A drag still in progress is dropped, so the mouse release that follows changes no region.
    m_bZoomDragging = false;
    // The layer keeps a port's regions across a stop: the next play shows the whole picture.
    if (m_lPort >= 0) {
        Kntr4_SetDisplayRegion(m_lPort, 0, nullptr, nullptr, 0);
        Kntr4_SetDisplayRegion(m_lPort, 1, nullptr, nullptr, 0);
    }
    m_zoomRefreshTimer.Cancel();
    ShowPartZoomWnd();
    SetZoomCursor(false);
}

// ---- the rectangle dragged on the video ---------------------------------------------------------

void CPlayWnd::OnZoomDragPress(QPoint point)
{
    // A drag starts only on the video itself. A press on the visible overview belongs to that
    // window, while a hidden one does not block the spot it covered.
    if (!m_bPartZoom || m_pDisplayWnd == nullptr || !m_pDisplayWnd->geometry().contains(point) ||
        m_pPartZoomWnd == nullptr ||
        (m_pPartZoomWnd->isVisible() && m_pPartZoomWnd->geometry().contains(point)))
        return;
    m_ptDragStart = m_ptDragEnd = m_pDisplayWnd->mapFrom(this, point);
    m_bZoomDragging = true;
}

void CPlayWnd::OnZoomDragMove(QPoint point)
{
    if (!m_bZoomDragging || !IsPlayingOrPaused())
        return;
    // The pointer may leave the video during a drag, so the point is clamped; the press needed no
    // clamping because it was tested to lie inside.
    m_ptDragEnd = MapToDisplay(point);
    m_pDisplayWnd->update();
    ShowPartZoomWnd();
}

void CPlayWnd::OnZoomDragRelease(QPoint point)
{
    if (!m_bZoomDragging)
        return;
    m_ptDragEnd = MapToDisplay(point);
    // Cleared before the repaint: DrawZoomDragRect() then stops drawing, and DrawZoomRegionRect()
    // may draw in the overview again.
    m_bZoomDragging = false;
    m_bZoomRegionSet = true;
    m_pDisplayWnd->update();
    // The corners are in display window pixels, so the window's size goes along to relate them to
    // the picture. A refused rectangle leaves the view as it is.
    if (!m_stZoomRegion.ZoomInto(m_ptDragStart, m_ptDragEnd, m_pDisplayWnd->size()))
        return;
    UpdateMainWndRegion();
    ShowPartZoomWnd();
}

QPen CPlayWnd::ZoomPen() const
{
    // Red sits in the lowest byte: 0x0000FF gives red and 0xFF0000 gives blue.
    const QColor colour(m_clrZoomRect & 0xFF, (m_clrZoomRect >> 8) & 0xFF,
                        (m_clrZoomRect >> 16) & 0xFF);
    return QPen(colour, 2, Qt::SolidLine);
}

void CPlayWnd::DrawZoomDragRect(QPainter* painter)
{
    if (m_bFisheyeFile || !m_bPartZoom || !m_bZoomDragging)
        return;
    const QSize surface = m_pDisplayWnd->size();
    // Sorting the corners lets the drag run in either direction: from (200, 120) back to (50, 30)
    // the rectangle still starts at (50, 30). The limits keep its top left corner at 1 or more.
    const QRect rect(
        QPoint(std::max(std::min(m_ptDragStart.x(), m_ptDragEnd.x()), 1),
               std::max(std::min(m_ptDragStart.y(), m_ptDragEnd.y()), 1)),
        QPoint(std::min(std::max(m_ptDragStart.x(), m_ptDragEnd.x()), surface.width()),
               std::min(std::max(m_ptDragStart.y(), m_ptDragEnd.y()), surface.height())));
    painter->setPen(ZoomPen());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
}

void CPlayWnd::DrawZoomRegionRect(QPainter* painter)
{
    // During a drag the region is about to change, so its rectangle is left out of the overview
    // until the release.
    if (m_bFisheyeFile || !m_bPartZoom || m_bZoomDragging || m_pPartZoomWnd == nullptr)
        return;
    const QSize area = m_pPartZoomWnd->size() - QSize(kOverviewBorder, kOverviewBorder);
    const QRect shown = m_stZoomRegion.MappedTo(area);
    if (shown.isNull())
        return;
    const QRect rect(
        QPoint(std::max(shown.left(), 1), std::max(shown.top(), 1)),
        QPoint(std::min(shown.right(), area.width()), std::min(shown.bottom(), area.height())));
    painter->setPen(ZoomPen());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
}

QPoint CPlayWnd::MapToDisplay(QPoint point) const
{
    QPoint mapped = m_pDisplayWnd->mapFrom(this, point);
    const int width = m_pDisplayWnd->width();
    const int height = m_pDisplayWnd->height();
    // Only points beyond the edges are moved, to one pixel inside. With a width of 640, -5 becomes
    // 1 and 700 becomes 639, while 0 and 640 stay as they are.
    if (mapped.x() < 0)
        mapped.setX(1);
    else if (mapped.x() > width)
        mapped.setX(width - 1);
    if (mapped.y() < 0)
        mapped.setY(1);
    else if (mapped.y() > height)
        mapped.setY(height - 1);
    return mapped;
}
