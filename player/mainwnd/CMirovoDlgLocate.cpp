// The window's locate commands, carried out by its locator.
#include "CMirovoDlg.h"
#include "PlayLocator.h"

// The locator is used unchecked here and in the commands below, so it must exist before any of
// them runs; its own result is passed back unchanged.
bool CMirovoDlg::On_ShowTimeStampLocateDlg()
{
    return m_pLocator->ShowTimeStampLocateDlg();
}

bool CMirovoDlg::On_ShowFrameLocateDlg()
{
    return m_pLocator->ShowFrameLocateDlg();
}

bool CMirovoDlg::On_ShowGlobalTimeLocateDlg()
{
    return m_pLocator->ShowGlobalTimeLocateDlg();
}

bool CMirovoDlg::On_PlayLocate(int mode, int value)
{
    return m_pLocator->Locate(mode, value);
}

bool CMirovoDlg::On_PlayLocateByGlobalTime(KNTR4_SYSTEM_TIME* time)
{
    return m_pLocator->LocateByGlobalTime(time);
}
