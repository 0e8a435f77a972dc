/*
 * Shows a label's text on one line, shortened with an ellipsis when it does not fit. Painting and
 * the tooltip test both derive the shortened text afresh from the current size and font, so
 * nothing has to be updated on a resize.
 */
#include "ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), m_mode(mode) {}

QRect ElidedLabel::TextRect() const
{
    // A contents width of 100 with a margin of 5 leaves 90 for the text.
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), m_mode, TextRect().width());
}

bool ElidedLabel::IsElided() const
{
    return ShownText() != text();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for the ellipsis alone: the rest of the width is the layout's to give or take.
    const QMargins frame = contentsMargins();
    QSize size = QLabel::minimumSizeHint();
    size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) + frame.left() +
                  frame.right() + 2 * margin());
    return size;
}

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (IsElided()) {
            QToolTip::showText(help->globalPos(), text(), this);
        } else {
            // Removes a tip still showing; the ignored event then goes on to the parent widget,
            // which may show its own.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    // Skips QLabel's painting, which would draw the full text underneath the shortened one.
    QFrame::paintEvent(event);  // the frame and the style sheet's background
    QPainter painter(this);
    style()->drawItemText(&painter, TextRect(), static_cast<int>(alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), ShownText(), foregroundRole());
}
