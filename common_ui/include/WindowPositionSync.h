// Keeps what Qt believes about where each top-level window sits in step with where the window
// system shows it. Under some window managers Qt's record of a window placed at its start is
// overwritten by a stale (0, 0) a moment after the window appears, and every menu and dialog placed
// from it then opens at the screen's corner. The pointer's press and entry events carry both the
// position in the window and on the screen, straight from the window system: their difference is
// where the window really is, and a window whose record differs is told its real place before the
// press reaches the button that opens a menu or a dialog. GUI thread; one per application.
#pragma once

#include <QObject>

class QWindow;

class WindowPositionSync : public QObject {
    Q_OBJECT

public:
    // Watches every window of the running application from now on; the application owns it.
    static void Install();

    // Where `window` shows its top-left corner, from a pointer event at `local` in the window and
    // `global` on the screen; corrects the window's record when it differs. Returns whether it
    // did.
    static bool Sync(QWindow* window, const QPointF& local, const QPointF& global);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
