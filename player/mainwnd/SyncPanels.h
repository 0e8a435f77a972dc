// The two panels of synchronized playback: the docked one that hangs under the main window and
// the full-screen one that slides in at the bottom of the screen. Made on first use, hidden until
// shown; both show the synchronized files and the play position's recorder time. The user's
// locate and cancel come back as signals; the window carries them out. GUI thread.
#pragma once

#include <QObject>
#include <QPoint>
#include <vector>

#include "FileInfoSync.h"
#include "Kinetra.h"

class QWidget;
class SyncPlayHost;
class SyncPlayProgressDlg;
class SyncPlayProgressFullScreenDlg;
struct SyncRulerFile;

class SyncPanels : public QObject {
    Q_OBJECT

public:
    // The panels are windows of `window`'s and read the play state through `host`.
    SyncPanels(QWidget* window, SyncPlayHost* host);

    // Null until made.
    SyncPlayProgressDlg* Docked() const { return m_pDocked; }
    SyncPlayProgressFullScreenDlg* FullScreenPanel() const { return m_pFullScreen; }
    // Makes both panels on first use; false when one cannot start.
    bool Create();
    bool DockedVisible() const;
    void HideAll();
    // Shows the docked panel `width` wide with its top-left corner at `topLeft` (global), and
    // hides the full-screen one.
    void ShowDocked(QPoint topLeft, int width);
    // Puts the full-screen panel back into the window, hidden.
    void DockFullScreenPanel();
    void SetSyncInfo(const std::vector<SyncRulerFile>& files, const FILE_INFO_SYNC* first,
                     const FILE_INFO_SYNC* second);
    void ResetSyncInfo();
    // The play position's recorder time on the visible panels.
    void SetCurPlayTime(const KNTR4_SYSTEM_TIME* time);
    // The visible panels' rulers again, after the selected window changed.
    void DrawTimeRulers();
    void RetranslateUi();

signals:
    void Sig_SyncPlayLocate(double fraction, KNTR4_SYSTEM_TIME* time);
    void Sig_CancelSyncPlay();

private:
    QWidget* m_pWindow;
    SyncPlayHost* m_pHost;
    SyncPlayProgressDlg* m_pDocked = nullptr;
    SyncPlayProgressFullScreenDlg* m_pFullScreen = nullptr;
};
