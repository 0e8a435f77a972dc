// Display on top: never, always, or while any window plays. The window's own flag keeps it above
// the others.
#include "CDlgShow.h"
#include "CMirovoDlg.h"

bool CMirovoDlg::SetTopMode(int mode)
{
    if (mode < 0 || mode > 2)
        return false;
    bool onTop = mode == 2;
    if (mode == 1) {
        if (m_pDlgShow == nullptr)
            return false;
        for (int i = 0; i < kMaxPlayWnds && !onTop; ++i)
            onTop = IsActiveState(m_pDlgShow->GetWndPlayState(i));
    }
    m_nTopMode = mode;
    if (onTop != m_bOnTopApplied || onTop != windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        // Changing the flag re-creates the native window, which hides it.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown)
            show();
    }
    m_bOnTopApplied = onTop;
    On_UpdateCtrlsState();
    return true;
}
