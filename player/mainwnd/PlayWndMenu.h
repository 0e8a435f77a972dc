// The play area's context menu: its entries and sub-menus, and the checks, enabled and visible
// states it takes from the selected window each time it opens. It also offers entries the main
// window owns (open, play mode, picture, locate and dialog entries), which the window hands over.
// Its own entries report through signals. GUI thread.
#pragma once

#include <QObject>
#include <QPoint>
#include <array>

class CDlgShow;
class ImageMenus;
class QAction;
class QActionGroup;
class QMenu;
class QWidget;

class PlayWndMenu : public QObject {
    Q_OBJECT

public:
    // The main window's entries that the menu shows beside its own.
    struct SharedEntries {
        QMenu* openMenu = nullptr;
        QMenu* playModeMenu = nullptr;
        QActionGroup* playModeGroup = nullptr;
        QMenu* imageCtrlMenu = nullptr;
        ImageMenus* imageMenus = nullptr;
        QAction* playOrPause = nullptr;
        QAction* timeStampLocate = nullptr;
        QAction* frameLocate = nullptr;
        QAction* globalTimeLocate = nullptr;
        QAction* abRepeat = nullptr;
        QAction* capPic = nullptr;
        QAction* conCapPic = nullptr;
        QAction* partZoom = nullptr;
        QAction* setting = nullptr;
        QAction* fileInfo = nullptr;
    };
    // What of the main window the entries show.
    struct WindowState {
        int topMode = 0;
        int playMode = 1;
        bool fullScreen = false;
        bool mute = false;
    };
    // The sub-menus whose entries pick one value.
    enum Choice { kTopMode, kAspect, kSize, kLayout, kChoiceCount };

    // Builds the menu, its sub-menus and entries parented to `window`, which labels them on a
    // language change and which the skin styles.
    PlayWndMenu(QWidget* window, CDlgShow* area, const SharedEntries& shared);

    // Sets the entries' states from the selected window and `state`; false without a play area.
    bool Prepare(const WindowState& state);
    // Prepares the menu and opens it at `globalPos`.
    bool Popup(const WindowState& state, QPoint globalPos);
    // The place of `action` among the entries of `choice`, from the top; -1 for any other action.
    int EntryIndex(Choice choice, const QAction* action) const;

signals:
    void Sig_FullScreen();
    void Sig_Mute();
    void Sig_Cut();
    void Sig_Convert();
    void Sig_Merge();
    void Sig_Streaming();
    void Sig_FisheyeExpansion();
    void Sig_Stop();
    void Sig_ReversePlay();
    void Sig_FrameForward();
    void Sig_FrameBackward();
    void Sig_Fast();
    void Sig_Slow();
    void Sig_RestoreSpeed();
    void Sig_GoToBegin();
    void Sig_GoToEnd();
    // An entry of a choice sub-menu was picked.
    void Sig_TopModeChosen(QAction* entry);
    void Sig_AspectChosen(QAction* entry);
    void Sig_SizeChosen(QAction* entry);
    void Sig_LayoutChosen(QAction* entry);

private:
    void CreateEntries(QWidget* window);
    void Assemble();
    void Connect();

    CDlgShow* m_pDlgShow;
    SharedEntries m_shared;
    QMenu* m_pMainRightMenu = nullptr;
    QMenu* m_pOnTopModeMenu = nullptr;
    QMenu* m_pKinetraMenu = nullptr;
    QMenu* m_pImgScaleMenu = nullptr;
    QMenu* m_pPlayWndPrecentMenu = nullptr;
    QMenu* m_pPlayWndLayoutMenu = nullptr;
    QAction* m_pActFullScreen = nullptr;
    QAction* m_pActMute = nullptr;
    QAction* m_pActCut = nullptr;
    QAction* m_pActConvert = nullptr;
    QAction* m_pActMerge = nullptr;
    QAction* m_pActStreaming = nullptr;
    QAction* m_pActFisheyeExpansion = nullptr;
    QAction* m_pActPlayTop = nullptr;
    QAction* m_pActNeverTop = nullptr;
    QAction* m_pActAlwaysTop = nullptr;
    QAction* m_pActStop = nullptr;
    QAction* m_pActBackPlay = nullptr;
    QAction* m_pActNextFrame = nullptr;
    QAction* m_pActLastFrame = nullptr;
    QAction* m_pActSpeedUp = nullptr;
    QAction* m_pActSpeedDown = nullptr;
    QAction* m_pActRestoreSpeed = nullptr;
    QAction* m_pActGotoStart = nullptr;
    QAction* m_pActGotoEnd = nullptr;
    QAction* m_pActRatioOriginal = nullptr;
    QAction* m_pActRatio4_3 = nullptr;
    QAction* m_pActRatio16_9 = nullptr;
    QAction* m_pActRatioCovered = nullptr;
    QAction* m_pActDoubleSize = nullptr;
    QAction* m_pActNormalSize = nullptr;
    QAction* m_pActHalfSize = nullptr;
    QAction* m_pActQuarterSize = nullptr;
    QAction* m_pAct1PlayWnd = nullptr;
    QAction* m_pAct4PlayWnd = nullptr;
    QAction* m_pAct9PlayWnd = nullptr;
    QAction* m_pAct16PlayWnd = nullptr;
    std::array<QActionGroup*, kChoiceCount> m_choices{};
};
