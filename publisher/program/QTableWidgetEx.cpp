/*
 * Turns mouse presses into a remembered row and context menu requests. A press is matched against
 * the screen areas of the cell widgets, the row found is kept for GetCurRow, and the menu actions
 * are passed on as signals without a row number. A receiver therefore reads GetCurRow itself,
 * before InsertRow or RemoveRow resets it to -1. Init has to succeed before the menu can appear.
 */
#include "QTableWidgetEx.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include "CreateIfMissing.h"
#include "PublisherText.h"

QTableWidgetEx::QTableWidgetEx() : QTableWidget(nullptr) {}

QTableWidgetEx::~QTableWidgetEx()
{
    Release();
}

bool QTableWidgetEx::Init()
{
    if (SetupUI() && SetupMenu() && ConnectSignals())
        return true;
    Release();
    return false;
}

bool QTableWidgetEx::SetupUI()
{
    if (!CreateIfMissing(m_pMenu, this) || !CreateIfMissing(m_pActionDel, this) ||
        !CreateIfMissing(m_pActionClear, this) || !CreateIfMissing(m_pActionCopy, this))
        return false;
    m_pMenu->setObjectName("m_pMenu");
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    m_pMenu->setFixedWidth(80);
    m_pActionDel->setText(PublisherText("IDS_RVH_DEL", "Delete"));
    m_pActionClear->setText(PublisherText("IDS_RVH_CLEAR", "Clear"));
    m_pActionCopy->setText(PublisherText("IDS_RVH_COPY", "Copy"));
    return true;
}

bool QTableWidgetEx::SetupMenu()
{
    m_pMenu->addAction(m_pActionDel);
    m_pMenu->addAction(m_pActionClear);
    m_pMenu->addAction(m_pActionCopy);
    return true;
}

bool QTableWidgetEx::ConnectSignals()
{
    return connect(m_pActionDel, &QAction::triggered, this, &QTableWidgetEx::OnActionDel) &&
           connect(m_pActionClear, &QAction::triggered, this, &QTableWidgetEx::OnActionClear) &&
           connect(m_pActionCopy, &QAction::triggered, this, &QTableWidgetEx::OnActionCopy);
}

void QTableWidgetEx::Release()
{
    DeleteAndNull(m_pActionDel, m_pActionClear, m_pActionCopy, m_pMenu);
}

void QTableWidgetEx::InsertRow(int row)
{
    // Inserting shifts the rows below, so a remembered index could then point at another task.
    m_nCurRow = -1;
    insertRow(row);
}

void QTableWidgetEx::RemoveRow(int row)
{
    m_nCurRow = -1;
    removeRow(row);
}

int QTableWidgetEx::RowAt(const QPoint& global, bool bothAxes) const
{
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            const QWidget* widget = cellWidget(row, column);
            if (widget == nullptr)
                continue;
            const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
            // Both edges are excluded: a widget at y 100 with height 30 is hit from 101 to 129,
            // not at 100 or 130.
            const bool inY =
                global.y() > topLeft.y() && global.y() < topLeft.y() + widget->height();
            const bool inX = global.x() > topLeft.x() && global.x() < topLeft.x() + widget->width();
            if (inY && (inX || !bothAxes))
                return row;
        }
    }
    return -1;
}

void QTableWidgetEx::mousePressEvent(QMouseEvent* event)
{
    QTableWidget::mousePressEvent(event);
    const QPoint global = event->globalPosition().toPoint();
    if (event->button() == Qt::RightButton) {
        // Null until Init has made the menu, and again after Release.
        if (m_pMenu == nullptr)
            return;
        const int hit = RowAt(global, true);
        if (hit >= 0)
            m_nCurRow = hit;
        // A right press beside the widgets keeps the remembered row but disables Delete and Copy,
        // so they cannot act on a row that was not pressed.
        m_pActionDel->setEnabled(hit >= 0);
        m_pActionCopy->setEnabled(hit >= 0);
        m_pActionClear->setEnabled(rowCount() > 0);
        // popup returns at once; the chosen action arrives later and relies on m_nCurRow still
        // being set.
        m_pMenu->popup(global);
    } else if (event->button() == Qt::LeftButton) {
        // Only the height counts here, so a left press in the space beside a cell widget still
        // picks its row.
        const int hit = RowAt(global, false);
        if (hit >= 0)
            m_nCurRow = hit;
    }
}
