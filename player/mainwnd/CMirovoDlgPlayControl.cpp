// Play control that the hot keys and the play-window menu reach besides the buttons: the jumps to
// the file's ends, the return to the normal speed and reverse play.
#include <cstdlib>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "Refusal.h"

bool CMirovoDlg::JumpInFile(bool (CDlgShow::*jump)())
{
    if (m_pDlgShow == nullptr || refusal::ForStream(this, m_pDlgShow))
        return false;
    const int state = m_pDlgShow->GetPlayState();
    if (state == 0 || state == 3)
        return false;
    (m_pDlgShow->*jump)();
    return true;
}

bool CMirovoDlg::On_GoToBegin()
{
    return JumpInFile(&CDlgShow::GoToStart);
}

bool CMirovoDlg::On_GoToEnd()
{
    return JumpInFile(&CDlgShow::GoToEnd);
}

bool CMirovoDlg::On_RestoreCommonSpeed()
{
    if (m_pDlgShow == nullptr)
        return false;
    const int level = m_pDlgShow->GetPlaySpeed();
    if (level == 0)
        return false;
    for (int i = 0; i < std::abs(level); ++i) {
        if (level < 0)
            m_pDlgShow->Fast();
        else
            m_pDlgShow->Slow();
    }
    return true;
}

bool CMirovoDlg::On_ReversePlay()
{
    if (m_pDlgShow == nullptr || refusal::ForStream(this, m_pDlgShow) || m_pDlgShow->IsSyncPlay() ||
        !IsActiveState(m_pDlgShow->GetPlayState()))
        return false;
    if (!m_pDlgShow->IsFileRefCreated())
        return refusal::Tell(this, "IDS_MainWnd_FileRefNotDone",
                             "Generate file index,please wait...");
    m_pDlgShow->BackPlay(!m_pDlgShow->IsBackPlay());
    On_UpdateCtrlsState();
    return true;
}
