// The window's fisheye commands, carried out by its fisheye controls, and what the fisheye view
// leaves of the window's other picture tools.
#include <QPushButton>

#include "CMirovoDlg.h"
#include "FisheyeControls.h"

// This and the next three commands use m_pFisheye untested and so need the controls to exist;
// UpdateSRUI does without them.
void CMirovoDlg::OnChangeEagleEyeMode(QAction* action)
{
    m_pFisheye->OnModeChosen(action);
}

void CMirovoDlg::ChangeViewMode(int mode)
{
    m_pFisheye->ChangeViewMode(mode);
}

void CMirovoDlg::On_SigPTZBtn(int code)
{
    m_pFisheye->OnPTZButton(code);
}

void CMirovoDlg::On_SigAutoSpeed(int speed)
{
    m_pFisheye->OnAutoSpeed(speed);
}

void CMirovoDlg::UpdateSRUI()
{
    if (m_pFisheye == nullptr)
        return;
    const FisheyeControls::Shown shown = m_pFisheye->Update();
    switch (shown) {
        case FisheyeControls::Shown::kOriginal:
        case FisheyeControls::Shown::kPTZ:
            // Buttons are only switched off here. On_UpdateCtrlsState enables them again by play
            // state before its next call of UpdateSRUI.
            for (QPushButton* button : {m_pBtnConCapPic, m_pBtnReversePlay, m_pBtnLastFrame,
                                        m_pBtnVelund, m_pBtnPartZoom})
                button->setEnabled(false);
            // Set both ways, unlike the others: the original view allows a single capture and the
            // PTZ view does not.
            m_pBtnCapPic->setEnabled(shown == FisheyeControls::Shown::kOriginal);
            break;
        case FisheyeControls::Shown::kStopped:
            m_pBtnVelund->setEnabled(false);
            m_pBtnPartZoom->setEnabled(false);
            break;
        case FisheyeControls::Shown::kNoFisheye:
            break;
    }
}
