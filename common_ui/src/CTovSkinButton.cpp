/*
 * Draws a small icon button with a caption to its right, plus an optional text in a rectangle of
 * its own. Mouse events set hover and selection flags, from which one state index picks the icon
 * and the colour of the second text; the caption has a single colour. The width comes from the
 * caption and the icon strip, the height from the background picture, so SetBitmap and SetBkBitmap
 * have to run before SetCenterWndText, which is where the size is fixed.
 */
#include "CTovSkinButton.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {
constexpr int kIconSize = 16;
// The y value is the text's baseline, not its top. The icon covers x 1 to 16, so starting at 20
// leaves three pixels between them.
const QPoint kCaptionBaseline(20, 13);
}  // namespace

CTovSkinButton::CTovSkinButton(QWidget* parent)
    : QPushButton(parent), m_clrCenter(255, 255, 255, 255)
{
    for (QColor& color : m_clrBottomText)
        color = QColor(255, 255, 255, 255);
    setFocusPolicy(Qt::NoFocus);
}

bool CTovSkinButton::SetBitmap(QString path, bool noDisabled, bool noHover)
{
    const SkinButtonPictures::LoadResult result = m_pictures.LoadStrip(path, noDisabled, noHover);
    if (result != SkinButtonPictures::LOAD_DONE)
        return result == SkinButtonPictures::LOAD_UNCHANGED;
    m_bSelected = false;
    // Kept for the width computed in SetCenterWndText; loading a strip does not resize the button
    // by itself.
    m_nStripWidth = m_pictures.Width();
    update();
    return true;
}

bool CTovSkinButton::SetBkBitmap(QString path)
{
    const QImage background(path);
    if (background.isNull())
        return false;
    // Just a quarter of the picture's height is kept, so an 80-pixel picture makes a 20-pixel
    // button; the picture itself is not drawn.
    m_nBkHeight = background.height() / 4;
    return true;
}

bool CTovSkinButton::SetSelected(bool selected)
{
    if (m_bSelected != selected) {
        m_bSelected = selected;
        update();
    }
    return true;
}

void CTovSkinButton::SetToolTipText(QString text)
{
    if (!text.isEmpty())
        m_strToolTip = text;
    setToolTip(m_strToolTip);
}

bool CTovSkinButton::SetCenterWndText(QString text, QColor color, QFont font)
{
    m_strCenterText = text;
    m_clrCenter = color;
    m_fontCenter = font;
    // A caption 50 pixels wide with a strip width of 16 gives 50 + 2 * 16 = 82 pixels.
    setFixedSize(QFontMetrics(font).horizontalAdvance(text) + 2 * m_nStripWidth, m_nBkHeight);
    update();
    return true;
}

bool CTovSkinButton::SetBottomWndText(QString text, QRect rect, QFont font, QColor normal,
                                      QColor hover, QColor pressed, QColor disabled)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;
    m_strBottomText = text;
    m_rcBottomText = rect;
    m_fontBottomText = font;
    // Stored as given, with no fallback to normal, so the caller passes all four colours.
    m_clrBottomText[0] = normal;
    m_clrBottomText[1] = hover;
    m_clrBottomText[2] = pressed;
    m_clrBottomText[3] = disabled;
    update();
    return true;
}

// 0 normal, 1 hover, 2 pressed, 3 disabled.
int CTovSkinButton::CurrentStateIndex() const
{
    if (!isEnabled() && !m_pictures.m_bNoDisabled)
        return 3;
    // Hover is tested before selection, so a selected button shows its hover picture while the
    // pointer is on it.
    if (m_bHover && !m_pictures.m_bNoHover)
        return 1;
    return m_bSelected ? 2 : 0;
}

const QPixmap& CTovSkinButton::CurrentStatePixmap() const
{
    switch (CurrentStateIndex()) {
        case 1:
            return m_pictures.m_pixHover;
        case 2:
            return m_pictures.m_pixPressed;
        case 3:
            return m_pictures.m_pixDisabled;
        default:
            return m_pictures.m_pixNormal;
    }
}

void CTovSkinButton::enterEvent(QEnterEvent* event)
{
    m_bHover = true;
    update();
    QPushButton::enterEvent(event);
}

void CTovSkinButton::leaveEvent(QEvent* event)
{
    m_bHover = false;
    // Leaving ends the selected look, including one set through SetSelected.
    m_bSelected = false;
    update();
    QPushButton::leaveEvent(event);
}

void CTovSkinButton::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
}

void CTovSkinButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class comes first, so directly connected clicked slots run before the flags change;
    // a SetSelected(false) in such a slot is overridden below.
    QPushButton::mouseReleaseEvent(event);
    m_bSelected = true;
    // Hover would hide the selected picture, so it is dropped until the pointer enters again.
    m_bHover = false;
    update();
}

void CTovSkinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap& icon = CurrentStatePixmap();
    // The picture is scaled to the icon square, whatever its own size.
    if (!icon.isNull())
        painter.drawPixmap(QRect(1, 1, kIconSize, kIconSize), icon);
    if (!m_strCenterText.isEmpty()) {
        painter.setFont(m_fontCenter);
        painter.setPen(m_clrCenter);
        painter.drawText(kCaptionBaseline, m_strCenterText);
    }
    if (!m_strBottomText.isEmpty()) {
        painter.setFont(m_fontBottomText);
        painter.setPen(m_clrBottomText[CurrentStateIndex()]);
        painter.drawText(m_rcBottomText, Qt::AlignCenter, m_strBottomText);
    }
}
