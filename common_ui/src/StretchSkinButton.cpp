/*
 * A skin button that keeps its own copy of the caption font for CaptionFont and, when fitted to a
 * picture, takes over only the height and fixes the current width.
 */
#include "StretchSkinButton.h"

StretchSkinButton::StretchSkinButton(QWidget* parent) : CSkinButton(parent) {}

bool StretchSkinButton::SetCenterWndText(QString text, QFont font, QColor normal, QColor hover,
                                         QColor pressed, QColor disabled)
{
    m_fontCenter = font;
    return CSkinButton::SetCenterWndText(text, font, normal, hover, pressed, disabled);
}

QFont StretchSkinButton::CaptionFont() const
{
    return m_fontCenter;
}

void StretchSkinButton::FitToPicture(int, int height)
{
    setFixedSize(width(), height);
}
