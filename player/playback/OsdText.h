// The on-screen text over a play window's video: a speed, a volume or a capture result that a
// timer hides again, and after a snapshot the saved file's path, whose lines a click reveals. Any
// thread sets it, the video surface draws it on the render thread, and the hide timer runs on the
// GUI thread through the window's timerEvent.
#pragma once

#include <atomic>
#include <mutex>

#include <QString>

#include "WindowTimer.h"

class QObject;
class QPainter;
class QRect;
class QTimerEvent;

class OsdText {
public:
    explicit OsdText(QObject& window);

    // Any thread. A `linkPath` makes the text a link to that file.
    void Set(const QString& text, const QString& linkPath = QString());
    QString Text() const;

    // GUI thread: the text goes after its time on screen unless the timer is cancelled.
    bool StartHideTimer();
    void CancelHideTimer();
    // GUI thread: when `event` is the hide timer's, clears the text and says so.
    bool HideOnTimer(const QTimerEvent* event);

    // Render thread: draws the text over `surface`, in the surface's pixels, so it keeps its size
    // whatever the picture's resolution and the pane's size.
    void Draw(QPainter* painter, const QRect& surface);
    // The linked file when the surface's row `y` lies on the drawn text; empty otherwise.
    QString LinkAt(int y) const;

private:
    mutable std::mutex m_mutex;
    QString m_text;
    QString m_linkPath;
    // The drawn height of a linked text, in the surface's pixels (0: none drawn).
    std::atomic<int> m_linkHeight{0};
    WindowTimer m_hideTimer;
};
