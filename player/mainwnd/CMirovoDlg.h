// The player's main window. One per process; other windows reach it through GetInstance and use it
// as the parent of their message boxes. The constructor builds nothing visible; Init builds the
// form over the play area, the play list and the progress slider, reads the configuration and
// skins the window. GUI thread.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <map>

#include "IObserverBase.h"
#include "PlayerCfgHelper.h"
#include "PlayerConfig.h"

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

// Writes the player's default settings into `cfg` and empties its saved play list; the URL
// history, the tool's folders and the language list stay. False only for a null pointer.
bool SetDefaultPlayerSetting(PlayerConfig* cfg);

class CMirovoDlg : public QDialog, public IObserverBase {
    Q_OBJECT

public:
    // The most rows one opening adds to the play list.
    static constexpr int kMaxPlaylistRows = 200;
    // The most play windows a layout has.
    static constexpr int kMaxPlayWnds = 16;
    // A play window's state 1 (playing) or 2 (paused).
    static bool IsActiveState(int state) { return state == 1 || state == 2; }
    // The refresh period of the time display and the controls.
    static constexpr int kTimerIntervalMs = 500;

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

public slots:
    bool On_OpenFileInSelWnd(OpenInfo* info);
    bool On_AddFiles();
    bool On_OpenFiles();
    bool On_OpenFolder();
    bool On_OpenURL();
    bool On_PlayOrPause();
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
    // A play window failed: the selected window stops; a rejected key (5) is forgotten first, so
    // the next open asks again. Error 0 (decode engine) stops only when `stop` is set.
    bool ErrorToStopPlay(QString path, int error, bool stop);
    bool On_Exit();
    bool On_ChangeLanguage(int language);
    bool On_ShowAboutDlg();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool SetupUi(QWidget* form);
    bool SetContainerObjectNames();
    bool ConnectSignals();
    bool UpdateCtrlTexts();
    bool RetranslateUi();
    bool CreateMenus();
    bool ConnectMenus();
    bool RetranslateMenus();
    // Asks for the keys of the files in `keys` (path to key) with one dialog; false, leaving the
    // map as it was, when the user cancelled.
    bool RequestDecryptKeys(std::map<QString, QString>* keys);
    // Asks with one dialog for the keys of those `records` that are encrypted and have none, and
    // stores the keys typed in the records and the play list; false when the user cancelled.
    bool AskMissingKeys(const std::vector<OpenInfo*>& records);
    bool GetOpenFiles(QStringList& paths, int maxCount);
    bool GetFolderFiles(QStringList& paths, int maxCount);
    bool StartPlayerTimer();
    // Shows a refusal over the main window without blocking; always false.
    bool Refuse(const char* key, const char* english);
    bool RefuseInSyncPlay();
    // Refuses (true, with the message) while the selected window plays a network stream.
    bool RefuseForStream();
    bool UpdatePlayStatusText();
    // The progress saved at the last exit for `path`, in seconds; 0 when none.
    int SavedProgress(const QString& path) const;
    QPushButton* AddButton(QHBoxLayout* layout, const char* name, int w, int h);

    // Kept apart from the window's code, so the windows that only look the main window up link
    // without it.
    static CMirovoDlg* s_pInstance;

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
    int m_nColor[4] = {64, 64, 64, 64};
    QTimer* m_pPlayerTimer = nullptr;
    SliderTips* m_pSliderTips = nullptr;

    // The menus.
    QMenu* m_pMainMenu = nullptr;
    QMenu* m_pOpenMenu = nullptr;
    QMenu* m_pLanguageMenu = nullptr;
    QMenu* m_pPlayModeMenu = nullptr;
    QAction* m_pActOpenFile = nullptr;
    QAction* m_pActOpenFolder = nullptr;
    QAction* m_pActOpenURL = nullptr;
    QAction* m_pActAbout = nullptr;
    QActionGroup* m_pLanguageGroup = nullptr;
    QActionGroup* m_pPlayModeGroup = nullptr;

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
};
