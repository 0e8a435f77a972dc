// The player's main window. One per process; other windows reach it through GetInstance and use it
// as the parent of their message boxes. The constructor builds nothing visible; Init builds the
// form over the play area, the play list and the progress slider, reads the configuration and
// skins the window. GUI thread.
//
// Its code is cut so that calls run one way. CMirovoDlg.cpp holds the window's life and the state
// its parts read, and calls no part. CMirovoDlgControlsView.cpp shows that state on the controls
// and starts nothing. The other part files act, each calling only the core, the view and parts
// that never call it back. CMirovoDlgAssembly.cpp builds and wires the window; no part calls it.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <map>
#include <utility>

#include "IObserverBase.h"
#include "Kinetra.h"
#include "OpenInfo.h"
#include "PlayWndMenu.h"
#include "PlayerCfgHelper.h"
#include "PlayerConfig.h"
#include "ReplayMemory.h"
#include "SyncPlayHost.h"
#include "WindowOpenRequests.h"

class CDlgShow;
class CPlaylist;
class CustomPlayerSlider;
class CCustomSlider;
class EagleEyeCtrlBar;
class PlayListSearchBar;
class SliderTips;
class QHBoxLayout;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
struct OpenInfo;
// Play-list commands, synchronized playback, A-B repeat, image commands and dialogs.
class CPlayerSetDlg;
class CWatermarkDlg;
class PlaylistCtrlBar;
class SyncPlayProgressDlg;
class SyncPanels;
// Hot keys, mouse, drag and drop and full screen
class FileDrops;
class ImageCommands;
class FisheyeControls;
class ImageMenus;
class PictureDialogs;
class PlayCommands;
class SettingsEditor;
class FullScreenBars;
class PlayLocator;
class MainMenus;
class PlaylistMenus;
class ToolLauncher;
// Window modes, layouts and languages
class CPlayWndLayoutMenu;

// Writes the player's default settings into `cfg` and empties its saved play list; the URL
// history, the tool's folders and the language list stay. False only for a null pointer.
bool SetDefaultPlayerSetting(PlayerConfig* cfg);

class CMirovoDlg : public QDialog, public IObserverBase, public SyncPlayHost {
    Q_OBJECT

public:
    // The most rows one opening adds to the play list.
    static constexpr int kMaxPlaylistRows = 200;
    // The most play windows a layout has.
    static constexpr int kMaxPlayWnds = 16;
    // The refresh period of the time display and the controls.
    static constexpr int kTimerIntervalMs = 500;
    // The progress slider's range is 0 to this.
    static constexpr uint32_t kProgressSliderMax = 65535;

    explicit CMirovoDlg(QWidget* parent = nullptr);
    ~CMirovoDlg() override;

    // The one main window; null before it is constructed and after it is destroyed.
    static CMirovoDlg* GetInstance();

    // Reads the configuration, builds, wires and skins the window; false when it cannot run.
    bool Init();
    bool RestorePlaylist();
    bool SaveAndTeardown();
    bool ReadConfiguration();
    bool WriteConfiguration();

    // Lists up to the row cap of `paths` (files, or folders whose media files are listed) and
    // opens them: one path in the selected window, several in windows 0, 1, ... of the layout.
    // Keys of encrypted files are asked for once, for all of them, before any opens.
    bool AddFilesToPlaylist(QStringList paths);
    // Opens `info` in play window `index`, asking for a key first when the file needs one.
    bool OpenInWindow(int index, OpenInfo* info);
    // Plays window `index` again with its sound, rotation and overlays given back, or stops it;
    // refused in synchronized playback.
    bool RestartWndPlay(int index);
    bool StopWndPlay(int index);

    // The configured volume-up hot key as text in the platform's native form.
    Q_INVOKABLE QString GetVolumeUpHotKeyText() const;

    // 1 Single Play, 2 Playlist Order, 3 Loop Single File, 4 Loop Playlist; false for others.
    bool SetPlayMode(int mode);
    int GetPlayMode() const { return m_nPlayMode; }

    const PlayerConfig& Config() const { return m_config; }
    CDlgShow* PlayArea() const { return m_pDlgShow; }
    CPlaylist* Playlist() const { return m_pPlaylist; }
    QTimer* PlayerTimer() const { return m_pPlayerTimer; }

    void UpdateSkin() override;

    // Synchronized playback and A-B repeat.
    int GetSelWndIndex() override;
    int GetPlayState() override;
    bool IsSyncPlay() override;
    // Shows the docked synchronized-play panel under the window (outside full screen), or hides
    // both panels; creates them on first use.
    bool ShowSyncProgressPanel(bool show);
    // A-B points of the selected window as frame numbers; refused in synchronized playback.
    bool SetRepeatPointA(uint32_t frame);
    bool SetRepeatPointB(uint32_t frame);
    // Puts the selected window's A-B points on the progress slider, or clears its marks.
    bool UpdateRepeatMarks();
    SyncPlayProgressDlg* SyncPanel() const;
    CustomPlayerSlider* ProgressSlider() const { return m_pSliderPlayProgress; }
    SliderTips* ProgressTip() const { return m_pSliderTips; }
    // Image commands and dialogs.
    int GetTopMode() const { return m_nTopMode; }
    CWatermarkDlg* WatermarkDlg() const;
    CPlayerSetDlg* PlayerSetDlg() const;
    // --- hot keys, mouse, drag and drop and full screen ---
    // The hot-key slots in the order a pressed key is matched: the earlier of two equal keys wins.
    static const int kHotKeyOrder[HOTKEY_COUNT];
    // The volume one key step up or down from `volume`; the steps stop at 100 both ways, and only
    // the keys reach the amplified range above it (to 200).
    static int VolumeStepUp(int volume);
    static int VolumeStepDown(int volume);
    // Sets the selected window's volume with its on-screen text; the slider follows up to 100.
    bool SetVolume(int volume);
    // The fisheye-view controls for the selected window.
    void UpdateSRUI();
    int GetVolume() const { return m_nVolume; }
    bool IsFullScreen() const { return m_bFullScreen; }

    // --- tool launching and panorama window ---
    // Starts the sibling program at `relativePath` below the program folder with the language,
    // optionally the selected window's file, and the skin as separate arguments.
    bool LaunchTool(const QString& relativePath, bool withFile);

    // --- window modes, layouts and languages ---
    bool SetTopMode(int mode);
    bool IsOnTopApplied() const { return m_bOnTopApplied; }
    bool IsMaximizedByButton() const { return m_bMaximized; }
    // The language menu's text for language `id`.
    static QString LanguageName(int id);
    bool RetranslateLanguageMenu();

    // --- play-window context menu ---
    // Sets the checks, enabled and visible states of the play-window menu from the selected
    // window; false without a play area.
    bool PreparePlayWndRightMenu();
    bool ShowPlayWndRightMenu();

public slots:
    // A window's open ended: the steps after a successful open, or the failure's badge, reason or
    // next row.
    bool On_WndOpenDone(int index, bool opened);
    bool On_OpenFileInSelWnd(OpenInfo* info);
    bool On_AddFiles();
    bool On_OpenFiles();
    bool On_OpenFolder();
    bool On_OpenURL();
    bool On_PlayOrPause() override;
    bool On_Stop();
    bool On_Fast();
    bool On_Slow();
    bool On_FrameForward();
    bool On_FrameBackward();
    bool On_FilePlayEnd(int index);
    bool On_PlayerTimer();
    bool On_UpdateCtrlsState();
    bool On_SetPlayProgress(int sliderValue);
    bool On_VolumeChanged(int value);
    bool On_Mute();
    bool On_MarkInvalidFile(QString path, bool invalid);
    bool On_NetStreamStartSound(int index);
    // A double click on the only window of a one-window layout toggles full screen.
    bool On_DbClickPlayWnd(int index);
    // A play window failed: the selected window stops; a rejected key (5) is forgotten first, so
    // the next open asks again. Error 0 (decode engine) stops only when `stop` is set.
    bool ErrorToStopPlay(QString path, int error, bool stop);
    bool On_Exit();
    bool On_ChangeLanguage(int language);
    // Switches to skin `index`, which the configuration keeps; false without a skin manager.
    bool On_SkinIndexChanged(int index);
    bool On_ShowAboutDlg();

    // Play-list commands.
    bool On_ShowPlaylistRightMenu(QPoint globalPos);
    bool On_ShowPlaylistDelMenu();
    bool On_DelSelFiles();
    bool On_ClearPlaylist();
    bool On_ClearInvalidFiles();
    bool On_CloseByFilePath(QString path);
    bool On_OpenCurFileFolder();
    bool On_ShowInputKeyDlg();
    bool On_ShowOpenMenu_OpenBtn();
    bool On_PopOpenMenu(QPoint pos);

    // Synchronized playback and A-B repeat.
    // Starts synchronized playback of the playing or paused windows, or leaves it; leaving is never
    // refused, so stopping or closing a synchronized file cannot leave the mode stuck on.
    bool On_SyncPlay();
    bool On_SyncPlayLocate(double fraction, KNTR4_SYSTEM_TIME* time);
    bool On_ABRepeat();
    bool On_ChangeRepeatPointValue(bool isA, unsigned int value);
    bool On_PlayProgressSliderMouseMoveValue(bool inside, QPoint pos, unsigned int value);

    // Locating.
    bool On_ShowTimeStampLocateDlg();
    bool On_ShowFrameLocateDlg();
    bool On_ShowGlobalTimeLocateDlg();
    bool On_PlayLocate(int mode, int value);
    bool On_PlayLocateByGlobalTime(KNTR4_SYSTEM_TIME* time);

    // Image commands and the main window's dialogs.
    bool On_ShowColorAdjustDlg();
    bool On_ShowWatermarkDlg();
    bool On_ShowUserManual();
    bool On_ShowPlaySettingDlg();
    bool On_TopDisplay();
    bool On_CapPic();
    bool On_ConCapPic();
    bool On_PartZoom();
    bool On_ShowFileInfoDlg();
    // --- hot keys, mouse, drag and drop and full screen ---
    bool On_KeyPressEvent(QKeyEvent* event);
    bool On_ShowAutoExpandWnd(int count, bool over);
    bool On_ShowSearchBar();
    bool On_ShowPlayModeMenu();
    bool On_FullScreen();
    bool On_DlgShowMousePressEvent(QMouseEvent* event);
    bool On_DlgShowMouseMoveEvent(QMouseEvent* event);
    bool On_FullScreenMouseDetectTimer();
    bool On_FullScreenHideTimer();
    bool On_TopLevelChanged();
    void On_SigPTZBtn(int code);
    void On_SigAutoSpeed(int speed);
    void ChangeViewMode(int mode);
    void OnChangeEagleEyeMode(QAction* action);

    // --- tool launching and panorama window ---
    bool On_ShowTrimovaDlg(bool withFile);
    bool On_ShowFileConvertDlg(bool withFile);
    bool On_ShowFusendoDlg(bool withFile);
    bool On_ShowSendaroDlg(bool withFile);
    bool On_RightMenuTrimovaClick();
    bool On_RightMenuFileConvertClick();
    bool On_RightMenuFusendoClick();
    bool On_RightMenuRvhStreamClick();
    bool On_ShowToolsDlg();
    bool On_DlgToolsMenuFocusOut();
    bool On_ShowPanoDlg(bool unused);

    // --- window modes, layouts and languages ---
    bool On_ShowMainMenu();
    bool On_ShowMinimized();
    bool On_ShowMaximized();
    bool On_ChangeLanguageCN_EN();
    bool On_SwitchLanguage(QAction* action);
    bool On_SwitchPlayWndPrecentMode(QAction* action);
    bool On_SwitchTopMode(QAction* action);
    bool On_SwitchImageScaleMode(QAction* action);
    bool On_SwitchLayoutMode(QAction* action);
    bool On_ShowSelectMultiWndsDlg();
    bool On_ChangePlayWndNum(int count);
    bool On_ShowHidePlaylist();
    bool On_FileRefCreated(int index);
    bool On_ChangeSelectWnd(int index);

    // --- panorama window ---
    bool On_OpenFEC();

    // --- window edges: the play-list handle ---
    bool On_ClosePlaylist();
    void ChangePlaylistCtrlPos();
    void OnMouseLeavePlaylistCtrlBar(QEvent* event);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Hands the hot keys pressed anywhere in the main window to On_KeyPressEvent.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Synchronized playback and A-B repeat: hides the slider tip when its timer fires.
    void timerEvent(QTimerEvent* event) override;
    // --- hot keys, mouse, drag and drop and full screen ---
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // --- window edges: the docked sync panel and the play-list handle follow the window ---
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool SetupUi(QWidget* form);
    bool SetContainerObjectNames();
    bool ConnectSignals();
    bool UpdateCtrlTexts();
    bool RetranslateUi();
    bool ConnectMenus();
    bool RetranslateMenus();
    // Asks for the keys of the files in `keys` (path to key) with one dialog; false, leaving the
    // map as it was, when the user cancelled.
    bool RequestDecryptKeys(std::map<QString, QString>* keys);
    // Asks with one dialog for the keys of those `records` that are encrypted and have none, and
    // stores the keys typed in the records and the play list; false when the user cancelled.
    bool AskMissingKeys(std::vector<OpenInfo>& records);
    // Learns off the GUI thread which of `records` are encrypted, asks for the missing keys, then
    // opens record i in window windows[i] (selecting it first when `select` is set); nothing
    // opens when the user cancels the keys.
    void OpenWithKeys(std::vector<OpenInfo> records, std::vector<int> windows, bool select);
    // OpenInWindow's work. Starts the open; what follows it (or its failure) is done by
    // On_WndOpenDone. `onFailure` is one of WindowOpenRequests::Failure; `searchOrigin` the row
    // whose end began a search.
    bool StartOpenInWindow(int index, OpenInfo* info, int onFailure,
                           const QString& searchOrigin = QString());
    // At the end of `origin` in modes 2 and 4: opens the first row after `after` that opens.
    bool OpenNextRowAfterEnd(int index, const QString& origin, const QString& after);
    // Shows why the file at `path` could not be opened, without blocking; always false.
    bool TellOpenFailure(const QString& path);
    // Sets window `index`'s sound (only the selected window is heard) and its overlay bits.
    bool ReapplyWndSettings(int index, int overlays);
    bool GetOpenFiles(QStringList& paths, int maxCount);
    bool GetFolderFiles(QStringList& paths, int maxCount);
    bool StartPlayerTimer();
    bool UpdatePlayStatusText();
    // Un-mutes, keeps `volume` and its tool tip, and re-skins the controls when that changes the
    // mute button's picture.
    bool FollowVolume(int volume);
    // The progress saved at the last exit for `path`, in seconds; 0 when none.
    int SavedProgress(const QString& path) const;
    QPushButton* AddButton(QHBoxLayout* layout, const char* name, int w, int h);

    // Synchronized playback and A-B repeat.
    bool SetRepeatPoint(bool isA, uint32_t frame);
    // The progress slider's range, maximum less minimum.
    uint32_t ProgressSliderSpan() const;
    // The play position's recorder time on the visible panels, on every refresh.
    bool UpdateSyncPanelsTime();
    bool StartSync();
    bool LeaveSync();
    // Synchronized playback and A-B repeat: the full-screen panel's slide rectangles.
    bool CreateSyncPanelAnimations();
    // Whether the play area fills the screen on its own.
    bool IsPlayAreaFullScreen() const;
    // Image commands and dialogs.
    // An entry's member and its object name, by which the skin and the window's users find it.
    using NamedAction = std::pair<QAction * CMirovoDlg::*, const char*>;
    void CreateNamedActions(std::initializer_list<NamedAction> entries);
    bool CreateDialogMenuEntries();
    bool ConnectDialogMenuEntries();
    bool AddDialogEntriesToMainMenu();
    bool RetranslateDialogMenuEntries();
    // The texts of the panels and dialogs the window keeps, after a change of language.
    bool RetranslateOwnedWindows();
    // Sound of the selected window as the user set it.
    bool RestoreSelWndSound();
    // Maximised by its own button, the window is maximised again for the docked panel's height.
    bool RefitMaximized();
    // Places the docked sync panel and the play-list handle after a move or resize.
    void FollowWindowGeometry();

    // --- hot keys, mouse, drag and drop and full screen ---
    // The hot-key slot `event` runs (the first in kHotKeyOrder), or -1.
    int HotKeySlotOf(const QKeyEvent* event) const;
    // Whether a key pressed in `watched` belongs to the main window's hot keys.
    bool IsHotKeyTarget(const QObject* watched) const;

    // --- window modes, layouts and languages ---
    // The available area of the screen the main window is on.
    QRect AvailableGeometry() const;
    // After windows opened, stopped or ended: full screen ends when nothing is shown any more, and
    // "only when playing" is applied again.
    bool FollowPlayState();
    // Whether any of the play windows plays or is paused.
    bool AnyWindowShown() const;

    // --- play-window context menu ---
    bool ConnectPlayWndMenu();
    // What of the window the play-window menu shows.
    PlayWndMenu::WindowState PlayWndMenuState() const;

    // Kept apart from the window's code, so the windows that only look the main window up link
    // without it.
    static CMirovoDlg* s_pInstance;

    // What StopWndPlay found on each window, for RestartWndPlay to give back.
    ReplayMemory m_replayMemory{kMaxPlayWnds};
    WindowOpenRequests m_openRequests{kMaxPlayWnds};
    PlayerCfgHelper m_cfgHelper;
    PlayerConfig m_config;
    QString m_strLastFileDir;
    QString m_strLastFolder;
    int m_nPlayMode = 1;
    int m_nVolume = 50;
    bool m_bMute = false;
    bool m_bProgressSliderPressed = false;
    bool m_bTitleBarDragging = false;
    QPoint m_ptDragOffset;
    QTimer* m_pPlayerTimer = nullptr;
    SliderTips* m_pSliderTips = nullptr;

    // Synchronized playback and A-B repeat.
    SyncPanels* m_pSyncPanels = nullptr;
    int m_nSliderTipsTimerId = 0;

    // Image commands and dialogs.
    PictureDialogs* m_pPictureDialogs = nullptr;
    PlayCommands* m_pPlayCommands = nullptr;
    ImageCommands* m_pImageCommands = nullptr;
    SettingsEditor* m_pSettings = nullptr;
    int m_nTopMode = 0;
    bool m_bOnTopApplied = false;

    // The main, open, language and play-mode menus.
    MainMenus* m_pMainMenus = nullptr;

    // Play-list commands: the play list's context and delete menus, and their play/pause entry,
    // which the play-window menu offers too.
    PlaylistMenus* m_pPlaylistMenus = nullptr;
    QAction* m_pActPlayOrPause = nullptr;

    // Image commands and dialogs: the main menu's entries, and the entries and sub-menus of the
    // play-window menu that run them.
    QAction* m_pActSetting = nullptr;
    QAction* m_pActUserManual = nullptr;
    QMenu* m_pImageCtrlMenu = nullptr;
    ImageMenus* m_pImageMenus = nullptr;
    QAction* m_pActColorAdjust = nullptr;
    QAction* m_pActWatermark = nullptr;
    QAction* m_pActCapPic = nullptr;
    QAction* m_pActConCapPic = nullptr;
    QAction* m_pActPartZoom = nullptr;
    QAction* m_pActFileInfo = nullptr;
    // Synchronized playback and A-B repeat; locating.
    QAction* m_pActABRepeat = nullptr;
    QAction* m_pActTimeStampLocate = nullptr;
    QAction* m_pActFrameLocate = nullptr;
    QAction* m_pActGlobalTimeLocate = nullptr;

    // The form.
    QWidget* m_pTitleBarContainer = nullptr;
    QLabel* m_pLabMainWndTitle = nullptr;
    QPushButton* m_pBtnLanguage = nullptr;
    QPushButton* m_pBtnMainMenu = nullptr;
    QPushButton* m_pBtnTopMode = nullptr;
    QPushButton* m_pBtnMin = nullptr;
    QPushButton* m_pBtnMax = nullptr;
    QPushButton* m_pBtnExit = nullptr;
    QWidget* m_pPlaylistCtrlContainer = nullptr;
    QWidget* m_pListToolBarContainer = nullptr;
    QLabel* m_pLabPlaylistTitle = nullptr;
    QPushButton* m_pBtnListAdd = nullptr;
    QPushButton* m_pBtnListDelete = nullptr;
    QPushButton* m_pBtnPlayMode = nullptr;
    QPushButton* m_pBtnSearch = nullptr;
    QLabel* m_pLabelListBottomBorder = nullptr;
    PlayListSearchBar* m_pPlayListSearchBar = nullptr;
    CPlaylist* m_pPlaylist = nullptr;
    EagleEyeCtrlBar* m_pEagleEyeCtrlBar = nullptr;
    QWidget* m_pMainWndContainer = nullptr;
    QWidget* m_pStatusBarContainer = nullptr;
    QLabel* m_pLabPlayStatus = nullptr;
    QLabel* m_pLabFileName = nullptr;
    QLabel* m_pLabFrameIndex = nullptr;
    QPushButton* m_pBtnEagleEyeCtrl = nullptr;
    QPushButton* m_pBtnVelund = nullptr;
    QPushButton* m_pBtnPartZoom = nullptr;
    QPushButton* m_pBtnCapPic = nullptr;
    QPushButton* m_pBtnConCapPic = nullptr;
    CDlgShow* m_pDlgShow = nullptr;
    QWidget* m_pCtrlBarContainer = nullptr;
    QWidget* m_pProgressBarContainer = nullptr;
    QLabel* m_pLabCurPlayTime = nullptr;
    CustomPlayerSlider* m_pSliderPlayProgress = nullptr;
    QLabel* m_pLabWholeTime = nullptr;
    QWidget* m_pCtrlBtnsContainer = nullptr;
    QPushButton* m_pBtnOpenFiles = nullptr;
    QPushButton* m_pBtnTools = nullptr;
    QPushButton* m_pBtnReversePlay = nullptr;
    QPushButton* m_pBtnSlow = nullptr;
    QPushButton* m_pBtnLastFrame = nullptr;
    QPushButton* m_pBtnPlayOrPause = nullptr;
    QPushButton* m_pBtnStop = nullptr;
    QPushButton* m_pBtnNextFrame = nullptr;
    QPushButton* m_pBtnFast = nullptr;
    QPushButton* m_pBtnSyncPlay = nullptr;
    QPushButton* m_pBtnMute = nullptr;
    CCustomSlider* m_pSliderSound = nullptr;
    QPushButton* m_pBtnLayout = nullptr;
    QPushButton* m_pBtnFullScreen = nullptr;

    // The play-list handle beside the list column.
    PlaylistCtrlBar* m_pPlaylistCtrlBar = nullptr;
    // --- hot keys, mouse, drag and drop and full screen ---
    bool m_bFullScreen = false;
    FullScreenBars* m_pFullScreenBars = nullptr;
    FileDrops* m_pDrops = nullptr;
    FisheyeControls* m_pFisheye = nullptr;
    PlayLocator* m_pLocator = nullptr;

    // --- tool launching and panorama window ---
    ToolLauncher* m_pTools = nullptr;

    // --- window modes, layouts and languages ---
    bool m_bMaximized = false;
    QRect m_rcNormalGeometry;
    bool m_bPlaylistShown = true;
    CPlayWndLayoutMenu* m_pPlayWndLayoutPopup = nullptr;

    // --- play-window context menu ---
    PlayWndMenu* m_pPlayWndMenu = nullptr;
};
