// Builds the main window and wires its parts: the form, the menus and the objects it owns, and
// the signals that reach its slots. Nothing else in the window calls this wiring.
#include "CMirovoDlg.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "CCustomSlider.h"
#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CPlaylist.h"
#include "CustomPlayerSlider.h"
#include "FileDrops.h"
#include "FisheyeControls.h"
#include "FullScreenBars.h"
#include "ImageCommands.h"
#include "MainMenus.h"
#include "PictureDialogs.h"
#include "PlayCommands.h"
#include "PlayListSearchBar.h"
#include "PlayLocator.h"
#include "PlaylistCtrlBar.h"
#include "PlaylistMenus.h"
#include "Refusal.h"
#include "SettingsEditor.h"
#include "SkinManager.h"
#include "SliderTips.h"
#include "SyncPanels.h"
#include "ToolLauncher.h"

// Brings the window up in dependency order: configuration and language, form, helper objects,
// menus, connections, texts, control states, skin. It gives false when the form cannot be built or
// there is no skin manager; in the second case the window is already fully wired. Each helper
// takes pointers that an earlier step has set, so moving a step up can hand it a pointer that is
// not set yet.
bool CMirovoDlg::Init()
{
    // Has to come first: the language file on the next line, and later the menus and the skin, are
    // chosen from m_config.
    ReadConfiguration();
    CLanguageParser::GetInstance()->LoadStringFile(m_config.setting.Language);
    // Every later step dereferences widgets of the form, so a failure ends Init before any helper
    // is created or the event filter is installed.
    if (!SetupUi(this))
        return false;
    // m_pTools is used here but not created in Init, so it must exist by this point. The same
    // holds for m_pSettings and m_pSyncPanels, which ConnectSignals uses as senders.
    m_pTools->SetPlayArea(m_pDlgShow, m_pPlaylist);
    m_pLocator = new PlayLocator(this, m_pDlgShow, m_pPlaylist);
    m_pFullScreenBars =
        new FullScreenBars(this, m_pDlgShow, m_pStatusBarContainer, m_pCtrlBarContainer);
    connect(m_pLocator, &PlayLocator::Sig_Resumed, this, &CMirovoDlg::RestoreSelWndSound);
    // A filter on the application object lets this window see events for all objects of the GUI
    // thread before their targets do. From this line on it also sees events sent while the rest of
    // Init runs.
    QCoreApplication::instance()->installEventFilter(this);
    // Keys stored under a user key that is gone are asked for again, and the user learns why.
    if (m_cfgHelper.UnreadableKeys() > 0)
        refusal::Tell(
            this, "IDS_MainWnd_SavedKeysUnreadable",
            "Saved decryption keys could not be read back (the user key file is missing or "
            "damaged); they will be asked for again.");
    m_pSliderPlayProgress->Init();
    // Without focus the slider receives no key presses, so arrow keys do not move the play
    // position through it.
    m_pSliderPlayProgress->setFocusPolicy(Qt::NoFocus);
    // The range is fixed here once, from 0 to kProgressSliderMax, and does not depend on a file
    // being open. The constant must fit in an int because of the cast.
    m_pSliderPlayProgress->SetMinimum(0);
    m_pSliderPlayProgress->SetMaximum(static_cast<int>(kProgressSliderMax));
    // An existing tips object is kept and only initialized again, so a second one is not created
    // beside it.
    if (m_pSliderTips == nullptr)
        m_pSliderTips = new SliderTips(this);
    m_pSliderTips->Init();
    m_pPlayListSearchBar->Init();
    m_pPlayListSearchBar->hide();
    // Done before ConnectSignals on purpose of order: valueChanged is not connected yet, so
    // showing the stored volume does not run On_VolumeChanged. QSlider clamps the value to its own
    // range.
    m_pSliderSound->setValue(m_nVolume);

    // setWindowFlags replaces the whole set of flags and hides a window that is already visible,
    // so it belongs before the first show. Frameless removes the system title bar; closing,
    // minimizing and maximizing then go through m_pBtnExit, m_pBtnMin and m_pBtnMax.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(914, 565);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Both sides must reach the limit: a 1920 x 1080 screen gives a 1160 x 660 window, while 1366
    // x 768 keeps the current size, which is at least 914 x 565. The geometry is in Qt's logical
    // units, so a 1920 x 1080 panel that Qt scales by 150 percent counts as 1280 x 720. Without a
    // primary screen the size is left alone too.
    if (screen != nullptr && screen->geometry().width() >= 1920 &&
        screen->geometry().height() >= 1080)
        resize(1160, 660);
    setAcceptDrops(true);
    // Makes Qt deliver move events with no button held. This covers the window itself only; child
    // widgets need their own tracking.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setSizeGripEnabled(true);

    m_pMainMenus = new MainMenus(this, m_config.Languages, m_config.setting.Language, m_nPlayMode);
    m_pPlaylistMenus = new PlaylistMenus(this, m_pPlaylist);
    // The action belongs to the play-list menus but is also shown in the play-window menu, so it
    // is fetched after the former is built and before the shared entries are filled.
    m_pActPlayOrPause = m_pPlaylistMenus->PlayOrPauseAction();
    // Builds the entries the main menu shares with the play-window menu.
    CreateDialogMenuEntries();
    // The struct is filled with the pointers as they stand now. An action or menu created after
    // this point would not reach PlayWndMenu, which is why the main menus, the play-list menus and
    // the dialog entries are built first.
    PlayWndMenu::SharedEntries shared;
    shared.openMenu = m_pMainMenus->OpenMenu();
    shared.playModeMenu = m_pMainMenus->PlayModeMenu();
    shared.playModeGroup = m_pMainMenus->PlayModeGroup();
    shared.imageCtrlMenu = m_pImageCtrlMenu;
    shared.imageMenus = m_pImageMenus;
    shared.playOrPause = m_pActPlayOrPause;
    shared.timeStampLocate = m_pActTimeStampLocate;
    shared.frameLocate = m_pActFrameLocate;
    shared.globalTimeLocate = m_pActGlobalTimeLocate;
    shared.abRepeat = m_pActABRepeat;
    shared.capPic = m_pActCapPic;
    shared.conCapPic = m_pActConCapPic;
    shared.partZoom = m_pActPartZoom;
    shared.setting = m_pActSetting;
    shared.fileInfo = m_pActFileInfo;
    m_pPlayWndMenu = new PlayWndMenu(this, m_pDlgShow, shared);
    // Needs both m_pMainMenus and m_pActSetting, and creates m_pActUserManual, which
    // ConnectSignals uses as a sender.
    AddDialogEntriesToMainMenu();
    m_pDrops = new FileDrops(this, m_pDlgShow, m_pPlaylist, kMaxPlaylistRows, kMaxPlayWnds);
    m_pFisheye = new FisheyeControls(this, m_pDlgShow, m_pBtnEagleEyeCtrl, m_pEagleEyeCtrlBar);
    m_pPictureDialogs = new PictureDialogs(this, m_pDlgShow);
    m_pPlayCommands = new PlayCommands(this, m_pDlgShow);
    m_pImageCommands = new ImageCommands(this, m_pDlgShow, m_config.setting);
    SetContainerObjectNames();
    // Runs once all senders and receivers exist, since connect with a null object makes no
    // connection and only logs a warning.
    ConnectSignals();
    RetranslateUi();
    // The signals connected above report later changes only, so the first state of the controls
    // has to be set by a direct call.
    On_UpdateCtrlsState();

    SkinManager* skin = SkinManager::GetInstance();
    if (skin == nullptr)
        return false;
    // Registered before ChangeSkin, so the window is already an observer when the first skin is
    // applied.
    skin->AddObserver(this);
    // With a stored skin of 3 that cannot be applied, ChangeSkin(3) fails, the setting becomes 0
    // and skin 0 is tried. If the stored value is already 0 there is no second attempt. Neither
    // outcome makes Init fail.
    if (!skin->ChangeSkin(m_config.setting.Skin) && m_config.setting.Skin != 0) {
        // A skin that is not installed (any more) falls back to the suite's default one.
        m_config.setting.Skin = 0;
        skin->ChangeSkin(0);
    }
    // Painting of the play area is enabled last, after the control states and the skin are
    // settled. The early returns above do not reach this line.
    m_pDlgShow->setUpdatesEnabled(true);
    return true;
}

// Works all or nothing: a single missing container leaves all five unnamed and gives false. Qt
// style sheets select widgets by object name, so a renamed container also needs its selectors
// changed. Init calls this before it applies the skin.
bool CMirovoDlg::SetContainerObjectNames()
{
    if (!m_pTitleBarContainer || !m_pListToolBarContainer || !m_pMainWndContainer ||
        !m_pStatusBarContainer || !m_pCtrlBarContainer)
        return false;
    m_pMainWndContainer->setObjectName("m_pMainWndContainer");
    m_pTitleBarContainer->setObjectName("m_pTitleBarContainer");
    m_pStatusBarContainer->setObjectName("m_pStatusBarContainer");
    m_pCtrlBarContainer->setObjectName("m_pCtrlBarContainer");
    m_pListToolBarContainer->setObjectName("m_pListToolBarContainer");
    return true;
}

// Meant to run once per window: Qt keeps duplicate connections, so a second call would make the
// slots run twice for each signal. The result is always true and does not tell whether a connect
// succeeded.
bool CMirovoDlg::ConnectSignals()
{
    // The top mode is applied first so that the refresh after it works on the new mode. Passing
    // this as context drops the connection when the window is destroyed.
    connect(m_pSettings, &SettingsEditor::Sig_Applied, this, [this](int topMode) {
        SetTopMode(topMode);
        On_UpdateCtrlsState();
    });
    connect(m_pSyncPanels, &SyncPanels::Sig_SyncPlayLocate, this, &CMirovoDlg::On_SyncPlayLocate);
    // Cancelling from the panel runs the same slot as m_pBtnSyncPlay below, so a change to
    // On_SyncPlay affects both.
    connect(m_pSyncPanels, &SyncPanels::Sig_CancelSyncPlay, this, &CMirovoDlg::On_SyncPlay);
    // Closes the loop for play commands: buttons and menu entries may call PlayCommands directly,
    // and the controls are refreshed when it reports a change.
    connect(m_pPlayCommands, &PlayCommands::Sig_StateChanged, this,
            &CMirovoDlg::On_UpdateCtrlsState);
    connect(m_pImageCommands, &ImageCommands::Sig_StateChanged, this,
            &CMirovoDlg::On_UpdateCtrlsState);
    connect(m_pBtnExit, &QPushButton::clicked, this, &CMirovoDlg::On_Exit);
    connect(m_pBtnMin, &QPushButton::clicked, this, &CMirovoDlg::On_ShowMinimized);
    connect(m_pBtnMax, &QPushButton::clicked, this, &CMirovoDlg::On_ShowMaximized);
    ConnectMenus();
    connect(m_pBtnListAdd, &QPushButton::clicked, this, &CMirovoDlg::On_AddFiles);
    connect(m_pBtnPlayOrPause, &QPushButton::clicked, this, &CMirovoDlg::On_PlayOrPause);
    connect(m_pBtnStop, &QPushButton::clicked, this, &CMirovoDlg::On_Stop);
    connect(m_pBtnFast, &QPushButton::clicked, this, &CMirovoDlg::On_Fast);
    connect(m_pBtnSlow, &QPushButton::clicked, this, &CMirovoDlg::On_Slow);
    connect(m_pBtnNextFrame, &QPushButton::clicked, this, &CMirovoDlg::On_FrameForward);
    connect(m_pBtnLastFrame, &QPushButton::clicked, this, &CMirovoDlg::On_FrameBackward);
    // Goes straight to PlayCommands, as the reverse entry of the play-window menu does; the window
    // has no slot of its own for it.
    connect(m_pBtnReversePlay, &QPushButton::clicked, m_pPlayCommands, &PlayCommands::ReversePlay);
    connect(m_pBtnMute, &QPushButton::clicked, this, &CMirovoDlg::On_Mute);
    // valueChanged also fires when code calls setValue with a different value, so On_VolumeChanged
    // is not limited to user input.
    connect(m_pSliderSound, &QSlider::valueChanged, this, &CMirovoDlg::On_VolumeChanged);
    // The flag is true from press to release. The two lambdas belong together: without the release
    // one, the flag would stay true after the first press.
    connect(m_pSliderPlayProgress, &CustomPlayerSlider::Sig_MousePress, this,
            [this] { m_bProgressSliderPressed = true; });
    connect(m_pSliderPlayProgress, &CustomPlayerSlider::Sig_MouseRelease, this,
            [this] { m_bProgressSliderPressed = false; });
    connect(m_pSliderPlayProgress, &CustomPlayerSlider::Sig_ChangeValue, this,
            &CMirovoDlg::On_SetPlayProgress);
    connect(m_pPlaylist, &CPlaylist::Sig_OpenFileInSelectedWnd, this,
            &CMirovoDlg::On_OpenFileInSelWnd);
    connect(m_pDlgShow, &CDlgShow::Sig_FileEnd, this, &CMirovoDlg::On_FilePlayEnd);
    connect(m_pDlgShow, &CDlgShow::Sig_WndOpenDone, this, &CMirovoDlg::On_WndOpenDone);
    connect(m_pDlgShow, &CDlgShow::Sig_UpdateCtrlStatus, this, &CMirovoDlg::On_UpdateCtrlsState);
    connect(m_pDlgShow, &CDlgShow::Sig_ChangeSelWnd, this, &CMirovoDlg::On_ChangeSelectWnd);
    connect(m_pDlgShow, &CDlgShow::Sig_OpenFiles, this, &CMirovoDlg::On_OpenFiles);
    connect(m_pDlgShow, &CDlgShow::Sig_OpenFolder, this, &CMirovoDlg::On_OpenFolder);
    // Queued: the dialog opens after the click that asked for it has finished.
    connect(m_pDlgShow, &CDlgShow::Sig_OpenURL, this, &CMirovoDlg::On_OpenURL,
            Qt::QueuedConnection);
    // Emitted on the stream client's thread.
    connect(m_pDlgShow, &CDlgShow::Sig_MarkInvalidFile, this, &CMirovoDlg::On_MarkInvalidFile,
            Qt::QueuedConnection);
    // A queued connection runs the slot later on the window's own thread, where widgets may be
    // touched. Any signal arguments are copied into the event, so their types must be known to
    // Qt's meta-type system.
    connect(m_pDlgShow, &CDlgShow::Sig_NetStreamStartSound, this,
            &CMirovoDlg::On_NetStreamStartSound, Qt::QueuedConnection);
    // Thumbnails and the searches further down go directly to the play list, without passing
    // through the window.
    connect(m_pDlgShow, &CDlgShow::Sig_UpdateThumbnail, m_pPlaylist,
            &CPlaylist::On_UpdateThumbnail);
    connect(m_pDlgShow, &CDlgShow::Sig_ErrorToStopPlay, this, &CMirovoDlg::ErrorToStopPlay);
    connect(m_pDlgShow, &CDlgShow::Sig_DbClickPlayWnd, this, &CMirovoDlg::On_DbClickPlayWnd);

    // Play-list commands.
    connect(m_pBtnOpenFiles, &QPushButton::clicked, this, &CMirovoDlg::On_ShowOpenMenu_OpenBtn);
    // The play-window menu shows the same QAction, and ConnectPlayWndMenu connects no
    // play-or-pause signal of its own.
    connect(m_pPlaylistMenus, &PlaylistMenus::Sig_PlayOrPause, this, &CMirovoDlg::On_PlayOrPause);
    connect(m_pPlaylistMenus, &PlaylistMenus::Sig_DelSelFiles, this, &CMirovoDlg::On_DelSelFiles);
    connect(m_pPlaylistMenus, &PlaylistMenus::Sig_ClearPlaylist, this,
            &CMirovoDlg::On_ClearPlaylist);
    connect(m_pPlaylistMenus, &PlaylistMenus::Sig_ClearInvalidFiles, this,
            &CMirovoDlg::On_ClearInvalidFiles);
    connect(m_pPlaylistMenus, &PlaylistMenus::Sig_OpenFileFolder, this,
            &CMirovoDlg::On_OpenCurFileFolder);
    connect(m_pPlaylistMenus, &PlaylistMenus::Sig_InputKey, this, &CMirovoDlg::On_ShowInputKeyDlg);
    connect(m_pPlaylist, &CPlaylist::Sig_CloseFile, this, &CMirovoDlg::On_CloseByFilePath);

    // Synchronized playback and A-B repeat.
    connect(m_pBtnSyncPlay, &QPushButton::clicked, this, &CMirovoDlg::On_SyncPlay);
    connect(m_pSliderPlayProgress, &CustomPlayerSlider::Sig_ChangeRepeatValue, this,
            &CMirovoDlg::On_ChangeRepeatPointValue);
    connect(m_pSliderPlayProgress, &CustomPlayerSlider::Sig_MouseMoveValue, this,
            &CMirovoDlg::On_PlayProgressSliderMouseMoveValue);

    // Image commands and dialogs.
    connect(m_pActUserManual, &QAction::triggered, this, &CMirovoDlg::On_ShowUserManual);
    connect(m_pBtnTopMode, &QPushButton::clicked, this, &CMirovoDlg::On_TopDisplay);
    connect(m_pBtnPartZoom, &QPushButton::clicked, this, &CMirovoDlg::On_PartZoom);
    connect(m_pBtnCapPic, &QPushButton::clicked, this, &CMirovoDlg::On_CapPic);
    connect(m_pBtnConCapPic, &QPushButton::clicked, this, &CMirovoDlg::On_ConCapPic);
    connect(m_pBtnVelund, &QPushButton::clicked, this, &CMirovoDlg::On_OpenFEC);

    // Hot keys, mouse, drag and drop and full screen.
    connect(m_pBtnFullScreen, &QPushButton::clicked, this, &CMirovoDlg::On_FullScreen);
    connect(m_pFisheye, &FisheyeControls::Sig_ViewModeChanged, this,
            &CMirovoDlg::On_UpdateCtrlsState);
    connect(m_pBtnSearch, &QPushButton::clicked, this, &CMirovoDlg::On_ShowSearchBar);
    connect(m_pPlayListSearchBar, &PlayListSearchBar::Sig_SearchByFileName, m_pPlaylist,
            &CPlaylist::On_SearchByFileName);
    connect(m_pPlayListSearchBar, &PlayListSearchBar::Sig_SearchByGlobalTime, m_pPlaylist,
            &CPlaylist::On_SearchByGlobalTime);
    connect(m_pPlayListSearchBar, &PlayListSearchBar::Sig_SearchShowAllFiles, m_pPlaylist,
            &CPlaylist::On_SearchShowAllFiles);
    connect(m_pBtnListDelete, &QPushButton::clicked, this, &CMirovoDlg::On_ShowPlaylistDelMenu);
    connect(m_pPlaylist, &CPlaylist::Sig_ListRButtonDown, this,
            &CMirovoDlg::On_ShowPlaylistRightMenu);
    connect(m_pDlgShow, &CDlgShow::Sig_MouseMoveEvent, this, &CMirovoDlg::On_DlgShowMouseMoveEvent);
    connect(m_pDlgShow, &CDlgShow::Sig_MousePressEvent, this,
            &CMirovoDlg::On_DlgShowMousePressEvent);
    connect(m_pDlgShow, &CDlgShow::Sig_TopLevelChanged, this, &CMirovoDlg::On_TopLevelChanged);
    connect(m_pDlgShow, &CDlgShow::Sig_KeyPressEvent, this, &CMirovoDlg::On_KeyPressEvent);

    // The play-list handle.
    connect(m_pPlaylistCtrlBar, &PlaylistCtrlBar::SigPlaylistShowOrHide, this,
            &CMirovoDlg::On_ShowHidePlaylist);
    connect(m_pPlaylistCtrlBar, &PlaylistCtrlBar::SigMouseLease, this,
            &CMirovoDlg::OnMouseLeavePlaylistCtrlBar);

    // Tool launching and panorama window.
    connect(m_pBtnTools, &QPushButton::clicked, this, &CMirovoDlg::On_ShowToolsDlg);

    // Window modes, layouts and languages.
    connect(m_pBtnLanguage, &QPushButton::clicked, this, &CMirovoDlg::On_ChangeLanguageCN_EN);
    connect(m_pBtnLayout, &QPushButton::clicked, this, &CMirovoDlg::On_ShowSelectMultiWndsDlg);
    connect(m_pDlgShow, &CDlgShow::Sig_FileRefCreated, this, &CMirovoDlg::On_FileRefCreated);

    // Play-window context menu.
    ConnectPlayWndMenu();
    ConnectDialogMenuEntries();
    return true;
}

// Uses three tables because all rows of an array share one type: commands without arguments for
// the window, the same for PlayCommands, and choices that carry a QAction. A new entry goes in the
// table that matches its signature and receiver.
bool CMirovoDlg::ConnectPlayWndMenu()
{
    const std::pair<void (PlayWndMenu::*)(), bool (CMirovoDlg::*)()> commands[] = {
        {&PlayWndMenu::Sig_FullScreen, &CMirovoDlg::On_FullScreen},
        {&PlayWndMenu::Sig_Mute, &CMirovoDlg::On_Mute},
        {&PlayWndMenu::Sig_Cut, &CMirovoDlg::On_RightMenuTrimovaClick},
        {&PlayWndMenu::Sig_Convert, &CMirovoDlg::On_RightMenuFileConvertClick},
        {&PlayWndMenu::Sig_Merge, &CMirovoDlg::On_RightMenuFusendoClick},
        {&PlayWndMenu::Sig_Streaming, &CMirovoDlg::On_RightMenuRvhStreamClick},
        {&PlayWndMenu::Sig_FisheyeExpansion, &CMirovoDlg::On_OpenFEC},
        {&PlayWndMenu::Sig_Stop, &CMirovoDlg::On_Stop},
        {&PlayWndMenu::Sig_FrameForward, &CMirovoDlg::On_FrameForward},
        {&PlayWndMenu::Sig_FrameBackward, &CMirovoDlg::On_FrameBackward},
        {&PlayWndMenu::Sig_Fast, &CMirovoDlg::On_Fast},
        {&PlayWndMenu::Sig_Slow, &CMirovoDlg::On_Slow},
    };
    // Each row becomes one connection. Sig_Mute, for example, ends in On_Mute, the slot m_pBtnMute
    // also uses, so menu and button behave alike.
    for (const auto& [signal, slot] : commands)
        connect(m_pPlayWndMenu, signal, this, slot);
    // Play control that the hot keys reach too.
    const std::pair<void (PlayWndMenu::*)(), bool (PlayCommands::*)()> playCommands[] = {
        {&PlayWndMenu::Sig_ReversePlay, &PlayCommands::ReversePlay},
        {&PlayWndMenu::Sig_RestoreSpeed, &PlayCommands::RestoreCommonSpeed},
        {&PlayWndMenu::Sig_GoToBegin, &PlayCommands::GoToBegin},
        {&PlayWndMenu::Sig_GoToEnd, &PlayCommands::GoToEnd},
    };
    // The receiver here is m_pPlayCommands, so it must exist before the menu is connected.
    // Sig_GoToEnd, for example, calls PlayCommands::GoToEnd without a window slot between.
    for (const auto& [signal, slot] : playCommands)
        connect(m_pPlayWndMenu, signal, m_pPlayCommands, slot);
    const std::pair<void (PlayWndMenu::*)(QAction*), bool (CMirovoDlg::*)(QAction*)> choices[] = {
        {&PlayWndMenu::Sig_SizeChosen, &CMirovoDlg::On_SwitchPlayWndPrecentMode},
        {&PlayWndMenu::Sig_TopModeChosen, &CMirovoDlg::On_SwitchTopMode},
        {&PlayWndMenu::Sig_AspectChosen, &CMirovoDlg::On_SwitchImageScaleMode},
        {&PlayWndMenu::Sig_LayoutChosen, &CMirovoDlg::On_SwitchLayoutMode},
    };
    // One connection serves a whole group of entries, since the QAction argument tells the slot
    // which one was chosen.
    for (const auto& [signal, slot] : choices)
        connect(m_pPlayWndMenu, signal, this, slot);
    return true;
}

// Called from ConnectSignals and needs m_pMainMenus. The open commands share their slots with the
// signals of the play area, so both ways of opening follow one path.
bool CMirovoDlg::ConnectMenus()
{
    connect(m_pBtnMainMenu, &QPushButton::clicked, this, &CMirovoDlg::On_ShowMainMenu);
    connect(m_pBtnPlayMode, &QPushButton::clicked, this, &CMirovoDlg::On_ShowPlayModeMenu);
    connect(m_pMainMenus, &MainMenus::Sig_OpenFiles, this, &CMirovoDlg::On_OpenFiles);
    connect(m_pMainMenus, &MainMenus::Sig_OpenFolder, this, &CMirovoDlg::On_OpenFolder);
    // Queued: the dialog opens after the menu has closed.
    connect(m_pMainMenus, &MainMenus::Sig_OpenURL, this, &CMirovoDlg::On_OpenURL,
            Qt::QueuedConnection);
    connect(m_pMainMenus, &MainMenus::Sig_About, this, &CMirovoDlg::On_ShowAboutDlg);
    connect(m_pMainMenus, &MainMenus::Sig_PlayModeChosen, this, &CMirovoDlg::SetPlayMode);
    connect(m_pMainMenus, &MainMenus::Sig_LanguageChosen, this, &CMirovoDlg::On_SwitchLanguage);
    return true;
}

// "Setting" and "User Manual", between the language menu and "About".
bool CMirovoDlg::AddDialogEntriesToMainMenu()
{
    // Created only when missing, with the window as parent, which deletes it. It gets no text
    // here.
    if (m_pActUserManual == nullptr)
        m_pActUserManual = new QAction(this);
    // Each call inserts directly above "About", so the order of the two calls is the order in the
    // menu; swapping them would put the manual above the settings.
    m_pMainMenus->InsertAboveAbout(m_pActSetting);
    m_pMainMenus->InsertAboveAbout(m_pActUserManual);
    return true;
}

// Connects the actions themselves rather than the menus, so an action shown in several menus needs
// just one connection and runs its slot once per click.
bool CMirovoDlg::ConnectDialogMenuEntries()
{
    // The table copies the action pointers, so the actions must exist when this runs; Init creates
    // them well before it calls ConnectSignals. The user manual action is not listed because
    // ConnectSignals connects it itself.
    const std::pair<QAction*, bool (CMirovoDlg::*)()> triggers[] = {
        {m_pActCapPic, &CMirovoDlg::On_CapPic},
        {m_pActConCapPic, &CMirovoDlg::On_ConCapPic},
        {m_pActPartZoom, &CMirovoDlg::On_PartZoom},
        {m_pActSetting, &CMirovoDlg::On_ShowPlaySettingDlg},
        {m_pActFileInfo, &CMirovoDlg::On_ShowFileInfoDlg},
        {m_pActABRepeat, &CMirovoDlg::On_ABRepeat},
        {m_pActColorAdjust, &CMirovoDlg::On_ShowColorAdjustDlg},
        {m_pActWatermark, &CMirovoDlg::On_ShowWatermarkDlg},
        {m_pActTimeStampLocate, &CMirovoDlg::On_ShowTimeStampLocateDlg},
        {m_pActFrameLocate, &CMirovoDlg::On_ShowFrameLocateDlg},
        {m_pActGlobalTimeLocate, &CMirovoDlg::On_ShowGlobalTimeLocateDlg},
    };
    // triggered carries a checked flag; the slots take no arguments, so Qt drops it.
    for (const auto& [action, slot] : triggers)
        connect(action, &QAction::triggered, this, slot);
    return true;
}
