/*
 * Passes capture and partial-zoom commands to the play area after checking its play state. The two
 * toggles read the current state from the play area, ask for the opposite and then emit
 * Sig_StateChanged.
 */
#include "ImageCommands.h"

#include <QWidget>

#include "CDlgShow.h"
#include "PlayState.h"
#include "PlayerConfig.h"

ImageCommands::ImageCommands(QWidget* window, CDlgShow* area, const PlayerSettingConfig& setting)
    : QObject(window), m_pDlgShow(area), m_setting(setting)
{
}

bool ImageCommands::PictureShown() const
{
    if (m_pDlgShow == nullptr)
        return false;
    const int state = m_pDlgShow->GetPlayState();
    return state != 0 && state != 3;
}

bool ImageCommands::CapPic()
{
    if (!PictureShown())
        return false;
    // The play area's numeric result becomes the return value, with 0 meaning failure.
    return m_pDlgShow->CapPic(m_setting.CapPicSaveType, m_setting.CapPicFolder) != 0;
}

bool ImageCommands::ConCapPic()
{
    if (!PictureShown())
        return false;
    m_pDlgShow->StartConCapPic(!m_pDlgShow->IsConCapturing(), m_setting.ConCapPicMode,
                               m_setting.ConCapPicGap, m_setting.MaxConCapPicNum,
                               m_setting.CapPicFolder, m_setting.CapPicSaveType);
    emit Sig_StateChanged();
    return true;
}

bool ImageCommands::PartZoom()
{
    // Stricter than PictureShown: the state has to be active, not merely different from 0 and 3.
    if (m_pDlgShow == nullptr || !playstate::IsActive(m_pDlgShow->GetPlayState()))
        return false;
    m_pDlgShow->SetPartZoom(!m_pDlgShow->IsPartZoom());
    emit Sig_StateChanged();
    return true;
}
