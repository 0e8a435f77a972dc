/*
 * Shows the zoom overview and turns mouse drags into pan requests. Init must run first: it builds
 * the surface and the reset button and joins the skin manager, which the destructor leaves again.
 * A press asks the region source where the zoom rectangle lies and starts a drag only inside it;
 * each move is then scaled to picture pixels and emitted. The zoom itself is not changed here.
 */
#include "PartZoomWnd.h"

#include <algorithm>
#include <utility>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>

#include "CLanguageParser.h"
#include "SkinManager.h"
#include "SkinStyleSheet.h"

namespace {

constexpr int kSkinGroupOverview = 35;
constexpr int kMargin = 2;
constexpr int kButtonSide = 24;
constexpr int kEdgeGap = 3;

}  // namespace

PartZoomWnd::PartZoomWnd(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint)
{
}

PartZoomWnd::~PartZoomWnd()
{
    if (SkinManager* skin = SkinManager::PeekInstance())
        skin->DelObserver(this);
}

QRect PartZoomWnd::Geometry(QSize window)
{
    // The factor is about 0.29 for both sides. A 640 x 480 window gives 185 x 139 at (452, 338); a
    // 200 x 150 one would give 58 x 43 and is raised to 80 x 60.
    const float factor = (0.33203125f + 0.24835165f) / 2;
    const int width =
        std::clamp(static_cast<int>(static_cast<float>(window.width()) * factor), 80, 226);
    const int height =
        std::clamp(static_cast<int>(static_cast<float>(window.height()) * factor), 60, 170);
    return QRect(window.width() - width - kEdgeGap, window.height() - height - kEdgeGap, width,
                 height);
}

bool PartZoomWnd::Init()
{
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_pDisplayWnd = new VideoSurfaceLabel(this);
    m_pDisplayWnd->setObjectName("m_pDisplayWnd");
    horizontalLayout->addWidget(m_pDisplayWnd);
    m_pBtnReset = new QPushButton(this);
    m_pBtnReset->setObjectName("m_pBtnReset");
    m_pBtnReset->setFocusPolicy(Qt::NoFocus);
    m_pBtnReset->setFixedSize(kButtonSide, kButtonSide);
    setObjectName("PartZoomWnd");
    QString text;
    CLanguageParser::FindString("IDS_Global_Reset", text, "Reset");
    m_pBtnReset->setToolTip(text);
    if (!connect(m_pBtnReset, &QPushButton::clicked, this, &PartZoomWnd::Sig_PartZoomReset))
        return false;
    PlaceResetButton();
    // Qt then does not clear the widget before paintEvent, which has to draw the background
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    SkinManager* skin = SkinManager::GetInstance();
    return skin != nullptr && skin->AddObserver(this);
}

void* PartZoomWnd::GetDisplayWndId() const
{
    // The pointer is converted to the base before it becomes void*, because the base part may lie
    // at another address than the label. Whoever receives it must cast it back to
    // media::VideoSurface* and to no other type.
    return m_pDisplayWnd != nullptr ? static_cast<media::VideoSurface*>(m_pDisplayWnd) : nullptr;
}

void PartZoomWnd::SetOverlay(VideoSurfaceLabel::Overlay overlay)
{
    if (m_pDisplayWnd != nullptr)
        m_pDisplayWnd->SetOverlay(std::move(overlay));
}

void PartZoomWnd::SetRegionSource(std::function<ZoomRegion()> source)
{
    m_regionSource = std::move(source);
}

void PartZoomWnd::UpdateSkin()
{
    ApplySkinStyleSheet(this, kSkinGroupOverview);
}

void PartZoomWnd::PlaceResetButton()
{
    m_pBtnReset->move(width() - m_pBtnReset->width() - kMargin, kMargin);
    // The button overlaps the video surface and has to stay above it to be seen and clicked.
    m_pBtnReset->raise();
}

void PartZoomWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_regionSource || m_pDisplayWnd == nullptr)
        return;
    const ZoomRegion region = m_regionSource();
    const QRect shown = region.MappedTo(m_pDisplayWnd->size());
    if (shown.isNull())
        return;
    const QPoint point = event->position().toPoint();
    // The rectangle is in the surface's coordinates and the mouse in this widget's; the layout
    // places the surface kMargin in from the left and top, hence the shift.
    if (shown.translated(kMargin, kMargin).contains(point)) {
        m_bDragging = true;
        m_ptLastPos = point;
    }
}

void PartZoomWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The extra pixel lets the far edges count as inside. Points further out are skipped without
    // updating m_ptLastPos, so coming back in reports the whole distance since the last accepted
    // point.
    if (!m_regionSource || !(event->buttons() & Qt::LeftButton) || !m_bDragging ||
        !QRect(0, 0, width() + 1, height() + 1).contains(point) || m_pDisplayWnd == nullptr ||
        m_pDisplayWnd->width() == 0 || m_pDisplayWnd->height() == 0)
        return;
    const ZoomRegion region = m_regionSource();
    if (region.nPicWidth == 0 || region.nPicHeight == 0)
        return;
    // Overview pixels become picture pixels: with a picture 1920 wide on a surface 192 wide the
    // scale is 10, and a move of 3 pixels pans by 30.
    const float scaleX =
        static_cast<float>(region.nPicWidth) / static_cast<float>(m_pDisplayWnd->width());
    const float scaleY =
        static_cast<float>(region.nPicHeight) / static_cast<float>(m_pDisplayWnd->height());
    emit Sig_PartZoomRectMove(
        static_cast<int>(static_cast<float>(point.x() - m_ptLastPos.x()) * scaleX),
        static_cast<int>(static_cast<float>(point.y() - m_ptLastPos.y()) * scaleY));
    m_ptLastPos = point;
}

void PartZoomWnd::mouseReleaseEvent(QMouseEvent*)
{
    m_bDragging = false;
}

void PartZoomWnd::paintEvent(QPaintEvent*)
{
    // A QWidget subclass does not draw its style sheet's background by itself; drawing PE_Widget
    // through the style does it.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void PartZoomWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before Init has made the button.
    if (m_pBtnReset != nullptr)
        PlaceResetButton();
}
