#include "CDlgShow.h"

#include "CMirovoDlg.h"

CDlgShow::CDlgShow(QWidget* parent) : QWidget(parent) {}

bool CDlgShow::SetMainWnd(QWidget* w)
{
    m_pMainWnd = qobject_cast<CMirovoDlg*>(w);
    return m_pMainWnd != nullptr;
}

CMirovoDlg* CDlgShow::GetMainWnd() const
{
    return m_pMainWnd;
}

QString CDlgShow::GetVolumeUpHotKeyText() const
{
    return m_pMainWnd != nullptr ? m_pMainWnd->GetVolumeUpHotKeyText() : QString();
}

int CDlgShow::GetSelWndIndex() const
{
    return m_nSelWndIndex;
}

bool CDlgShow::IsSyncPlay() const
{
    return m_bSyncPlay;
}
