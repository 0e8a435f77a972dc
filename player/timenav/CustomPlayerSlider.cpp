/*
 * Translates between values and groove pixels in both directions. Setters, resizing and skin
 * changes store their state and then call UpdateLayout, which places the marks, repaints the
 * groove picture and moves the handle. In the other direction PosToValue turns a pointer position
 * into a value; a press decides what is dragged, moves follow it and a release ends it. Dragging
 * the position changes the stored value at once, while dragging a mark only emits a request, and
 * the mark moves when the owner answers with SetRepeatPointA or SetRepeatPointB.
 */
#include "CustomPlayerSlider.h"

#include <cstdint>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

#include "SkinManager.h"
#include "SkinStyleSheet.h"

namespace {

constexpr int kSkinGroupSlider = 36;
constexpr int kSliderHeight = 24;
constexpr int kHandleSize = 16;
// Odd, so that the mark has a true middle column, with 8 columns on either side.
constexpr int kMarkWidth = 17;
constexpr int kMarkHeight = 23;
constexpr int kPressBand = 2;

// The part of the groove a fraction covers, truncated toward zero; a zero range counts as the
// start.
int ColumnAt(int grooveWidth, float numerator, float span)
{
    if (span == 0.0f)
        return 0;
    // A groove 200 wide at 25 of 100 gives column 50. The maximum gives 200, one past the last
    // column, which the painter clips.
    return static_cast<int>(static_cast<float>(grooveWidth) * (numerator / span));
}

}  // namespace

CustomPlayerSlider::CustomPlayerSlider(QWidget* parent) : QWidget(parent) {}

CustomPlayerSlider::~CustomPlayerSlider()
{
    UnInit();
}

bool CustomPlayerSlider::Init()
{
    if (!SetupUi() || !CreateHandle())
        return false;
    // Without tracking, Qt reports moves only while a button is held, and the hovered value would
    // not be announced.
    setMouseTracking(true);
    SkinManager* skin = SkinManager::GetInstance();
    if (skin == nullptr)
        return false;
    // An earlier registration stays on record even if a repeated AddObserver returns false, so
    // UnInit still removes it.
    m_bRegistered = skin->AddObserver(this) || m_bRegistered;
    return true;
}

void CustomPlayerSlider::UnInit()
{
    if (SkinManager* skin = SkinManager::PeekInstance(); skin != nullptr && m_bRegistered)
        skin->DelObserver(this);
    m_bRegistered = false;
}

bool CustomPlayerSlider::SetupUi()
{
    setFixedHeight(kSliderHeight);
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    if (m_pHLayout == nullptr) {
        m_pHLayout = new QHBoxLayout(this);
        m_pHLayout->setObjectName("m_pHLayout");
        m_pHLayout->setSpacing(0);
        // The left margin of 8 equals half a mark's width, so a mark moved to x = column has its
        // middle over that groove column. Top 15 and bottom 5 leave a groove 4 high out of 24.
        // Changing the left margin or kMarkWidth alone shifts the marks off their columns.
        m_pHLayout->setContentsMargins(8, 15, 8, 5);
    }
    if (m_pLabelGroove == nullptr) {
        m_pLabelGroove = new QLabel(this);
        // The picture follows the groove's size, never the other way round.
        m_pLabelGroove->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_pHLayout->addWidget(m_pLabelGroove);
    }
    return true;
}

// Created after the groove, so it is stacked above it, and kept out of the layout so that
// UpdateHandle can position it freely.
bool CustomPlayerSlider::CreateHandle()
{
    if (m_pLabelSliderHandle == nullptr) {
        m_pLabelSliderHandle = new QLabel(this);
        m_pLabelSliderHandle->setObjectName("m_pLabelSliderHandle");
        m_pLabelSliderHandle->setFixedSize(kHandleSize, kHandleSize);
        m_pLabelSliderHandle->hide();
    }
    return true;
}

bool CustomPlayerSlider::CreateMark(QLabel** mark, const char* name)
{
    if (*mark == nullptr) {
        *mark = new QLabel(this);
        (*mark)->setObjectName(name);
        (*mark)->setFixedSize(kMarkWidth, kMarkHeight);
        (*mark)->hide();
    }
    return true;
}

// The stored value and marks are not clamped to the new range. Set the range before the value:
// with a maximum of 100, SetValue(250) is ignored, but after SetMaximum(300) it is taken.
void CustomPlayerSlider::SetMaximum(int maximum)
{
    m_nMaximum = maximum;
    UpdateLayout();
}

void CustomPlayerSlider::SetMinimum(int minimum)
{
    m_nMinimum = minimum;
    UpdateLayout();
}

void CustomPlayerSlider::SetValue(int value)
{
    if (value < m_nMinimum || value > m_nMaximum)
        return;
    m_nValue = value;
    UpdateLayout();
}

// The limits are compared as unsigned, so the range must not be negative: a minimum of -1 would
// become 4294967295 and refuse every smaller point. The order of A and B is not checked here, only
// while dragging.
bool CustomPlayerSlider::SetRepeatPointA(unsigned value)
{
    if (value < static_cast<unsigned>(m_nMinimum) || value > static_cast<unsigned>(m_nMaximum))
        return false;
    m_nRepeatPointA = value;
    m_bRepeatASet = true;
    UpdateLayout();
    return true;
}

bool CustomPlayerSlider::SetRepeatPointB(unsigned value)
{
    if (value < static_cast<unsigned>(m_nMinimum) || value > static_cast<unsigned>(m_nMaximum))
        return false;
    m_nRepeatPointB = value;
    m_bRepeatBSet = true;
    if (!m_bRepeatASet) {
        m_nRepeatPointA = 0;
        m_bRepeatASet = true;
    }
    UpdateLayout();
    return true;
}

// Either pointer may be null. The value means something only when set is true, because clearing
// the marks leaves the old number in place.
void CustomPlayerSlider::GetRepeatPointA(bool* set, unsigned* value) const
{
    if (set != nullptr)
        *set = m_bRepeatASet;
    if (value != nullptr)
        *value = m_nRepeatPointA;
}

void CustomPlayerSlider::GetRepeatPointB(bool* set, unsigned* value) const
{
    if (set != nullptr)
        *set = m_bRepeatBSet;
    if (value != nullptr)
        *value = m_nRepeatPointB;
}

void CustomPlayerSlider::ClearRepeatPoints()
{
    if (!m_bRepeatASet && !m_bRepeatBSet)
        return;
    m_bRepeatASet = false;
    m_bRepeatBSet = false;
    UpdateLayout();
}

// The value survives becoming inactive, so the bar shows the same position when it is activated
// again; the marks have to be set anew.
void CustomPlayerSlider::SetActive(bool active)
{
    if (active == m_bActive)
        return;
    m_bActive = active;
    if (!active) {
        m_bRepeatASet = false;
        m_bRepeatBSet = false;
    }
    UpdateLayout();
}

QRect CustomPlayerSlider::GetGrooveRect() const
{
    if (m_pLabelGroove == nullptr)
        return QRect();
    // The groove is a direct child, so its geometry is already in slider coordinates. At y 15 and
    // height 4 the result covers y 13 to 20.
    return m_pLabelGroove->geometry().adjusted(0, -kPressBand, 0, kPressBand);
}

// The inverse of ColumnOfValue, also truncating; y is ignored. With the groove at x 8 and 200
// wide, x 58 is the fraction 0.25, which is 25 in 0..100.
bool CustomPlayerSlider::PosToValue(QPoint pos, unsigned* value) const
{
    if (m_pLabelGroove == nullptr || m_pLabelGroove->width() <= 0)
        return false;
    const float fraction = static_cast<float>(pos.x() - m_pLabelGroove->x()) /
                           static_cast<float>(m_pLabelGroove->width());
    // A fraction of exactly 1 lies one pixel right of the groove and gives the maximum; in 0..100
    // over 200 pixels the last column gives only 99. A drag can reach that pixel, a press cannot,
    // since GetGrooveRect ends before it.
    if (fraction < 0.0f || fraction > 1.0f)
        return false;
    // 64 bits, so a wide range never wraps before the range check.
    const int64_t span = static_cast<int64_t>(m_nMaximum) - m_nMinimum;
    const auto result = static_cast<uint32_t>(static_cast<int64_t>(
        static_cast<double>(m_nMinimum) + static_cast<double>(span) * fraction));
    if (result < static_cast<uint32_t>(m_nMinimum) || result > static_cast<uint32_t>(m_nMaximum))
        return false;
    if (value != nullptr)
        *value = result;
    return true;
}

// Stores the value without repainting or emitting; the mouse handlers do both afterwards, in the
// order they need.
bool CustomPlayerSlider::SetValueFromPos(QPoint pos)
{
    unsigned value = 0;
    if (!PosToValue(pos, &value))
        return false;
    m_nValue = static_cast<int>(value);
    return true;
}

// Both column methods use the groove unchecked, so callers must have made sure it exists.
int CustomPlayerSlider::ColumnOfPoint(unsigned point) const
{
    const auto numerator = static_cast<uint32_t>(point - static_cast<unsigned>(m_nMinimum));
    return ColumnAt(m_pLabelGroove->width(), static_cast<float>(numerator),
                    static_cast<float>(m_nMaximum - m_nMinimum));
}

int CustomPlayerSlider::ColumnOfValue(int value) const
{
    return ColumnAt(m_pLabelGroove->width(), static_cast<float>(value - m_nMinimum),
                    static_cast<float>(m_nMaximum - m_nMinimum));
}

void CustomPlayerSlider::PaintGroove(QPixmap& groove, int xA, int xV, int xB) const
{
    QPainter painter(&groove);
    const int bottom = groove.height() - 1;
    // Each range includes both of its columns; a later fill covers a shared one. A range whose
    // right end lies left of its start (the position outside the repeat range) paints nothing.
    auto fill = [&](int from, int to, const QColor& colour) {
        if (to >= from)
            painter.fillRect(QRect(QPoint(from, 0), QPoint(to, bottom)), colour);
    };
    // With both marks set, a width of 200 and columns A 50, position 80 and B 120, colour 0 covers
    // 0 to 49, colour 1 50 to 79, colour 2 80 to 119 and colour 3 the rest. With the position at
    // 150, colour 1 runs from 50 to 119 and colour 2 is absent. A alone is painted as plain
    // progress.
    const int end = groove.width() - 1;
    if (!m_bActive) {
        fill(0, end, m_clrGroove[3]);
    } else if (m_bRepeatASet && m_bRepeatBSet) {
        fill(0, xA, m_clrGroove[0]);
        fill(xA, xV, m_clrGroove[1]);
        fill(xV, xB, m_clrGroove[2]);
        fill(xB, end, m_clrGroove[3]);
    } else {
        fill(0, xV, m_clrGroove[1]);
        fill(xV, end, m_clrGroove[3]);
    }
}

// Returns false while there is no groove, so setters called before Init just store their values.
bool CustomPlayerSlider::UpdateLayout()
{
    if (!CreateMark(&m_pLabelRepeatPointB, "m_pLabelRepeatPointB") ||
        !CreateMark(&m_pLabelRepeatPointA, "m_pLabelRepeatPointA"))
        return false;
    if (m_pLabelGroove == nullptr)
        return false;
    const int xA = ColumnOfPoint(m_nRepeatPointA);
    const int xB = ColumnOfPoint(m_nRepeatPointB);
    // The mark's middle column (the ninth of 17) stands over its groove column.
    m_pLabelRepeatPointA->move(xA, 0);
    m_pLabelRepeatPointA->setVisible(m_bRepeatASet);
    m_pLabelRepeatPointB->move(xB, 0);
    m_pLabelRepeatPointB->setVisible(m_bRepeatBSet);
    const int xV = ColumnOfValue(m_nValue);
    const QSize size = m_pLabelGroove->size();
    // A pixmap without area cannot be painted on, and the groove may have none before it is laid
    // out.
    if (size.width() > 0 && size.height() > 0) {
        QPixmap groove(size);
        groove.fill(Qt::transparent);
        PaintGroove(groove, xA, xV, xB);
        m_pLabelGroove->setPixmap(groove);
    }
    return UpdateHandle(m_bHovered);
}

bool CustomPlayerSlider::UpdateHandle(bool hovered)
{
    if (m_pLabelSliderHandle == nullptr || m_pLabelGroove == nullptr)
        return false;
    const QPoint o = m_pLabelGroove->pos();
    const int xV = ColumnOfValue(m_nValue);
    // Centres the handle on the value's column and on the groove: with the groove at y 15 and 4
    // high, a handle 16 high starts at 15 - 6 = 9, and both have their middle at 17.
    m_pLabelSliderHandle->move(
        o.x() + xV - m_pLabelSliderHandle->width() / 2,
        o.y() - (m_pLabelSliderHandle->height() - m_pLabelGroove->height()) / 2);
    m_pLabelSliderHandle->setVisible(hovered && m_bActive);
    return true;
}

// The marks reach down over the groove, so they are tested before it; otherwise grabbing a mark
// would move the play position instead.
void CustomPlayerSlider::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // Where the marks overlap, A is tried first and wins.
    if (m_bRepeatASet && m_pLabelRepeatPointA != nullptr &&
        m_pLabelRepeatPointA->geometry().contains(pos)) {
        m_bDraggingA = true;
        return;
    }
    if (m_bRepeatBSet && m_pLabelRepeatPointB != nullptr &&
        m_pLabelRepeatPointB->geometry().contains(pos)) {
        m_bDraggingB = true;
        return;
    }
    if (GetGrooveRect().contains(pos) && SetValueFromPos(pos)) {
        m_bDraggingHandle = true;
        // Receivers learn of the press before the new value arrives, though GetValue() already
        // returns it.
        emit Sig_MousePress();
        UpdateLayout();
        emit Sig_ChangeValue(m_nValue);
    }
}

void CustomPlayerSlider::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    unsigned hovered = 0;
    // Sent on every move, during drags too. Off the groove's columns the flag is false and the
    // other arguments are placeholders.
    if (PosToValue(pos, &hovered))
        emit Sig_MouseMoveValue(true, event->globalPosition().toPoint(), hovered);
    else
        emit Sig_MouseMoveValue(false, QPoint(0, 0), 0);
    // In a move event button() is always NoButton, so the held buttons are tested instead.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (m_bDraggingHandle) {
        // Past either end of the groove the last value stays, and the drag resumes when the
        // pointer comes back.
        if (SetValueFromPos(pos)) {
            UpdateLayout();
            emit Sig_ChangeValue(m_nValue);
        }
        return;
    }
    unsigned v = 0;
    if (!PosToValue(pos, &v))
        return;
    const bool inRange =
        static_cast<int64_t>(v) >= m_nMinimum && static_cast<int64_t>(v) <= m_nMaximum;
    // The strict comparisons keep A below B: with B at 60, A can be dragged to 59 but not to 60.
    // An unchanged value is not reported again.
    if (m_bDraggingA && inRange && v != m_nRepeatPointA && (!m_bRepeatBSet || v < m_nRepeatPointB))
        emit Sig_ChangeRepeatValue(true, v);
    else if (m_bDraggingB && inRange && v != m_nRepeatPointB &&
             (!m_bRepeatASet || v > m_nRepeatPointA))
        emit Sig_ChangeRepeatValue(false, v);
}

// Emitted for any button and after mark drags as well, so a receiver can get a release without a
// preceding Sig_MousePress.
void CustomPlayerSlider::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    m_bDraggingA = false;
    m_bDraggingB = false;
    m_bDraggingHandle = false;
    emit Sig_MouseRelease();
}

void CustomPlayerSlider::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_bHovered = true;
}

void CustomPlayerSlider::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_bHovered = false;
}

void CustomPlayerSlider::paintEvent(QPaintEvent*)
{
    // Only the style's widget primitive, where a style-sheet background shows; the groove, handle
    // and marks are child labels.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Columns depend on the groove's width. Qt passes the resize to the layout before this handler
// runs, so the groove already has its new size.
void CustomPlayerSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateLayout();
}

void CustomPlayerSlider::UpdateSkin()
{
    SkinManager* skin = ApplySkinStyleSheet(this, kSkinGroupSlider);
    if (skin == nullptr)
        return;
    // The indexes match the colour numbers PaintGroove uses.
    for (int i = 0; i < 4; ++i)
        m_clrGroove[i] = skin->GetResColor(kSkinGroupSlider, i);
    // The groove is a picture painted in code, so a new style sheet alone would leave it in the
    // old colours.
    UpdateLayout();
}
