// Full screen: the play area leaves the form and fills the main window's screen; the status bar and
// the control bar become floating strips that slide in when the cursor touches the top or bottom of
// the screen and slide out again 1.5 s after it has left them.
#include <QCursor>
#include <QLayout>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "SyncPlayProgressFullScreenDlg.h"

namespace {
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
    bar->setWindowFlags(Qt::SubWindow);
    bar->setWindowOpacity(1.0);
    bar->showNormal();
}

// Makes a strip of the form a floating window as wide as `screen`, hidden until it slides in.
void Float(QWidget* bar, const QRect& screen)
{
    const int height = bar->height();
    bar->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    bar->setGeometry(screen.x(), screen.y(), screen.width(), height);
}

// Starts a slide and shows the strip over the full-screen play area.
void SlideIn(QWidget* bar, QPropertyAnimation* anim)
{
    bar->raise();
    bar->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    bar->setWindowOpacity(0.8);
    anim->start();
    bar->showNormal();
}
}  // namespace

QRect CMirovoDlg::FullScreenGeometry() const
{
    const QScreen* own = screen();
    return own != nullptr ? own->geometry() : QRect();
}

bool CMirovoDlg::InitFullScreenAnimations()
{
    const QRect s = FullScreenGeometry();
    if (m_pAnimStatusBarShow == nullptr) {
        m_pAnimStatusBarShow = MakeSlide(m_pStatusBarContainer, this);
        m_pAnimStatusBarHide = MakeSlide(m_pStatusBarContainer, this);
        m_pAnimCtrlBarShow = MakeSlide(m_pCtrlBarContainer, this);
        m_pAnimCtrlBarHide = MakeSlide(m_pCtrlBarContainer, this);
        m_pFullScreenHideTimer = new QTimer(this);
        m_pFullScreenMouseDetectTimer = new QTimer(this);
        connect(m_pFullScreenHideTimer, &QTimer::timeout, this,
                &CMirovoDlg::On_FullScreenHideTimer);
        connect(m_pFullScreenMouseDetectTimer, &QTimer::timeout, this,
                &CMirovoDlg::On_FullScreenMouseDetectTimer);
    }
    // The slides run between the shown strip and the strip just beyond the screen's edge; the
    // screen is the one the window is on now.
    const int hs = m_pStatusBarContainer->height();
    const QRect statusShown(s.x(), s.y(), s.width(), hs);
    m_pAnimStatusBarShow->setStartValue(statusShown.translated(0, -hs));
    m_pAnimStatusBarShow->setEndValue(statusShown);
    m_pAnimStatusBarHide->setStartValue(statusShown);
    m_pAnimStatusBarHide->setEndValue(statusShown.translated(0, -hs));
    const int hc = m_pCtrlBarContainer->height();
    const QRect ctrlShown(s.x(), s.y() + s.height() - hc, s.width(), hc);
    m_pAnimCtrlBarShow->setStartValue(ctrlShown.translated(0, hc));
    m_pAnimCtrlBarShow->setEndValue(ctrlShown);
    m_pAnimCtrlBarHide->setStartValue(ctrlShown);
    m_pAnimCtrlBarHide->setEndValue(ctrlShown.translated(0, hc));
    return true;
}

bool CMirovoDlg::On_FullScreen()
{
    if (m_pDlgShow == nullptr || !m_pDlgShow->isVisible())
        return false;
    if (!m_bFullScreen && !AnyWindowShown())
        return false;
    m_bFullScreen = !m_bFullScreen;
    InitFullScreenAnimations();
    const bool sync = IsSyncPlay();
    if (m_bFullScreen) {
        const QRect s = FullScreenGeometry();
        Float(m_pStatusBarContainer, s);
        Float(m_pCtrlBarContainer, s);
        if (sync) {
            ShowSyncProgressPanel(false);
            if (m_pSyncPlayProgressFullScreenDlg != nullptr)
                Float(m_pSyncPlayProgressFullScreenDlg, s);
        }
        m_pDlgShow->setWindowFlags(Qt::Window);
        // The screen's rectangle as well as the full-screen state: without a window manager the
        // state alone changes nothing.
        m_pDlgShow->setGeometry(s);
        m_pDlgShow->showFullScreen();
        m_pDlgShow->update();
        m_pFullScreenMouseDetectTimer->start(kMouseDetectMs);
    } else {
        m_pFullScreenHideTimer->stop();
        m_pFullScreenMouseDetectTimer->stop();
        for (QPropertyAnimation* anim :
             {m_pAnimStatusBarShow, m_pAnimStatusBarHide, m_pAnimCtrlBarShow, m_pAnimCtrlBarHide,
              m_pAnimFullScreenSyncPanelShow, m_pAnimFullScreenSyncPanelHide}) {
            if (anim != nullptr)
                anim->stop();
        }
        m_pDlgShow->setWindowFlags(Qt::SubWindow);
        m_pDlgShow->showNormal();
        Dock(m_pStatusBarContainer);
        Dock(m_pCtrlBarContainer);
        if (m_pSyncPlayProgressFullScreenDlg != nullptr) {
            m_pSyncPlayProgressFullScreenDlg->setWindowFlags(Qt::SubWindow);
            m_pSyncPlayProgressFullScreenDlg->hide();
        }
        if (sync)
            ShowSyncProgressPanel(true);
        m_pMainWndContainer->layout()->activate();
        activateWindow();
    }
    On_UpdateCtrlsState();
    return true;
}

bool CMirovoDlg::On_FullScreenMouseDetectTimer()
{
    if (!m_bFullScreen)
        return false;
    const QRect s = FullScreenGeometry();
    // In synchronized playback the sync panel stands in for the control bar at the bottom.
    QWidget* bottomBar = SyncPanelStandsIn()
                             ? static_cast<QWidget*>(m_pSyncPlayProgressFullScreenDlg)
                             : m_pCtrlBarContainer;
    const int hs = m_pStatusBarContainer->height();
    const int hb = bottomBar->height();
    const QRect top(s.x(), s.y(), s.width(), hs);
    const QRect bottom(s.x(), s.y() + s.height() - hb, s.width(), hb);
    const QPoint cursor = QCursor::pos();
    if (top.contains(cursor) || bottom.contains(cursor)) {
        const bool onBar = (m_pStatusBarContainer->isVisible() &&
                            m_pStatusBarContainer->frameGeometry().contains(cursor)) ||
                           (bottomBar->isVisible() && bottomBar->frameGeometry().contains(cursor));
        if (onBar) {
            m_bMouseOverFullScreenBars = true;
        } else {
            SlideStatusBar(true);
            if (SyncPanelStandsIn() && m_pAnimFullScreenSyncPanelShow != nullptr)
                SlideFullScreenSyncPanel(true);
            else
                SlideCtrlBar(true);
        }
    } else if (m_bMouseOverFullScreenBars) {
        m_pFullScreenHideTimer->start(kHideDelayMs);
        m_bMouseOverFullScreenBars = false;
    }
    return true;
}

bool CMirovoDlg::On_FullScreenHideTimer()
{
    if (m_pAnimStatusBarHide == nullptr || m_pAnimCtrlBarHide == nullptr ||
        m_pFullScreenHideTimer == nullptr)
        return false;
    SlideStatusBar(false);
    if (SyncPanelStandsIn() && m_pAnimFullScreenSyncPanelHide != nullptr)
        SlideFullScreenSyncPanel(false);
    else
        SlideCtrlBar(false);
    m_pFullScreenHideTimer->stop();
    return true;
}

bool CMirovoDlg::SlideStatusBar(bool show)
{
    if (show)
        SlideIn(m_pStatusBarContainer, m_pAnimStatusBarShow);
    else
        m_pAnimStatusBarHide->start();
    return true;
}

bool CMirovoDlg::SlideCtrlBar(bool show)
{
    if (show)
        SlideIn(m_pCtrlBarContainer, m_pAnimCtrlBarShow);
    else
        m_pAnimCtrlBarHide->start();
    return true;
}

bool CMirovoDlg::SlideFullScreenSyncPanel(bool show)
{
    if (m_pSyncPlayProgressFullScreenDlg == nullptr || m_pAnimFullScreenSyncPanelShow == nullptr ||
        m_pAnimFullScreenSyncPanelHide == nullptr)
        return false;
    if (show)
        SlideIn(m_pSyncPlayProgressFullScreenDlg, m_pAnimFullScreenSyncPanelShow);
    else
        m_pAnimFullScreenSyncPanelHide->start();
    return true;
}

bool CMirovoDlg::SyncPanelStandsIn() const
{
    return m_pSyncPlayProgressFullScreenDlg != nullptr && m_pDlgShow != nullptr &&
           m_pDlgShow->IsSyncPlay();
}

bool CMirovoDlg::On_TopLevelChanged()
{
    if (m_pStatusBarContainer == nullptr || m_pCtrlBarContainer == nullptr)
        return false;
    if (m_bFullScreen) {
        m_pStatusBarContainer->raise();
        m_pCtrlBarContainer->raise();
        if (m_pSyncPlayProgressFullScreenDlg != nullptr)
            m_pSyncPlayProgressFullScreenDlg->raise();
    }
    return true;
}
