// Slots built with the image commands, the A-B repeat slot built with synchronized playback and
// the locate dialogs' slots.
// Each is reached from the play-window menu or a hot key; until they are built they do nothing.
#include "CMirovoDlg.h"

bool CMirovoDlg::On_CapPic()
{
    return false;
}

bool CMirovoDlg::On_ConCapPic()
{
    return false;
}

bool CMirovoDlg::On_PartZoom()
{
    return false;
}

bool CMirovoDlg::On_OpenFEC()
{
    return false;
}

bool CMirovoDlg::On_ShowColorAdjustDlg()
{
    return false;
}

bool CMirovoDlg::On_ShowWatermarkDlg()
{
    return false;
}

bool CMirovoDlg::On_ShowPlaySettingDlg()
{
    return false;
}

bool CMirovoDlg::On_SwitchThrowFrame(QAction* /*action*/)
{
    return false;
}

bool CMirovoDlg::On_SwitchMotionFlow(QAction* /*action*/)
{
    return false;
}

bool CMirovoDlg::On_SwitchImgRotate(QAction* /*action*/)
{
    return false;
}

bool CMirovoDlg::On_ShowIVSInfo(QAction* /*action*/)
{
    return false;
}

bool CMirovoDlg::On_ABRepeat()
{
    return false;
}

bool CMirovoDlg::On_ShowTimeStampLocateDlg()
{
    return false;
}

bool CMirovoDlg::On_ShowFrameLocateDlg()
{
    return false;
}

bool CMirovoDlg::On_ShowGlobalTimeLocateDlg()
{
    return false;
}
