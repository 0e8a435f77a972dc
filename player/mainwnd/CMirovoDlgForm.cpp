// The main window's widget tree: title bar; play-list column on the left; status bar, play area and
// the two-row control bar on the right. The skin's style sheet addresses the widgets by their
// object names, so every widget carries its member's name; a change of skin restyles the window.
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CCustomSlider.h"
#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "CPlaylist.h"
#include "CustomPlayerSlider.h"
#include "EagleEyeCtrlBar.h"
#include "LanguageText.h"
#include "PlayListSearchBar.h"
#include "PlaylistCtrlBar.h"
#include "SkinStyleSheet.h"

namespace {
// The same group number, 0, that ApplyStateSheet asks for, so the window's sheet and the buttons'
// state sheets come from one group.
constexpr int kMainSkinGroup = 0;

// The height is fixed and the width is left to the layout. Without a focus policy, a click on the
// bar does not take the keyboard focus from the widget that has it.
QWidget* MakeBar(QWidget* parent, const char* name, int height)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setFixedHeight(height);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

QLabel* MakeLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFocusPolicy(Qt::NoFocus);
    return l;
}

QLabel* MakeTimeLabel(QWidget* parent, const char* name)
{
    QLabel* l = MakeLabel(parent, name);
    // A fixed width keeps the progress slider beside it from changing size as the time text
    // changes.
    l->setFixedWidth(50);
    l->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    return l;
}

void AddSpacer(QHBoxLayout* layout)
{
    // Takes up the free width of the row, pushing what is added after it to the right; the layout
    // owns the item.
    layout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}
}  // namespace

// The layout must already be set on a widget, since the button takes that widget as its parent.
// Buttons stand from left to right in the order of the calls.
QPushButton* CMirovoDlg::AddButton(QHBoxLayout* layout, const char* name, int w, int h)
{
    auto* b = new QPushButton(layout->parentWidget());
    b->setObjectName(name);
    b->setFixedSize(w, h);
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
    return b;
}

// Builds from the outside in: a container first, then its layout, then the widgets in it. Parents
// own their children, so the form deletes the tree. Meant for one call per form, as Qt does not
// replace a layout that a widget already has.
bool CMirovoDlg::SetupUi(QWidget* form)
{
    form->setObjectName("CMirovoDlg");
    form->resize(914, 565);
    auto* main = new QVBoxLayout(form);
    main->setSpacing(1);
    main->setContentsMargins(0, 0, 0, 0);

    m_pTitleBarContainer = MakeBar(form, "m_pTitleBarContainer", 35);
    auto* title = new QHBoxLayout(m_pTitleBarContainer);
    title->setSpacing(1);
    title->setContentsMargins(10, 1, 1, 1);
    m_pLabMainWndTitle = MakeLabel(m_pTitleBarContainer, "m_pLabMainWndTitle");
    title->addWidget(m_pLabMainWndTitle);
    AddSpacer(title);
    // Wider than its neighbours because it shows text, the language's name set by UpdateCtrlTexts.
    // It is created hidden.
    m_pBtnLanguage = AddButton(title, "m_pBtnLanguage", 80, 15);
    m_pBtnLanguage->hide();
    m_pBtnMainMenu = AddButton(title, "m_pBtnMainMenu", 24, 24);
    m_pBtnTopMode = AddButton(title, "m_pBtnTopMode", 24, 24);
    m_pBtnMin = AddButton(title, "m_pBtnMin", 24, 24);
    m_pBtnMax = AddButton(title, "m_pBtnMax", 24, 24);
    m_pBtnExit = AddButton(title, "m_pBtnExit", 24, 24);
    main->addWidget(m_pTitleBarContainer);

    // Has no parent widget until addLayout joins it to the form's layout at the end, so the two
    // containers put into it are given the form as parent directly.
    auto* client = new QHBoxLayout;
    client->setSpacing(1);
    client->setContentsMargins(0, 0, 0, 0);

    m_pPlaylistCtrlContainer = new QWidget(form);
    m_pPlaylistCtrlContainer->setObjectName("m_pPlaylistCtrlContainer");
    // ChangePlaylistCtrlPos reads this width to place the handle at the column's edge, so the
    // handle follows a change made here.
    m_pPlaylistCtrlContainer->setFixedWidth(250);
    m_pPlaylistCtrlContainer->setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(m_pPlaylistCtrlContainer);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    m_pListToolBarContainer = MakeBar(m_pPlaylistCtrlContainer, "m_pListToolBarContainer", 36);
    auto* listBar = new QHBoxLayout(m_pListToolBarContainer);
    listBar->setSpacing(1);
    listBar->setContentsMargins(10, 0, 0, 0);
    m_pLabPlaylistTitle = MakeLabel(m_pListToolBarContainer, "m_pLabPlaylistTitle");
    listBar->addWidget(m_pLabPlaylistTitle);
    AddSpacer(listBar);
    m_pBtnListAdd = AddButton(listBar, "m_pBtnListAdd", 26, 26);
    m_pBtnListDelete = AddButton(listBar, "m_pBtnListDelete", 26, 26);
    // Hidden but still created, because UpdateCtrlTexts sets its tool tip without testing the
    // pointer.
    m_pBtnListDelete->hide();
    m_pBtnPlayMode = AddButton(listBar, "m_pBtnPlayMode", 26, 26);
    m_pBtnSearch = AddButton(listBar, "m_pBtnSearch", 48, 36);
    column->addWidget(m_pListToolBarContainer);
    m_pLabelListBottomBorder = MakeLabel(m_pPlaylistCtrlContainer, "m_pLabelListBottomBorder");
    m_pLabelListBottomBorder->setFixedHeight(1);
    column->addWidget(m_pLabelListBottomBorder);
    m_pPlayListSearchBar = new PlayListSearchBar(m_pPlaylistCtrlContainer);
    m_pPlayListSearchBar->setObjectName("m_pPlayListSearchBar");
    column->addWidget(m_pPlayListSearchBar);
    m_pPlaylist = new CPlaylist(m_pPlaylistCtrlContainer);
    column->addWidget(m_pPlaylist);
    // Created without a parent; addWidget below makes the column's container its parent and so its
    // owner. It is then hidden, which leaves its room in the column to the play list.
    m_pEagleEyeCtrlBar = new EagleEyeCtrlBar(nullptr);
    m_pEagleEyeCtrlBar->Init();
    column->addWidget(m_pEagleEyeCtrlBar);
    m_pEagleEyeCtrlBar->hide();
    client->addWidget(m_pPlaylistCtrlContainer);

    m_pMainWndContainer = new QWidget(form);
    m_pMainWndContainer->setFocusPolicy(Qt::NoFocus);
    auto* right = new QVBoxLayout(m_pMainWndContainer);
    right->setSpacing(1);
    right->setContentsMargins(0, 0, 0, 0);
    m_pStatusBarContainer = MakeBar(m_pMainWndContainer, "m_pStatusBarContainer", 35);
    auto* status = new QHBoxLayout(m_pStatusBarContainer);
    status->setSpacing(5);
    status->setContentsMargins(10, 1, 1, 1);
    m_pLabPlayStatus = MakeLabel(m_pStatusBarContainer, "m_pLabPlayStatus");
    status->addWidget(m_pLabPlayStatus);
    m_pLabFileName = MakeLabel(m_pStatusBarContainer, "m_pLabFileName");
    status->addWidget(m_pLabFileName);
    m_pLabFrameIndex = MakeLabel(m_pStatusBarContainer, "m_pLabFrameIndex");
    status->addWidget(m_pLabFrameIndex);
    AddSpacer(status);
    m_pBtnEagleEyeCtrl = AddButton(status, "m_pBtnEagleEyeCtrl", 26, 26);
    // Starts disabled; On_UpdateCtrlsState does not set this button itself, unlike the picture
    // buttons to its right.
    m_pBtnEagleEyeCtrl->setEnabled(false);
    m_pBtnVelund = AddButton(status, "m_pBtnVelund", 26, 26);
    m_pBtnPartZoom = AddButton(status, "m_pBtnPartZoom", 26, 26);
    m_pBtnCapPic = AddButton(status, "m_pBtnCapPic", 26, 26);
    m_pBtnConCapPic = AddButton(status, "m_pBtnConCapPic", 26, 26);
    right->addWidget(m_pStatusBarContainer);

    m_pDlgShow = new CDlgShow(m_pMainWndContainer);
    // The play area's parent is only the right-hand container, so the main window is passed
    // separately.
    m_pDlgShow->SetMainWnd(form);
    // Gets the height that the fixed bars leave: of the form's 565, the title bar and its gap take
    // 36, the status bar 35, the control bar 75 and two gaps 2, which leaves 417.
    right->addWidget(m_pDlgShow);

    // Holds two rows of 24 and 50, so 74 of its 75 pixels are taken; a taller row needs a taller
    // bar.
    m_pCtrlBarContainer = MakeBar(m_pMainWndContainer, "m_pCtrlBarContainer", 75);
    auto* ctrl = new QVBoxLayout(m_pCtrlBarContainer);
    ctrl->setSpacing(0);
    ctrl->setContentsMargins(0, 0, 0, 0);
    m_pProgressBarContainer = MakeBar(m_pCtrlBarContainer, "m_pProgressBarContainer", 24);
    auto* progress = new QHBoxLayout(m_pProgressBarContainer);
    progress->setContentsMargins(5, 0, 5, 0);
    m_pLabCurPlayTime = MakeTimeLabel(m_pProgressBarContainer, "m_pLabCurPlayTime");
    progress->addWidget(m_pLabCurPlayTime);
    m_pSliderPlayProgress = new CustomPlayerSlider(m_pProgressBarContainer);
    progress->addWidget(m_pSliderPlayProgress);
    m_pLabWholeTime = MakeTimeLabel(m_pProgressBarContainer, "m_pLabWholeTime");
    progress->addWidget(m_pLabWholeTime);
    ctrl->addWidget(m_pProgressBarContainer);

    m_pCtrlBtnsContainer = MakeBar(m_pCtrlBarContainer, "m_pCtrlBtnsContainer", 50);
    auto* buttons = new QHBoxLayout(m_pCtrlBtnsContainer);
    buttons->setSpacing(5);
    buttons->setContentsMargins(15, 0, 15, 0);
    m_pBtnOpenFiles = AddButton(buttons, "m_pBtnOpenFiles", 26, 26);
    m_pBtnTools = AddButton(buttons, "m_pBtnTools", 26, 26);
    // This spacer and the one after the synchronous-play button share the free width, which keeps
    // the playing controls between the two outer groups.
    AddSpacer(buttons);
    m_pBtnReversePlay = AddButton(buttons, "m_pBtnReversePlay", 26, 26);
    m_pBtnSlow = AddButton(buttons, "m_pBtnSlow", 26, 26);
    m_pBtnLastFrame = AddButton(buttons, "m_pBtnLastFrame", 26, 26);
    // As high as the whole row, which therefore has no upper or lower margin.
    m_pBtnPlayOrPause = AddButton(buttons, "m_pBtnPlayOrPause", 50, 50);
    m_pBtnStop = AddButton(buttons, "m_pBtnStop", 26, 26);
    m_pBtnNextFrame = AddButton(buttons, "m_pBtnNextFrame", 26, 26);
    m_pBtnFast = AddButton(buttons, "m_pBtnFast", 26, 26);
    m_pBtnSyncPlay = AddButton(buttons, "m_pBtnSyncPlay", 26, 26);
    AddSpacer(buttons);
    m_pBtnMute = AddButton(buttons, "m_pBtnMute", 26, 26);
    m_pSliderSound = new CCustomSlider(m_pCtrlBtnsContainer);
    m_pSliderSound->setObjectName("m_pSliderSound");
    m_pSliderSound->setFixedSize(70, 18);
    m_pSliderSound->setOrientation(Qt::Horizontal);
    m_pSliderSound->setRange(0, 100);
    // Only a starting position: m_nVolume is not set here, and On_UpdateCtrlsState refreshes the
    // slider's tool tip but not its value, so code that changes the volume must keep the two in
    // step.
    m_pSliderSound->setValue(50);
    m_pSliderSound->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(m_pSliderSound);
    m_pBtnLayout = AddButton(buttons, "m_pBtnLayout", 26, 26);
    m_pBtnFullScreen = AddButton(buttons, "m_pBtnFullScreen", 26, 26);
    ctrl->addWidget(m_pCtrlBtnsContainer);
    right->addWidget(m_pCtrlBarContainer);

    client->addWidget(m_pMainWndContainer);
    main->addLayout(client);

    // The play-list handle stands in no layout: the window's mouse handling places and shows it.
    if (m_pPlaylistCtrlBar == nullptr)
        m_pPlaylistCtrlBar = new PlaylistCtrlBar(form);
    return true;
}

// The window's sheet comes first, then the refresh fetches the state sheets again, since the
// buttons still carry those of the previous skin. Where the new skin has no sheet for a state, the
// old one stays on the button.
void CMirovoDlg::UpdateSkin()
{
    ApplySkinStyleSheet(this, kMainSkinGroup);
    On_UpdateCtrlsState();
}
