/*
 * Lets the base class paint the bar, then draws the same centred text twice, clipped to either
 * side of the fill's edge, so a character crossing that edge shows both colours.
 */
#include "PercentBar.h"

#include <QPainter>

const QColor PercentBar::kTextOnFill(255, 255, 255);
const QColor PercentBar::kTextOnGroove(33, 33, 33);

PercentBar::PercentBar(QWidget* parent) : QProgressBar(parent)
{
    // The style paints the groove and the fill; the text is painted here, in two colours.
    setTextVisible(false);
}

void PercentBar::paintEvent(QPaintEvent* event)
{
    QProgressBar::paintEvent(event);
    const qint64 span = qint64(maximum()) - minimum();
    const qint64 done = qint64(value()) - minimum();
    // At width 200, range 0 to 100 and value 37 this gives 74 pixels. A value below the minimum
    // counts as 0, and an empty range leaves the whole text in the groove's colour.
    const int filled =
        span > 0 ? static_cast<int>(width() * qBound<qint64>(0, done, span) / span) : 0;
    const QString shown = QProgressBar::text();
    QPainter painter(this);
    painter.setFont(font());
    const QRect fill(0, 0, filled, height());
    const QRect groove(filled, 0, width() - filled, height());
    for (const auto& [part, colour] :
         {std::pair{fill, kTextOnFill}, std::pair{groove, kTextOnGroove}}) {
        painter.setClipRect(part);
        painter.setPen(colour);
        painter.drawText(rect(), Qt::AlignCenter, shown);
    }
}
