/*
 * Moves the status bar and the control bar out of the form for full screen and slides them over
 * the picture. Enter computes the slide positions, floats the strips and starts a polling timer;
 * each tick compares the cursor with the screen's edges, slides the strips in, or starts the delay
 * after which OnHideTimer slides them out. Once PrepareSyncPanel has made its slides, the sync
 * panel takes the control bar's place during synchronized playback. Leave stops timers and slides
 * before it docks the two bars, and m_bActive makes late timer calls harmless.
 */
#include "FullScreenBars.h"

#include <QCursor>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "CDlgShow.h"

namespace {
// The three times depend on each other: a slide of 250 ms is over before the next cursor check 500
// ms later, which can then find the cursor on the strip. As leaving is noticed at a check, the
// strips start to go about 1.5 to 2 s after the cursor has left.
constexpr int kMouseDetectMs = 500;
constexpr int kHideDelayMs = 1500;
constexpr int kSlideMs = 250;

QPropertyAnimation* MakeSlide(QWidget* bar, QObject* parent)
{
    auto* anim = new QPropertyAnimation(bar, "geometry", parent);
    anim->setDuration(kSlideMs);
    return anim;
}

// Puts a floating strip back into the form.
void Dock(QWidget* bar)
{
    // Qt::SubWindow lacks the Window bit, so the strip is embedded in its parent again. Changing
    // the flags hides a widget, which is why showNormal has to follow.
    bar->setWindowFlags(Qt::SubWindow);
    bar->setWindowOpacity(1.0);
    bar->showNormal();
}

// Makes a strip of the form a floating window as wide as `screen`, hidden until it slides in.
void Float(QWidget* bar, const QRect& screen)
{
    const int height = bar->height();
    bar->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Every strip is parked at the top of the screen, the bottom ones too; the start value of its
    // slide moves it to the right edge.
    bar->setGeometry(screen.x(), screen.y(), screen.width(), height);
}

// Slides a strip in over the full-screen play area, showing it, or out again.
bool Slide(QWidget* bar, QPropertyAnimation* in, QPropertyAnimation* out, bool show)
{
    if (!show) {
        // The strip only moves beyond the edge and is not hidden, so isVisible stays true after
        // the slide.
        out->start();
        return true;
    }
    bar->raise();
    bar->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    bar->setWindowOpacity(0.8);
    // Started before the strip is shown, so that it does not first appear at the place where it
    // was parked.
    in->start();
    bar->showNormal();
    return true;
}
}  // namespace

FullScreenBars::FullScreenBars(QWidget* window, const CDlgShow* area, QWidget* statusBar,
                               QWidget* ctrlBar)
    : QObject(window),
      m_pWindow(window),
      m_pDlgShow(area),
      m_pStatusBarContainer(statusBar),
      m_pCtrlBarContainer(ctrlBar)
{
    m_pAnimStatusBarShow = MakeSlide(m_pStatusBarContainer, this);
    m_pAnimStatusBarHide = MakeSlide(m_pStatusBarContainer, this);
    m_pAnimCtrlBarShow = MakeSlide(m_pCtrlBarContainer, this);
    m_pAnimCtrlBarHide = MakeSlide(m_pCtrlBarContainer, this);
    m_pHideTimer = new QTimer(this);
    m_pMouseDetectTimer = new QTimer(this);
    connect(m_pHideTimer, &QTimer::timeout, this, &FullScreenBars::OnHideTimer);
    connect(m_pMouseDetectTimer, &QTimer::timeout, this, &FullScreenBars::OnMouseDetectTimer);
}

QRect FullScreenBars::ScreenGeometry() const
{
    const QScreen* own = m_pWindow->screen();
    // Without a screen the result is an empty rectangle, so callers need no null check of their
    // own.
    return own != nullptr ? own->geometry() : QRect();
}

void FullScreenBars::PrepareSlides()
{
    // The slides run between the shown strip and the strip just beyond the screen's edge; the
    // screen is the one the window is on now.
    const QRect s = ScreenGeometry();
    const int hs = m_pStatusBarContainer->height();
    const QRect statusShown(s.x(), s.y(), s.width(), hs);
    // On a 1920 by 1080 screen at (0, 0), a status bar 40 high slides between y = -40 and y = 0.
    m_pAnimStatusBarShow->setStartValue(statusShown.translated(0, -hs));
    m_pAnimStatusBarShow->setEndValue(statusShown);
    m_pAnimStatusBarHide->setStartValue(statusShown);
    m_pAnimStatusBarHide->setEndValue(statusShown.translated(0, -hs));
    const int hc = m_pCtrlBarContainer->height();
    // On the same screen, a control bar 60 high is shown at y = 1020 and waits at y = 1080, just
    // below the picture.
    const QRect ctrlShown(s.x(), s.y() + s.height() - hc, s.width(), hc);
    m_pAnimCtrlBarShow->setStartValue(ctrlShown.translated(0, hc));
    m_pAnimCtrlBarShow->setEndValue(ctrlShown);
    m_pAnimCtrlBarHide->setStartValue(ctrlShown);
    m_pAnimCtrlBarHide->setEndValue(ctrlShown.translated(0, hc));
}

void FullScreenBars::Enter(QWidget* syncPanel)
{
    m_bActive = true;
    // Repeated on each entry, because the window may have moved to another screen since the last
    // one.
    PrepareSlides();
    const QRect s = ScreenGeometry();
    Float(m_pStatusBarContainer, s);
    Float(m_pCtrlBarContainer, s);
    if (syncPanel != nullptr)
        Float(syncPanel, s);
    m_pMouseDetectTimer->start(kMouseDetectMs);
}

void FullScreenBars::Leave()
{
    m_bActive = false;
    m_pHideTimer->stop();
    m_pMouseDetectTimer->stop();
    // A slide still running would go on writing its geometry to the strip after it is docked. The
    // sync panel's two slides are null until PrepareSyncPanel has run.
    for (QPropertyAnimation* anim :
         {m_pAnimStatusBarShow, m_pAnimStatusBarHide, m_pAnimCtrlBarShow, m_pAnimCtrlBarHide,
          m_pAnimSyncPanelShow, m_pAnimSyncPanelHide}) {
        if (anim != nullptr)
            anim->stop();
    }
    Dock(m_pStatusBarContainer);
    Dock(m_pCtrlBarContainer);
}

void FullScreenBars::PrepareSyncPanel(QWidget* syncPanel, const QRect& screen)
{
    // The first call fixes the panel and the screen; later calls change neither.
    if (m_pAnimSyncPanelShow != nullptr)
        return;
    m_pSyncPanel = syncPanel;
    const int h = syncPanel->height();
    // QRect::bottom is the last row inside the rectangle, hence the + 1: for 1080 rows it is 1079,
    // and a panel 60 high starts at 1020.
    const QRect shown(screen.left(), screen.bottom() + 1 - h, screen.width(), h);
    const QRect hidden(screen.left(), screen.bottom() + 1, screen.width(), h);
    m_pAnimSyncPanelShow = MakeSlide(syncPanel, this);
    m_pAnimSyncPanelShow->setStartValue(hidden);
    m_pAnimSyncPanelShow->setEndValue(shown);
    m_pAnimSyncPanelHide = MakeSlide(syncPanel, this);
    m_pAnimSyncPanelHide->setStartValue(shown);
    m_pAnimSyncPanelHide->setEndValue(hidden);
}

bool FullScreenBars::OnMouseDetectTimer()
{
    if (!m_bActive)
        return false;
    const QRect s = ScreenGeometry();
    QWidget* bottomBar = SyncPanelStandsIn() ? m_pSyncPanel : m_pCtrlBarContainer;
    const int hs = m_pStatusBarContainer->height();
    const int hb = bottomBar->height();
    const QRect top(s.x(), s.y(), s.width(), hs);
    const QRect bottom(s.x(), s.y() + s.height() - hb, s.width(), hb);
    const QPoint cursor = QCursor::pos();
    // Either edge brings in both strips, so touching the top also shows the one at the bottom.
    if (top.contains(cursor) || bottom.contains(cursor)) {
        // Both tests are needed. A strip not yet slid in is hidden but parked at the top, and one
        // that has slid out is still visible but lies beyond the edge.
        const bool onBar = (m_pStatusBarContainer->isVisible() &&
                            m_pStatusBarContainer->frameGeometry().contains(cursor)) ||
                           (bottomBar->isVisible() && bottomBar->frameGeometry().contains(cursor));
        if (onBar) {
            m_bMouseOverBars = true;
        } else {
            SlideStatusBar(true);
            if (SyncPanelStandsIn())
                SlideSyncPanel(true);
            else
                SlideCtrlBar(true);
        }
    } else if (m_bMouseOverBars) {
        // Clearing the flag makes this happen once per departure. Restarting a 1500 ms timer at
        // every 500 ms check would keep it from ever firing.
        m_pHideTimer->start(kHideDelayMs);
        m_bMouseOverBars = false;
    }
    return true;
}

bool FullScreenBars::OnHideTimer()
{
    if (!m_bActive)
        return false;
    SlideStatusBar(false);
    if (SyncPanelStandsIn())
        SlideSyncPanel(false);
    else
        SlideCtrlBar(false);
    // A QTimer repeats unless it is single-shot, so it is stopped by hand after the strips have
    // gone.
    m_pHideTimer->stop();
    return true;
}

bool FullScreenBars::SlideStatusBar(bool show)
{
    return Slide(m_pStatusBarContainer, m_pAnimStatusBarShow, m_pAnimStatusBarHide, show);
}

bool FullScreenBars::SlideCtrlBar(bool show)
{
    return Slide(m_pCtrlBarContainer, m_pAnimCtrlBarShow, m_pAnimCtrlBarHide, show);
}

bool FullScreenBars::SlideSyncPanel(bool show)
{
    if (m_pAnimSyncPanelShow == nullptr)
        return false;
    return Slide(m_pSyncPanel, m_pAnimSyncPanelShow, m_pAnimSyncPanelHide, show);
}

bool FullScreenBars::SyncPanelStandsIn() const
{
    // Playback in sync is not enough: until the panel's slides exist, the control bar goes on
    // serving the bottom edge.
    return m_pAnimSyncPanelShow != nullptr && m_pDlgShow->IsSyncPlay();
}

void FullScreenBars::Raise()
{
    if (!m_bActive)
        return;
    m_pStatusBarContainer->raise();
    m_pCtrlBarContainer->raise();
    if (m_pSyncPanel != nullptr)
        m_pSyncPanel->raise();
}
