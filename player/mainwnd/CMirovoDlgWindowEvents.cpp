// The main window's own move, resize, enter and leave handling: the docked synchronized-play panel
// keeps hanging under the window, and the play-list handle keeps standing at the play area's left
// edge, its button shown while the pointer is over the window or the handle.
#include <QCursor>
#include <QEnterEvent>
#include <QMoveEvent>
#include <QResizeEvent>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "PlaylistCtrlBar.h"
#include "SyncPanels.h"

void CMirovoDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    FollowWindowGeometry();
}

void CMirovoDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FollowWindowGeometry();
}

void CMirovoDlg::FollowWindowGeometry()
{
    if (IsSyncPlay() && m_pSyncPanels->DockedVisible())
        ShowSyncProgressPanel(true);
    ChangePlaylistCtrlPos();
}

void CMirovoDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ChangePlaylistCtrlPos();
}

void CMirovoDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (m_pPlaylistCtrlBar != nullptr)
        m_pPlaylistCtrlBar->hide();
}

void CMirovoDlg::enterEvent(QEnterEvent* event)
{
    QDialog::enterEvent(event);
    if (m_pPlaylistCtrlBar != nullptr)
        m_pPlaylistCtrlBar->ShowButton();
}

void CMirovoDlg::leaveEvent(QEvent* event)
{
    QDialog::leaveEvent(event);
    // Leaving into the handle, which floats over the window, keeps its button.
    if (m_pPlaylistCtrlBar != nullptr && !frameGeometry().contains(QCursor::pos()))
        m_pPlaylistCtrlBar->HideButton();
}

void CMirovoDlg::OnMouseLeavePlaylistCtrlBar(QEvent* event)
{
    leaveEvent(event);
}

bool CMirovoDlg::On_ClosePlaylist()
{
    if (m_pPlaylistCtrlContainer != nullptr && m_pPlaylistCtrlContainer->isVisible())
        On_ShowHidePlaylist();
    return true;
}
