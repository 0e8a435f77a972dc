#include "WindowPositionSync.h"

#include <QCoreApplication>
#include <QSinglePointEvent>
#include <QWindow>

void WindowPositionSync::Install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr ||
        app->findChild<WindowPositionSync*>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    app->installEventFilter(new WindowPositionSync(app));
}

bool WindowPositionSync::Sync(QWindow* window, const QPointF& local, const QPointF& global)
{
    // Popups are placed by Qt itself from their owner's record; child windows move with theirs.
    if (window == nullptr || !window->isTopLevel() || window->type() == Qt::Popup ||
        window->type() == Qt::ToolTip) {
        return false;
    }
    const QPoint shown = (global - local).toPoint();
    if (shown == window->position()) {
        return false;
    }
    // The window already stands there: this only sets the record (and asks for the place it has).
    window->setPosition(shown);
    return true;
}

bool WindowPositionSync::eventFilter(QObject* watched, QEvent* event)
{
    // Only what the window system reports, and never a move: during a drag the window is asked to
    // move ahead of the pointer events that still carry its old place.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::Enter) && event->spontaneous() &&
        watched->isWindowType()) {
        const auto* pointer = static_cast<QSinglePointEvent*>(event);
        Sync(static_cast<QWindow*>(watched), pointer->position(), pointer->globalPosition());
    }
    return QObject::eventFilter(watched, event);
}
