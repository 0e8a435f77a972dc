/*
 * Carries out play commands on the selected window after checking that its state allows them. The
 * return value tells whether a command was issued, not whether the play area succeeded with it.
 */
#include "PlayCommands.h"

#include <cstdlib>

#include <QWidget>

#include "CDlgShow.h"
#include "PlayState.h"
#include "Refusal.h"

PlayCommands::PlayCommands(QWidget* window, CDlgShow* area)
    : QObject(window), m_pWindow(window), m_pDlgShow(area)
{
}

bool PlayCommands::JumpInFile(bool (CDlgShow::*jump)())
{
    if (m_pDlgShow == nullptr || refusal::ForStream(m_pWindow, m_pDlgShow))
        return false;
    const int state = m_pDlgShow->GetPlayState();
    // In states 0 and 3 there is no picture to move, so the jump is dropped.
    if (state == 0 || state == 3)
        return false;
    (m_pDlgShow->*jump)();
    return true;
}

bool PlayCommands::GoToBegin()
{
    return JumpInFile(&CDlgShow::GoToStart);
}

bool PlayCommands::GoToEnd()
{
    return JumpInFile(&CDlgShow::GoToEnd);
}

bool PlayCommands::RestoreCommonSpeed()
{
    if (m_pDlgShow == nullptr)
        return false;
    const int level = m_pDlgShow->GetPlaySpeed();
    if (level == 0)
        return false;
    // The level is read once and undone step by step: -2 takes two Fast calls, 3 takes three Slow
    // calls.
    for (int i = 0; i < std::abs(level); ++i) {
        if (level < 0)
            m_pDlgShow->Fast();
        else
            m_pDlgShow->Slow();
    }
    return true;
}

bool PlayCommands::ReversePlay()
{
    if (m_pDlgShow == nullptr || refusal::ForStream(m_pWindow, m_pDlgShow) ||
        m_pDlgShow->IsSyncPlay() || !playstate::IsActive(m_pDlgShow->GetPlayState()))
        return false;
    // Reverse play waits for the file index; until then the user is told so and nothing changes.
    if (!m_pDlgShow->IsFileRefCreated())
        return refusal::Tell(m_pWindow, "IDS_MainWnd_FileRefNotDone",
                             "Generate file index,please wait...");
    m_pDlgShow->BackPlay(!m_pDlgShow->IsBackPlay());
    emit Sig_StateChanged();
    return true;
}
