#include "CCustomSlider.h"

#include <QMouseEvent>

CCustomSlider::CCustomSlider(QWidget* parent) : QSlider(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

bool CCustomSlider::ChangeValue(int value)
{
    // A pointer left of the groove computes a value under the range: ignored, not pinned to the
    // minimum. Past the right end the value is pinned to the maximum.
    if (value < 0 || value < minimum())
        return false;
    const int clamped = qMin(value, maximum());
    setValue(clamped);
    emit Sig_ChangeValue(clamped);
    return true;
}

int CCustomSlider::ValueAt(int x) const
{
    if (width() <= 0)
        return minimum();
    const long long span = static_cast<long long>(maximum()) - minimum();
    return static_cast<int>(minimum() + x * span / width());
}

void CCustomSlider::mousePressEvent(QMouseEvent*)
{
    emit Sig_MousePress();
}

void CCustomSlider::mouseMoveEvent(QMouseEvent* event)
{
    ChangeValue(ValueAt(event->position().toPoint().x()));
}

void CCustomSlider::mouseReleaseEvent(QMouseEvent* event)
{
    ChangeValue(ValueAt(event->position().toPoint().x()));
    emit Sig_MouseRelease();
}
