/*
 * Builds the ruler strip and the bar area, and shows the model's two pictures in them as widget
 * backgrounds. The pictures also set the widgets' sizes, and with them how far each area can
 * scroll.
 */
#include "SyncRulerWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>

#include "SyncTimeRuler.h"

namespace {

// Used for the strip's right-hand space and for the bar area's vertical scroll bar, so that both
// leave the same width for the time columns.
constexpr int kSpaceWidth = 15;

}  // namespace

RulerStrip CreateRulerStrip(QWidget* parent, int height)
{
    RulerStrip strip;
    strip.pContainer = new QWidget(parent);
    strip.pContainer->setObjectName("m_pScrollAreaRulerContainer");
    strip.pContainer->setFixedHeight(height);
    strip.pLayout = new QHBoxLayout(strip.pContainer);
    strip.pLayout->setObjectName("horizontalLayout_2");
    strip.pLayout->setSpacing(0);
    strip.pLayout->setContentsMargins(0, 0, 0, 0);
    strip.pArea = new QScrollArea(strip.pContainer);
    strip.pArea->setObjectName("m_pScrollAreaRuler");
    strip.pArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A hidden scroll bar still has a value, so code can move the strip although the user cannot.
    strip.pArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip.pArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip.pArea->setFrameShape(QFrame::NoFrame);
    strip.pArea->setWidgetResizable(false);
    // Made without a parent because setWidget hands it to the scroll area, which then owns it.
    strip.pRuler = new QWidget();
    strip.pRuler->setObjectName("m_pWndTimeRuler");
    strip.pArea->setWidget(strip.pRuler);
    strip.pLayout->addWidget(strip.pArea);
    strip.pSpace = new QLabel(strip.pContainer);
    strip.pSpace->setObjectName("m_pLabelSpace");
    strip.pSpace->setFixedWidth(kSpaceWidth);
    strip.pLayout->addWidget(strip.pSpace);
    return strip;
}

QScrollArea* CreateBarArea(QWidget* parent, QWidget** bars, bool horizontalBar)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName("m_pScrollAreaTimes");
    area->setHorizontalScrollBarPolicy(horizontalBar ? Qt::ScrollBarAlwaysOn
                                                     : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    // The bar of the ruler's space label and this one line up.
    area->verticalScrollBar()->setFixedWidth(kSpaceWidth);
    *bars = new QWidget();
    (*bars)->setObjectName("m_pWndPlayTimes");
    area->setWidget(*bars);
    return area;
}

namespace {

// A child widget paints its Window brush only with autoFillBackground on. The brush tiles, so the
// widget takes exactly the picture's size to show it once.
void ShowBackground(QWidget* widget, const QPixmap& picture)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Window, QBrush(picture));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    widget->resize(picture.size());
}

}  // namespace

void ShowRulerImages(const SyncTimeRuler& ruler, QWidget* rulerWnd, QWidget* barsWnd)
{
    ShowBackground(rulerWnd, ruler.RulerImage());
    ShowBackground(barsWnd, ruler.BarImage());
}

bool SnapToRows(QScrollBar* bar, int rowHeight)
{
    if (bar == nullptr)
        return false;
    // Integer division drops the partial row: with rows of 30, a value of 70 becomes 60. The row
    // height must not be 0.
    bar->setValue(bar->value() / rowHeight * rowHeight);
    return true;
}

int LeftIn(const QWidget* widget, const QWidget* panel)
{
    // Holds for the moment of the call; a later layout change or scroll can move the widget.
    return widget->mapTo(panel, QPoint(0, 0)).x();
}
