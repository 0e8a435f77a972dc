/*
 * Connects the fisheye button's mode menu and the PTZ bar to the selected play window. Menu
 * choices and bar commands go through AcceptsPTZ before they reach the play area, and a view
 * change that was passed on is announced by a signal. In the other direction, Update reads the
 * play area and sets the button, the bar and the checked mode to match, and its result tells the
 * caller which case it found.
 */
#include "FisheyeControls.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>

#include "CDlgShow.h"
#include "EagleEyeCtrlBar.h"
#include "MenuEntries.h"
#include "PlayState.h"
#include "QMenuEx.h"

namespace {
constexpr int kOriginalView = 0;
constexpr int kPTZView = 1;

// The PTZ commands act on a local file that is shown (playing, paused or opened).
bool AcceptsPTZ(const CDlgShow* area)
{
    if (area == nullptr)
        return false;
    const int sel = area->GetSelWndIndex();
    // Two tests have to pass: an active window of media type 2 is refused here, and play states 0
    // and 3 are refused below.
    if (playstate::IsActive(area->GetWndPlayState(sel)) && area->GetWndMediaType(sel) == 2)
        return false;
    const int state = area->GetPlayState();
    return state != 0 && state != 3;
}
}  // namespace

FisheyeControls::FisheyeControls(QWidget* window, CDlgShow* area, QPushButton* button,
                                 EagleEyeCtrlBar* bar)
    : QObject(window), m_pDlgShow(area), m_pBtnEagleEyeCtrl(button), m_pEagleEyeCtrlBar(bar)
{
    // A QActionGroup is exclusive by default, so checking one mode unchecks the other.
    m_pEagleEyeModeGroup = new QActionGroup(this);
    // The skin styles it like the main menu.
    m_pEagleEyeModeMenu = new QMenuEx(window);
    m_pEagleEyeModeMenu->setObjectName("m_pMainMenu");
    m_pActOriginalMode = menuentries::MakeAction(window, "m_pActOriginalMode",
                                                 "IDS_SRCtrl_OriginalMode", "Original Mode", true);
    m_pActPTZMode =
        menuentries::MakeAction(window, "m_pActPTZMode", "IDS_SRCtrl_PTZMode", "PTZ Mode", true);
    for (QAction* action : {m_pActOriginalMode, m_pActPTZMode}) {
        m_pEagleEyeModeGroup->addAction(action);
        m_pEagleEyeModeMenu->addAction(action);
    }
    m_pActPTZMode->setChecked(true);
    m_pBtnEagleEyeCtrl->setMenu(m_pEagleEyeModeMenu);
    // The group's triggered signal follows a user's choice, not setChecked, so Update can move the
    // check mark without calling OnModeChosen.
    connect(m_pEagleEyeModeGroup, &QActionGroup::triggered, this, &FisheyeControls::OnModeChosen);
    connect(m_pEagleEyeCtrlBar, &EagleEyeCtrlBar::SigPTZBtn, this, &FisheyeControls::OnPTZButton);
    connect(m_pEagleEyeCtrlBar, &EagleEyeCtrlBar::SigPTZAutoSpeed, this,
            &FisheyeControls::OnAutoSpeed);
}

void FisheyeControls::OnModeChosen(QAction* action)
{
    if (action == m_pActPTZMode) {
        m_pEagleEyeCtrlBar->show();
        ChangeViewMode(kPTZView);
    } else if (action == m_pActOriginalMode) {
        m_pEagleEyeCtrlBar->hide();
        ChangeViewMode(kOriginalView);
    }
}

FisheyeControls::Shown FisheyeControls::Update()
{
    Shown shown = Shown::kNoFisheye;
    if (!m_pDlgShow->IsSelWndFisheyeFile()) {
        m_pEagleEyeCtrlBar->hide();
        // A disabled button also keeps its mode menu from being opened while the selected window
        // has no active fisheye picture.
        m_pBtnEagleEyeCtrl->setEnabled(false);
    } else if (playstate::IsActive(m_pDlgShow->GetWndPlayState(m_pDlgShow->GetSelWndIndex()))) {
        m_pBtnEagleEyeCtrl->setEnabled(true);
        const bool ptz = m_pDlgShow->GetViewMode() == kPTZView;
        m_pEagleEyeCtrlBar->setVisible(ptz);
        (ptz ? m_pActPTZMode : m_pActOriginalMode)->setChecked(true);
        shown = ptz ? Shown::kPTZ : Shown::kOriginal;
    } else {
        m_pBtnEagleEyeCtrl->setEnabled(false);
        m_pEagleEyeCtrlBar->hide();
        shown = Shown::kStopped;
    }
    // Passed on in every case, even with the bar hidden, so the bar has the current auto-scan
    // state when it is next shown.
    m_pEagleEyeCtrlBar->SetPTZAutoState(m_pDlgShow->IsPTZAutoScan());
    return shown;
}

void FisheyeControls::ChangeViewMode(int mode)
{
    if (!AcceptsPTZ(m_pDlgShow))
        return;
    m_pDlgShow->ChangeViewMode(mode);
    // Sent after the mode was passed on, so a receiver that calls Update reads the play area's
    // state after the change; a refused request sends nothing.
    emit Sig_ViewModeChanged();
}

void FisheyeControls::OnPTZButton(int code)
{
    // Commands that arrive while the play area does not accept PTZ are dropped silently.
    if (AcceptsPTZ(m_pDlgShow))
        m_pDlgShow->PTZControl(code);
}

void FisheyeControls::OnAutoSpeed(int speed)
{
    if (AcceptsPTZ(m_pDlgShow))
        m_pDlgShow->SetAutoSpeed(speed);
}
