// Moving a frameless window by dragging its title bar, shared by CustomDialog and CustomWidget.
// A plain value owned by the window; GUI thread.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

class TitleBarDrag {
public:
    // A left press inside `titleBar` (in screen coordinates) starts a drag unless one runs.
    void Press(QWidget* window, const QWidget* titleBar, const QMouseEvent* event);
    // While the left button is held during a drag, the window follows the pointer.
    void Move(QWidget* window, const QMouseEvent* event);
    // Ends a drag; a window whose top edge went above the screen comes back to y = 1.
    void Release(QWidget* window);

    bool IsDragging() const { return m_bDragging; }

    QPoint m_ptDragOffset;
    bool m_bDragging = false;
};
