// The window's tool commands, carried out by its tool launcher.
#include <QPushButton>

#include "CMirovoDlg.h"
#include "ToolLauncher.h"

// The commands here use m_pTools directly, so the launcher must exist before any of them can run.
// Its result is returned unchanged.
bool CMirovoDlg::LaunchTool(const QString& relativePath, bool withFile)
{
    return m_pTools->Launch(relativePath, withFile);
}

bool CMirovoDlg::On_ShowTrimovaDlg(bool withFile)
{
    return m_pTools->LaunchTrimova(withFile);
}

// File conversion is carried out by the launcher's Quintara entry, as is the right-menu command
// below.
bool CMirovoDlg::On_ShowFileConvertDlg(bool withFile)
{
    return m_pTools->LaunchQuintara(withFile);
}

bool CMirovoDlg::On_ShowFusendoDlg(bool withFile)
{
    return m_pTools->LaunchFusendo(withFile);
}

bool CMirovoDlg::On_ShowSendaroDlg(bool withFile)
{
    return m_pTools->LaunchSendaro(withFile);
}

bool CMirovoDlg::On_RightMenuTrimovaClick()
{
    return m_pTools->LaunchTrimovaForSelected();
}

bool CMirovoDlg::On_RightMenuFileConvertClick()
{
    return m_pTools->LaunchQuintaraForSelected();
}

bool CMirovoDlg::On_RightMenuFusendoClick()
{
    return m_pTools->LaunchFusendoForSelected();
}

// Goes to the same tool family as On_ShowSendaroDlg, but through the launcher's variant for the
// selected file.
bool CMirovoDlg::On_RightMenuRvhStreamClick()
{
    return m_pTools->LaunchSendaroForSelected();
}

// The button is handed over with the toggle, so the same command serves for opening and closing
// the toolbox.
bool CMirovoDlg::On_ShowToolsDlg()
{
    return m_pTools->ToggleToolbox(m_pBtnTools);
}

bool CMirovoDlg::On_DlgToolsMenuFocusOut()
{
    return m_pTools->OnToolboxFocusOut();
}

bool CMirovoDlg::On_ShowFileInfoDlg()
{
    return m_pTools->ShowFileInfo();
}

// The flag has no effect; it only keeps the signature.
bool CMirovoDlg::On_ShowPanoDlg(bool /*unused*/)
{
    return m_pTools->ShowPanorama();
}

bool CMirovoDlg::On_OpenFEC()
{
    return m_pTools->OpenPanoramaOfSelected();
}
