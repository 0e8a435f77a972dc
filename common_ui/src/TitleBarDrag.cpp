/*
 * Drags a window by its title bar: a left press inside the bar starts the drag, moves follow the
 * pointer, and the release puts a window that ended above the screen's zero line back at y = 1.
 */
#include "TitleBarDrag.h"

#include <QMouseEvent>
#include <QRect>
#include <QWidget>

void TitleBarDrag::Press(QWidget* window, const QWidget* titleBar, const QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_bDragging || titleBar == nullptr)
        return;
    const QRect titleRect(titleBar->mapToGlobal(QPoint(0, 0)), titleBar->size());
    const QPoint global = event->globalPosition().toPoint();
    if (!titleRect.contains(global))
        return;
    // Window at (100, 50), press at (130, 60): the offset (30, 10) is kept through the drag.
    m_ptDragOffset = global - window->normalGeometry().topLeft();
    m_bDragging = true;
}

void TitleBarDrag::Move(QWidget* window, const QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && m_bDragging)
        window->move(event->globalPosition().toPoint() - m_ptDragOffset);
}

void TitleBarDrag::Release(QWidget* window)
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    const QRect normal = window->normalGeometry();
    if (normal.top() < 0)
        window->move(normal.left(), 1);
}
