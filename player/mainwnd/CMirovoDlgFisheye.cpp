// The fisheye-view controls of the main window: the mode menu of the fisheye button (the raw
// picture or the dewarped PTZ view) and the state of the fisheye controls for the selected window.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "EagleEyeCtrlBar.h"
#include "MenuEntries.h"
#include "QMenuEx.h"

namespace {
constexpr int kOriginalView = 0;
constexpr int kPTZView = 1;
}  // namespace

bool CMirovoDlg::CreateEagleEyeModeMenu()
{
    m_pEagleEyeModeGroup = new QActionGroup(this);
    // The skin styles it like the main menu.
    m_pEagleEyeModeMenu = new QMenuEx(this);
    m_pEagleEyeModeMenu->setObjectName("m_pMainMenu");
    m_pActOriginalMode = menuentries::MakeAction(this, "m_pActOriginalMode",
                                                 "IDS_SRCtrl_OriginalMode", "Original Mode", true);
    m_pActPTZMode =
        menuentries::MakeAction(this, "m_pActPTZMode", "IDS_SRCtrl_PTZMode", "PTZ Mode", true);
    for (QAction* action : {m_pActOriginalMode, m_pActPTZMode}) {
        m_pEagleEyeModeGroup->addAction(action);
        m_pEagleEyeModeMenu->addAction(action);
    }
    m_pActPTZMode->setChecked(true);
    m_pBtnEagleEyeCtrl->setMenu(m_pEagleEyeModeMenu);
    return true;
}

void CMirovoDlg::OnChangeEagleEyeMode(QAction* action)
{
    if (action == m_pActPTZMode) {
        m_pEagleEyeCtrlBar->show();
        ChangeViewMode(kPTZView);
    } else if (action == m_pActOriginalMode) {
        m_pEagleEyeCtrlBar->hide();
        ChangeViewMode(kOriginalView);
    }
}

void CMirovoDlg::UpdateSRUI()
{
    if (m_pDlgShow == nullptr || m_pEagleEyeCtrlBar == nullptr)
        return;
    const bool fisheye = m_pDlgShow->IsSelWndFisheyeFile();
    const bool active = IsActiveState(m_pDlgShow->GetWndPlayState(m_pDlgShow->GetSelWndIndex()));
    if (!fisheye) {
        m_pEagleEyeCtrlBar->hide();
        m_pBtnEagleEyeCtrl->setEnabled(false);
    } else if (active) {
        for (QPushButton* button :
             {m_pBtnConCapPic, m_pBtnReversePlay, m_pBtnLastFrame, m_pBtnVelund, m_pBtnPartZoom})
            button->setEnabled(false);
        m_pBtnEagleEyeCtrl->setEnabled(true);
        const bool ptz = m_pDlgShow->GetViewMode() == kPTZView;
        m_pEagleEyeCtrlBar->setVisible(ptz);
        (ptz ? m_pActPTZMode : m_pActOriginalMode)->setChecked(true);
        m_pBtnCapPic->setEnabled(!ptz);
    } else {
        m_pBtnEagleEyeCtrl->setEnabled(false);
        m_pEagleEyeCtrlBar->hide();
        m_pBtnVelund->setEnabled(false);
        m_pBtnPartZoom->setEnabled(false);
    }
    m_pEagleEyeCtrlBar->SetPTZAutoState(m_pDlgShow->IsPTZAutoScan());
}
