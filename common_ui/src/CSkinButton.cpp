/*
 * Draws a push button entirely from pictures and up to two texts, without the native style. The
 * mouse handlers and setters change flags and ask for a repaint; paintEvent then reduces the flags
 * to one state, which picks both the picture and the text colours. Loading pictures also fixes the
 * widget's size to one picture and clears the selection, so a selected look has to be set again
 * after a successful load. The centre caption's font is shared by all buttons of this class.
 */
#include "CSkinButton.h"

#include <QPainter>

// One font for every instance, so a change through any button reaches them all.
QFont CSkinButton::m_fontCenterText;

namespace {

// Slots are normal, hover, pressed, disabled, the order in which paintEvent indexes them by state.
// An invalid colour falls back to normal: a white normal with three default QColor values gives
// four whites.
void SetAllColors(QColor* colors, QColor normal, QColor hover, QColor pressed, QColor disabled)
{
    colors[0] = normal;
    colors[1] = hover.isValid() ? hover : normal;
    colors[2] = pressed.isValid() ? pressed : normal;
    colors[3] = disabled.isValid() ? disabled : normal;
}

}  // namespace

CSkinButton::CSkinButton(QWidget* parent) : QPushButton(parent)
{
    for (int i = 0; i < 4; ++i) {
        m_clrCenterText[i] = QColor(255, 255, 255, 255);
        m_clrBottomText[i] = QColor(255, 255, 255, 255);
    }
    // Clicking the button leaves the keyboard focus where it was, and Tab skips it.
    setFocusPolicy(Qt::NoFocus);
    setObjectName("CSkinButton");
}

bool CSkinButton::SetBitmap(QString path, bool noDisabled, bool noHover)
{
    // An unchanged strip counts as success but returns early, so selection and size stay as they
    // are; any other result short of done is a failure.
    const SkinButtonPictures::LoadResult result = m_pictures.LoadStrip(path, noDisabled, noHover);
    if (result != SkinButtonPictures::LOAD_DONE)
        return result == SkinButtonPictures::LOAD_UNCHANGED;
    m_bSelected = false;
    FitToPicture(m_pictures.Width(), m_pictures.SliceHeight());
    update();
    return true;
}

bool CSkinButton::SetPixmap(QString normal, QString hover, QString pressed, QString disabled)
{
    if (!m_pictures.LoadFiles(normal, hover, pressed, disabled))
        return false;
    m_bSelected = false;
    FitToPicture(m_pictures.Width(), m_pictures.SliceHeight());
    update();
    return true;
}

bool CSkinButton::SetSelected(bool selected)
{
    if (m_bSelected != selected) {
        m_bSelected = selected;
        update();
    }
    return true;
}

void CSkinButton::SetToolTipText(QString text)
{
    // An empty text does not clear the tip; it applies the last one again.
    if (!text.isEmpty())
        m_strToolTip = text;
    setToolTip(m_strToolTip);
}

// The caption is drawn in the shared font from SetFont, whichever font is passed here.
bool CSkinButton::SetCenterWndText(QString text, QFont, QColor normal, QColor hover, QColor pressed,
                                   QColor disabled)
{
    m_strCenterText = text;
    SetAllColors(m_clrCenterText, normal, hover, pressed, disabled);
    update();
    return true;
}

bool CSkinButton::SetBottomWndText(QString text, QRect rect, QFont font, QColor normal,
                                   QColor hover, QColor pressed, QColor disabled,
                                   Qt::Alignment align)
{
    // An empty rectangle is refused before anything is stored, so the earlier text stays complete.
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;
    m_strBottomText = text;
    m_rcBottomText = rect;
    m_fontBottomText = font;
    m_nBottomTextAlign = align;
    SetAllColors(m_clrBottomText, normal, hover, pressed, disabled);
    update();
    return true;
}

// Writes the same text, rectangle and font as SetBottomWndText, so the later call of the two wins.
// The colours are kept; SetCustomTextColor changes them.
bool CSkinButton::SetCustomText(QString text, QRect rect, QFont font)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;
    m_strBottomText = text;
    m_rcBottomText = rect;
    m_fontBottomText = font;
    m_nBottomTextAlign = Qt::AlignCenter;
    update();
    return true;
}

bool CSkinButton::SetCustomTextColor(QColor normal, QColor hover, QColor pressed, QColor disabled)
{
    SetAllColors(m_clrBottomText, normal, hover, pressed, disabled);
    update();
    return true;
}

void CSkinButton::SetFont(QFont font)
{
    // No repaint is requested here; each button shows the new font when it is next painted.
    m_fontCenterText = font;
}

QFont CSkinButton::GetFont()
{
    return m_fontCenterText;
}

// The first match wins: disabled, then pressed or selected, then hover. A selected button thus
// keeps its pressed picture under the pointer. Without a disabled picture, a disabled button goes
// on to the later tests instead.
CSkinButton::ButtonState CSkinButton::CurrentState() const
{
    if (!isEnabled() && !m_pictures.m_bNoDisabled)
        return STATE_DISABLED;
    if (m_bSelected || m_bPressed)
        return STATE_PRESSED;
    if (m_pictures.m_bNoHover || !m_bHover)
        return STATE_NORMAL;
    return STATE_HOVER;
}

const QPixmap& CSkinButton::CurrentStatePixmap() const
{
    switch (CurrentState()) {
        case STATE_DISABLED:
            return m_pictures.m_pixDisabled;
        case STATE_PRESSED:
            return m_pictures.m_pixPressed;
        case STATE_HOVER:
            return m_pictures.m_pixHover;
        case STATE_NORMAL:
            // The normal state leaves the switch to reach the return below, which also serves as
            // the fallback.
            break;
    }
    return m_pictures.m_pixNormal;
}

QFont CSkinButton::CaptionFont() const
{
    return m_fontCenterText;
}

void CSkinButton::FitToPicture(int width, int height)
{
    setFixedSize(width, height);
}

void CSkinButton::enterEvent(QEnterEvent* event)
{
    m_bHover = true;
    update();
    QPushButton::enterEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event)
{
    m_bHover = false;
    // A button the pointer has left must not stay drawn as pressed.
    m_bPressed = false;
    update();
    QPushButton::leaveEvent(event);
}

void CSkinButton::mousePressEvent(QMouseEvent* event)
{
    m_bPressed = true;
    update();
    // The base class does the click handling; without this call no clicked signal would be sent.
    QPushButton::mousePressEvent(event);
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event)
{
    m_bPressed = false;
    update();
    QPushButton::mouseReleaseEvent(event);
}

void CSkinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The state is taken once, so both texts use the same colour slot.
    const ButtonState state = CurrentState();
    const QPixmap& picture = CurrentStatePixmap();
    if (!picture.isNull())
        painter.drawPixmap(rect(), picture);
    if (!m_strCenterText.isEmpty()) {
        painter.setFont(CaptionFont());
        painter.setPen(m_clrCenterText[state]);
        painter.drawText(rect(), Qt::AlignCenter, m_strCenterText);
    }
    if (!m_strBottomText.isEmpty()) {
        painter.setFont(m_fontBottomText);
        painter.setPen(m_clrBottomText[state]);
        painter.drawText(m_rcBottomText, static_cast<int>(m_nBottomTextAlign), m_strBottomText);
    }
}
