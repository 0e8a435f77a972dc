/*
 * Words the refusals in the current language; all of them go through Tell, whose constant false
 * lets a command refuse and return in one statement.
 */
#include "Refusal.h"

#include "CDlgShow.h"
#include "LanguageText.h"
#include "NonModalMessageBox.h"
#include "PlayState.h"

namespace refusal {

bool Tell(QWidget* window, const char* key, const char* english)
{
    NonModalMessageBox::MsgBox(window, LanguageText("IDS_Global_Information", "Information"),
                               LanguageText(key, english));
    return false;
}

bool InSyncPlay(QWidget* window)
{
    return Tell(window, "IDS_PlaySetDlg_UnSupportInSyncMode",
                "The operation is not supported in sychronization mode.");
}

bool ForStream(QWidget* window, const CDlgShow* area)
{
    const int sel = area->GetSelWndIndex();
    // Both conditions must hold, so a window of media type 2 that is not active is not refused.
    // Tell's false is dropped here, since true means refused.
    if (playstate::IsActive(area->GetWndPlayState(sel)) && area->GetWndMediaType(sel) == 2) {
        Tell(window, "IDS_MainWnd_UnSupportInOpenNetStream",
             "The operation is not supported in open net stream.");
        return true;
    }
    return false;
}

}  // namespace refusal
