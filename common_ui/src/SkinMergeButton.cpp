/*
 * A button that paints itself: a background stretched over the whole area, a state picture at the
 * left and a text centred in the room that remains. The setters store their part and call
 * update(); paintEvent puts the parts together, with CurrentStatePixmap choosing the picture.
 */
#include "SkinMergeButton.h"

#include <QPainter>

namespace {
constexpr int kStateImageMargin = 4;
}  // namespace

SkinMergeButton::SkinMergeButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

bool SkinMergeButton::SetPixmap(QString normal, QString hover, QString pressed, QString disabled)
{
    // Tested before anything is stored, so a failed call leaves the earlier pictures in place. The
    // normal picture then stands in for any other that does not load.
    const QPixmap pixNormal(normal);
    if (pixNormal.isNull())
        return false;
    const QString paths[4] = {normal, hover, pressed, disabled};
    for (int i = 0; i < 4; ++i) {
        const QPixmap pixmap(paths[i]);
        m_pixStates[i] = pixmap.isNull() ? pixNormal : pixmap;
    }
    update();
    return true;
}

bool SkinMergeButton::SetBkgPixmap(QString path)
{
    const QPixmap background(path);
    if (background.isNull())
        return false;
    m_pixBackground = background;
    update();
    return true;
}

bool SkinMergeButton::SetCenterWndText(QString text, QFont font)
{
    m_strCenterText = text;
    m_fontCenter = font;
    update();
    return true;
}

bool SkinMergeButton::SetCenterTextColor(QColor color)
{
    m_clrCenter = color;
    update();
    return true;
}

// The order decides: disabled beats pressed, and pressed beats hover, as the mouse is usually over
// a button that is held down.
const QPixmap& SkinMergeButton::CurrentStatePixmap() const
{
    if (!isEnabled())
        return m_pixStates[3];
    if (isDown())
        return m_pixStates[2];
    return m_bHover ? m_pixStates[1] : m_pixStates[0];
}

void SkinMergeButton::enterEvent(QEnterEvent* event)
{
    m_bHover = true;
    update();
    QPushButton::enterEvent(event);
}

void SkinMergeButton::leaveEvent(QEvent* event)
{
    m_bHover = false;
    update();
    QPushButton::leaveEvent(event);
}

void SkinMergeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_pixBackground.isNull())
        painter.drawPixmap(rect(), m_pixBackground);
    const QPixmap& state = CurrentStatePixmap();
    int textLeft = 0;
    if (!state.isNull()) {
        // Width and height are limited separately, so a large picture is squeezed. In a 100x30
        // button a 40x40 picture is drawn 40x30 and the text area starts at 4 + 40 = 44.
        const QSize size = state.size().boundedTo(rect().size());
        painter.drawPixmap(QRect(QPoint(kStateImageMargin, (height() - size.height()) / 2), size),
                           state);
        textLeft = kStateImageMargin + size.width();
    }
    if (!m_strCenterText.isEmpty()) {
        painter.setFont(m_fontCenter);
        painter.setPen(m_clrCenter);
        painter.drawText(rect().adjusted(textLeft, 0, 0, 0), Qt::AlignCenter, m_strCenterText);
    }
}
