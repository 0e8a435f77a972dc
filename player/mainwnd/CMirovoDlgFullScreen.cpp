// Full screen: the play area leaves the form and fills the main window's screen, while the
// window's full-screen strips float over it.
#include <QLayout>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "FullScreenBars.h"
#include "SyncPanels.h"
#include "SyncPlayProgressFullScreenDlg.h"

bool CMirovoDlg::On_FullScreen()
{
    if (m_pDlgShow == nullptr || !m_pDlgShow->isVisible())
        return false;
    if (!m_bFullScreen && !AnyWindowShown())
        return false;
    m_bFullScreen = !m_bFullScreen;
    const bool sync = IsSyncPlay();
    if (m_bFullScreen) {
        if (sync)
            ShowSyncProgressPanel(false);
        m_pFullScreenBars->Enter(sync ? m_pSyncPanels->FullScreenPanel() : nullptr);
        m_pDlgShow->setWindowFlags(Qt::Window);
        // The screen's rectangle as well as the full-screen state: without a window manager the
        // state alone changes nothing.
        m_pDlgShow->setGeometry(m_pFullScreenBars->ScreenGeometry());
        m_pDlgShow->showFullScreen();
        m_pDlgShow->update();
    } else {
        m_pDlgShow->setWindowFlags(Qt::SubWindow);
        m_pDlgShow->showNormal();
        m_pFullScreenBars->Leave();
        m_pSyncPanels->DockFullScreenPanel();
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
    return m_pFullScreenBars != nullptr && m_pFullScreenBars->OnMouseDetectTimer();
}

bool CMirovoDlg::On_FullScreenHideTimer()
{
    return m_pFullScreenBars != nullptr && m_pFullScreenBars->OnHideTimer();
}

bool CMirovoDlg::On_TopLevelChanged()
{
    if (m_pFullScreenBars == nullptr)
        return false;
    m_pFullScreenBars->Raise();
    return true;
}
