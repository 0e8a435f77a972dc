// Files and play-list rows dragged onto the main window: which of them a drop takes, the hint
// under the play area that offers a larger layout for several files, and the play-list rows a drop
// adds. The window hands its drag events on and opens what a drop returns. GUI thread.
#pragma once

#include <QObject>
#include <QPoint>
#include <vector>

#include "OpenInfo.h"

class AutoExpandWnd;
class CDlgShow;
class CPlaylist;
class QMimeData;
class QWidget;

class FileDrops : public QObject {
    Q_OBJECT

public:
    // `maxRows` caps the play list, `maxWindows` is the largest layout.
    FileDrops(QWidget* window, CDlgShow* area, CPlaylist* list, int maxRows, int maxWindows);

    // A drag arrives at `globalPos`: false when the drop would be refused (synchronized playback,
    // over the play list, or no URLs). Shows the hint when more files come than the layout has
    // windows.
    bool Enter(const QMimeData* data, QPoint globalPos);
    // Follows the drag over the hint, which shows whether a drop there widens the layout.
    void Move(const QMimeData* data, QPoint globalPos);
    void Leave();
    // Lists the dropped files and rows (up to the row cap, with a message when it is reached),
    // widens the layout for a drop on the hint, hides the hint and returns the rows to open.
    std::vector<OpenInfo> Drop(const QMimeData* data, QPoint globalPos);
    // Shows the hint for `count` files at the bottom of the play area, lit when `over` it.
    bool ShowHint(int count, bool over);

private:
    // Dragged URLs that name an existing file or a play-list row.
    int CountDroppable(const QMimeData* data) const;
    bool HintShownAt(QPoint globalPos) const;

    QWidget* m_pWindow;
    CDlgShow* m_pDlgShow;
    CPlaylist* m_pPlaylist;
    int m_nMaxRows;
    int m_nMaxWindows;
    AutoExpandWnd* m_pHint = nullptr;
};
