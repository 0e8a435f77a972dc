// The floating strips of full screen: the status bar and the control bar leave the form and slide
// in over the play area when the cursor touches the top or bottom edge of the screen, and out
// again 1.5 s after it has left them. In synchronized playback the full-screen sync panel slides
// where the control bar would. The window switches full screen and hands the strips over. GUI
// thread.
#pragma once

#include <QObject>
#include <QRect>

class CDlgShow;
class QPropertyAnimation;
class QTimer;
class QWidget;

class FullScreenBars : public QObject {
    Q_OBJECT

public:
    // Full screen runs on the screen of `window`; `area` tells whether synchronized playback runs;
    // the strips belong to the window's form.
    FullScreenBars(QWidget* window, const CDlgShow* area, QWidget* statusBar, QWidget* ctrlBar);

    // The screen full screen runs on: the window's own.
    QRect ScreenGeometry() const;
    // Floats the strips (and `syncPanel`, when not null) over the screen and starts watching the
    // cursor.
    void Enter(QWidget* syncPanel);
    // Stops every slide and puts the strips back into the form.
    void Leave();
    // The sync panel's slides at the bottom of `screen`; made once.
    void PrepareSyncPanel(QWidget* syncPanel, const QRect& screen);
    bool SlideCtrlBar(bool show);
    bool SlideSyncPanel(bool show);
    // Keeps the strips over the play area after it came to the top.
    void Raise();

    // The cursor is looked at every half second: at an edge the strips slide in.
    bool OnMouseDetectTimer();
    bool OnHideTimer();

private:
    void PrepareSlides();
    bool SlideStatusBar(bool show);
    // In synchronized playback the sync panel slides where the control bar would.
    bool SyncPanelStandsIn() const;

    QWidget* m_pWindow;
    const CDlgShow* m_pDlgShow;
    QWidget* m_pStatusBarContainer;
    QWidget* m_pCtrlBarContainer;
    QWidget* m_pSyncPanel = nullptr;
    bool m_bActive = false;
    bool m_bMouseOverBars = false;
    QTimer* m_pHideTimer = nullptr;
    QTimer* m_pMouseDetectTimer = nullptr;
    QPropertyAnimation* m_pAnimStatusBarShow = nullptr;
    QPropertyAnimation* m_pAnimStatusBarHide = nullptr;
    QPropertyAnimation* m_pAnimCtrlBarShow = nullptr;
    QPropertyAnimation* m_pAnimCtrlBarHide = nullptr;
    QPropertyAnimation* m_pAnimSyncPanelShow = nullptr;
    QPropertyAnimation* m_pAnimSyncPanelHide = nullptr;
};
