// Where the synchronized-play panels stand: the docked one hangs under the main window, the
// full-screen one slides over the play area when that fills its screen.
#include <QGuiApplication>
#include <QScreen>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "FullScreenBars.h"
#include "SyncPanels.h"
#include "SyncPlayProgressFullScreenDlg.h"

SyncPlayProgressDlg* CMirovoDlg::SyncPanel() const
{
    return m_pSyncPanels->Docked();
}

bool CMirovoDlg::IsPlayAreaFullScreen() const
{
    return m_bFullScreen;
}

bool CMirovoDlg::CreateSyncPanelAnimations()
{
    // The play area fills the screen it stands on.
    const QScreen* screen = m_pDlgShow->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return false;
    m_pFullScreenBars->PrepareSyncPanel(m_pSyncPanels->FullScreenPanel(), screen->geometry());
    return true;
}

bool CMirovoDlg::ShowSyncProgressPanel(bool show)
{
    if (m_pCtrlBarContainer == nullptr || !m_pSyncPanels->Create())
        return false;
    if (IsPlayAreaFullScreen() && !CreateSyncPanelAnimations())
        return false;
    if (!show) {
        m_pSyncPanels->HideAll();
        return true;
    }
    if (IsPlayAreaFullScreen())
        return true;
    m_pSyncPanels->ShowDocked(mapToGlobal(QPoint(0, height())), width());
    return true;
}
