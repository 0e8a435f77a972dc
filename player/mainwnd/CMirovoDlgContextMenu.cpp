// The play area's context menu: its entries and sub-menus, their texts and slots, and the checks,
// enabled and visible states it takes from the selected window each time it opens.
#include <QAction>
#include <QActionGroup>
#include <QCursor>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "ImageMenus.h"
#include "LanguageText.h"
#include "MenuEntries.h"
#include "QMenuEx.h"

using namespace menuentries;

namespace {
// Takes QObject pointers so that one list can mix actions and menus, which share no closer base
// class with setEnabled. Null entries and objects of other types are passed over.
void EnableAll(std::initializer_list<QObject*> entries, bool enabled)
{
    for (QObject* entry : entries) {
        if (auto* action = qobject_cast<QAction*>(entry))
            action->setEnabled(enabled);
        else if (auto* menu = qobject_cast<QMenu*>(entry))
            menu->setEnabled(enabled);
    }
}
}  // namespace

// Builds everything in three steps: the menus and actions, the groups, and then the order in which
// they appear. The play mode menu and the play-or-pause action are only inserted here, so they
// must have been created before this call.
bool CMirovoDlg::CreatePlayWndMenus()
{
    // Has to run first: the image control menu, the capture, zoom, locate and repeat actions and
    // m_pImageMenus are all used further down.
    CreateDialogMenuEntries();
    m_pMainRightMenu = new QMenuEx(this);
    m_pMainRightMenu->setObjectName("m_pMainRightMenu");
    m_pOnTopModeMenu =
        MakeSubMenu(this, "m_pOnTopModeMenu", "IDS_MainWnd_TopDiaplay", "Display on Top");
    m_pKinetraMenu = MakeSubMenu(this, "m_pKinetraMenu", "IDS_Global_PlayControl", "Play Control");
    m_pImgScaleMenu = MakeSubMenu(this, "m_pImgScaleMenu", "IDS_MainWnd_WHRatio", "Aspect ratio");
    m_pPlayWndPrecentMenu = MakeSubMenu(this, "m_pPlayWndPrecentMenu", "IDS_MainWnd_PlayWndPrecent",
                                        "Play windows precent");
    m_pPlayWndLayoutMenu =
        MakeSubMenu(this, "m_pPlayWndLayoutMenu", "IDS_PlayWnd_PlayWndLayout", "Layout");

    // The last argument is true for the entries that carry a check mark, which
    // PreparePlayWndRightMenu sets, and false for plain commands such as cut or stop.
    m_pActFullScreen =
        MakeAction(this, "m_pActFullScreen", "IDS_MainWnd_FullScreen", "Full Screen", true);
    m_pActMute = MakeAction(this, "m_pActMute", "IDS_Global_Mute", "Mute", true);
    m_pActCut = MakeAction(this, "m_pActCut", "IDS_Global_Cut", "Cut", false);
    m_pActConvert = MakeAction(this, "m_pActConvert", "IDS_Global_Convert", "Convert", false);
    m_pActMerge = MakeAction(this, "m_pActMerge", "IDS_Global_Merge", "Merge", false);
    m_pActStreaming = MakeAction(this, "m_pActStreaming", "IDS_Global_Sendaro", "Sendaro", false);
    m_pActFisheyeExpansion = MakeAction(this, "m_pActFisheyeExpansion", "IDS_FEC_FisheyeExpansion",
                                        "Circle Center Calibration", false);
    m_pActPlayTop =
        MakeAction(this, "m_pActPlayTop", "IDS_MainWnd_PlayTop", "Only When Playing", true);
    m_pActNeverTop = MakeAction(this, "m_pActNeverTop", "IDS_MainWnd_NeverTop", "Never", true);
    m_pActAlwaysTop = MakeAction(this, "m_pActAlwaysTop", "IDS_MainWnd_AlwaysTop", "Always", true);
    m_pActStop = MakeAction(this, "m_pActStop", "IDS_Global_Stop", "Stop", false);
    m_pActBackPlay =
        MakeAction(this, "m_pActBackPlay", "IDS_Global_BackPlay", "Reverse Play", true);
    m_pActNextFrame =
        MakeAction(this, "m_pActNextFrame", "IDS_Global_NextFrame", "Forward One Frame", false);
    m_pActLastFrame =
        MakeAction(this, "m_pActLastFrame", "IDS_Global_LastFrame", "Backward One Frame", false);
    m_pActSpeedUp = MakeAction(this, "m_pActSpeedUp", "IDS_Global_SpeedUp", "Fast Forward", false);
    m_pActSpeedDown =
        MakeAction(this, "m_pActSpeedDown", "IDS_Global_SpeedDown", "Slow Forward", false);
    m_pActRestoreSpeed = MakeAction(this, "m_pActRestoreSpeed", "IDS_Global_RestoreCommonSpeed",
                                    "Restore Common Speed", false);
    m_pActGotoStart =
        MakeAction(this, "m_pActGotoStart", "IDS_Global_GotoStart", "Back to the Opening", false);
    m_pActGotoEnd = MakeAction(this, "m_pActGotoEnd", "IDS_Global_GotoEnd", "Go to End", false);
    m_pActRatioOriginal = MakeAction(this, "m_pActRatioOriginal", "IDS_MainWnd_WHRatio_Original",
                                     "Original size", true);
    m_pActRatio4_3 = MakeAction(this, "m_pActRatio4_3", "IDS_MainWnd_WHRatio_4_3", "4:3", true);
    m_pActRatio16_9 = MakeAction(this, "m_pActRatio16_9", "IDS_MainWnd_WHRatio_16_9", "16:9", true);
    m_pActRatioCovered = MakeAction(this, "m_pActRatioCovered", "IDS_MainWnd_WHRatio_Covered",
                                    "Covered window", true);
    m_pActDoubleSize = MakeAction(this, "m_pActDoubleSize", "IDS_Global_DoubleSize", "2x", false);
    m_pActNormalSize =
        MakeAction(this, "m_pActNormalSize", "IDS_Global_NormalSize", "Original Size", false);
    m_pActHalfSize = MakeAction(this, "m_pActHalfSize", "IDS_Global_HalfSize", "1/2 Size", false);
    m_pActQuarterSize =
        MakeAction(this, "m_pActQuarterSize", "IDS_Global_QuarterSize", "1/4 Size", false);
    m_pAct1PlayWnd = MakeAction(this, "m_pAct1PlayWnd", "IDS_PlayWnd_1PlayWnd", "1 window", true);
    m_pAct4PlayWnd = MakeAction(this, "m_pAct4PlayWnd", "IDS_PlayWnd_4PlayWnd", "4 window", true);
    m_pAct9PlayWnd = MakeAction(this, "m_pAct9PlayWnd", "IDS_PlayWnd_9PlayWnd", "9 window", true);
    m_pAct16PlayWnd =
        MakeAction(this, "m_pAct16PlayWnd", "IDS_PlayWnd_16PlayWnd", "16 window", true);

    // The size entries are one-time commands without a mark, so their group only brings them to a
    // common slot. The other three groups are choices of which one holds at a time.
    m_pPlayWndPrecentGroup = MakeGroup(
        this, false, {m_pActDoubleSize, m_pActNormalSize, m_pActHalfSize, m_pActQuarterSize});
    m_pTopModeGroup = MakeGroup(this, true, {m_pActPlayTop, m_pActNeverTop, m_pActAlwaysTop});
    m_pImgScaleGroup = MakeGroup(
        this, true, {m_pActRatioOriginal, m_pActRatio4_3, m_pActRatio16_9, m_pActRatioCovered});
    m_pPlayWndLayoutGroup =
        MakeGroup(this, true, {m_pAct1PlayWnd, m_pAct4PlayWnd, m_pAct9PlayWnd, m_pAct16PlayWnd});

    // The order of the calls from here on is the order the user sees; the separators mark the
    // blocks.
    QMenu* menu = m_pMainRightMenu;
    menu->addSeparator();
    menu->addAction(m_pActFullScreen);
    menu->addSeparator();
    menu->addMenu(m_pOnTopModeMenu);
    menu->addMenu(m_pKinetraMenu);
    menu->addMenu(m_pPlayModeMenu);
    menu->addAction(m_pActMute);
    menu->addMenu(m_pImageCtrlMenu);
    menu->addMenu(m_pImgScaleMenu);
    menu->addSeparator();
    menu->addMenu(m_pPlayWndLayoutMenu);
    menu->addSeparator();
    // These actions come from CreateDialogMenuEntries, as do the setting and file information
    // entries at the end of the menu.
    AddAll(menu, {m_pActCapPic, m_pActConCapPic, m_pActPartZoom});
    menu->addSeparator();
    AddAll(menu, {m_pActCut, m_pActConvert, m_pActMerge, m_pActStreaming, m_pActFisheyeExpansion});
    menu->addSeparator();
    AddAll(menu, {m_pActSetting, m_pActFileInfo});

    AddAll(m_pOnTopModeMenu, {m_pActPlayTop, m_pActNeverTop, m_pActAlwaysTop});
    AddAll(m_pKinetraMenu, {m_pActPlayOrPause, m_pActStop});
    m_pKinetraMenu->addSeparator();
    AddAll(m_pKinetraMenu, {m_pActBackPlay, m_pActTimeStampLocate, m_pActFrameLocate,
                            m_pActGlobalTimeLocate, m_pActNextFrame, m_pActLastFrame, m_pActSpeedUp,
                            m_pActSpeedDown, m_pActRestoreSpeed, m_pActGotoStart, m_pActGotoEnd});
    m_pKinetraMenu->addSeparator();
    // Both sub-menus belong to ImageMenus and are only hung in here; their checks are brought up
    // to date by its Update.
    m_pKinetraMenu->addMenu(m_pImageMenus->ThrowFrameMenu());
    m_pKinetraMenu->addMenu(m_pImageMenus->MotionFlowMenu());
    m_pKinetraMenu->addSeparator();
    m_pKinetraMenu->addAction(m_pActABRepeat);
    AddAll(m_pImgScaleMenu,
           {m_pActRatioOriginal, m_pActRatio4_3, m_pActRatio16_9, m_pActRatioCovered});
    // The size menu sits inside the aspect ratio menu, so it cannot be reached while that one is
    // disabled.
    m_pImgScaleMenu->addMenu(m_pPlayWndPrecentMenu);
    AddAll(m_pPlayWndPrecentMenu,
           {m_pActDoubleSize, m_pActNormalSize, m_pActHalfSize, m_pActQuarterSize});
    AddAll(m_pPlayWndLayoutMenu, {m_pAct1PlayWnd, m_pAct4PlayWnd, m_pAct9PlayWnd, m_pAct16PlayWnd});
    return true;
}

// Must run after CreatePlayWndMenus, because the tables copy the action and group pointers as they
// are at this moment. It should run only once: a second connection would call each slot twice per
// click, and On_Mute would then undo itself.
bool CMirovoDlg::ConnectPlayWndMenus()
{
    // The signal's checked flag is dropped, since the slots take no argument; they work from the
    // window's own state. The slots' bool results are ignored by Qt.
    const std::pair<QAction*, bool (CMirovoDlg::*)()> triggers[] = {
        {m_pActFullScreen, &CMirovoDlg::On_FullScreen},
        {m_pActMute, &CMirovoDlg::On_Mute},
        {m_pActCut, &CMirovoDlg::On_RightMenuTrimovaClick},
        {m_pActConvert, &CMirovoDlg::On_RightMenuFileConvertClick},
        {m_pActMerge, &CMirovoDlg::On_RightMenuFusendoClick},
        {m_pActStreaming, &CMirovoDlg::On_RightMenuRvhStreamClick},
        {m_pActFisheyeExpansion, &CMirovoDlg::On_OpenFEC},
        {m_pActStop, &CMirovoDlg::On_Stop},
        {m_pActBackPlay, &CMirovoDlg::On_ReversePlay},
        {m_pActNextFrame, &CMirovoDlg::On_FrameForward},
        {m_pActLastFrame, &CMirovoDlg::On_FrameBackward},
        {m_pActSpeedUp, &CMirovoDlg::On_Fast},
        {m_pActSpeedDown, &CMirovoDlg::On_Slow},
        {m_pActRestoreSpeed, &CMirovoDlg::On_RestoreCommonSpeed},
        {m_pActGotoStart, &CMirovoDlg::On_GoToBegin},
        {m_pActGotoEnd, &CMirovoDlg::On_GoToEnd},
    };
    for (const auto& [action, slot] : triggers)
        connect(action, &QAction::triggered, this, slot);
    // A group's slot gets the chosen action and tells the entries apart by it. As triggered is not
    // emitted by setChecked, PreparePlayWndRightMenu can set the marks without running a command.
    const std::pair<QActionGroup*, bool (CMirovoDlg::*)(QAction*)> groups[] = {
        {m_pPlayWndPrecentGroup, &CMirovoDlg::On_SwitchPlayWndPrecentMode},
        {m_pTopModeGroup, &CMirovoDlg::On_SwitchTopMode},
        {m_pImgScaleGroup, &CMirovoDlg::On_SwitchImageScaleMode},
        {m_pPlayWndLayoutGroup, &CMirovoDlg::On_SwitchLayoutMode},
    };
    for (const auto& [group, slot] : groups)
        connect(group, &QActionGroup::triggered, this, slot);
    return true;
}

// Finds its entries by the text key stored as a property on each, so a new entry that carries the
// key needs no change here. It can be called again after every change of language.
bool CMirovoDlg::RetranslatePlayWndMenus()
{
    // The byte arrays are temporaries that live until the end of the whole return expression, so
    // both char pointers are valid throughout the LanguageText call.
    const auto text = [](const QObject* object) {
        return LanguageText(object->property(kTextKey).toByteArray().constData(),
                            object->property(kTextDefault).toByteArray().constData());
    };
    // Looks only at direct children of the window; entries whose parent is another object are not
    // reached.
    for (QAction* action : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Entries without a key keep their text. Those of CreateDialogMenuEntries are among them
        // and are handled by RetranslateDialogMenuEntries.
        if (action->property(kTextKey).isValid())
            action->setText(text(action));
    }
    for (QMenu* menu : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (menu->property(kTextKey).isValid())
            menu->setTitle(text(menu));
    }
    return true;
}

// Derives all checks and states afresh from the selected window and the play area, so nothing has
// to keep the menu up to date while it is closed. The general rules come first and the fisheye
// rules last, because those take back some of what was enabled. Returns false if the play area or
// the menu does not exist.
bool CMirovoDlg::PreparePlayWndRightMenu()
{
    if (m_pDlgShow == nullptr || m_pMainRightMenu == nullptr)
        return false;
    CDlgShow* area = m_pDlgShow;
    const int sel = area->GetSelWndIndex();
    const bool active = IsActiveState(area->GetWndPlayState(sel));
    // A window counts as a stream only while it is active; an idle one that last showed a stream
    // does not block the file commands.
    const bool stream = active && area->GetWndMediaType(sel) == 2;
    const bool hard = area->IsWndHardDecode(sel);
    const bool sync = area->IsSyncPlay();
    int shown = 0;
    // Counts the active windows of the current layout; the second bound keeps the index below
    // kMaxPlayWnds.
    for (int i = 0; i < area->GetPlayWndNum() && i < kMaxPlayWnds; ++i)
        shown += IsActiveState(area->GetWndPlayState(i)) ? 1 : 0;

    m_pOpenMenu->setEnabled(!sync);
    // The top mode is 0 for never, 1 for only when playing and 2 for always.
    CheckOne({{1, m_pActPlayTop}, {2, m_pActAlwaysTop}, {0, m_pActNeverTop}}, m_nTopMode);
    m_pOnTopModeMenu->setEnabled(!m_bFullScreen);
    const QList<QAction*> modes = m_pPlayModeGroup->actions();
    // The entry's data holds its mode. Anything outside 2 to 4 marks the entry for mode 1, so a
    // mode of 0 looks the same as 1.
    for (QAction* action : modes)
        action->setChecked(action->data().toInt() ==
                           (m_nPlayMode >= 2 && m_nPlayMode <= 4 ? m_nPlayMode : 1));
    m_pPlayModeMenu->setEnabled(!sync);
    CheckOne({{4, m_pAct4PlayWnd}, {9, m_pAct9PlayWnd}, {16, m_pAct16PlayWnd}, {1, m_pAct1PlayWnd}},
             area->GetPlayWndNum());
    // In synchronous play and for streams the mark stays as it was; the entry is disabled below in
    // both cases.
    if (!(sync || stream))
        m_pActBackPlay->setChecked(area->IsBackPlay());
    m_pActMute->setChecked(m_bMute);
    // Entering full screen needs at least one active window, but the entry stays enabled in full
    // screen so that the user can get out after playback has ended.
    m_pActFullScreen->setEnabled(m_bFullScreen || shown >= 1);
    m_pActFullScreen->setChecked(m_bFullScreen);
    m_pImageMenus->Update();
    // Starts at 0, the covered mode, which is the one marked if the call leaves the value alone.
    int aspect = 0;
    area->GetWndImageScaleMode(sel, &aspect);
    CheckOne({{1, m_pActRatioOriginal},
              {2, m_pActRatio4_3},
              {3, m_pActRatio16_9},
              {0, m_pActRatioCovered}},
             aspect);
    m_pImgScaleMenu->setEnabled(active);
    m_pActPartZoom->setChecked(area->IsPartZoom());
    m_pActConCapPic->setChecked(area->IsConCapturing());
    // A sub-menu is hidden through its menuAction, the entry that stands for it in the parent
    // menu. The size choices are offered only when one window fills the area, either alone or
    // maximized.
    m_pPlayWndPrecentMenu->menuAction()->setVisible(area->GetPlayWndNum() == 1 ||
                                                    area->IsSelWndMaximized());
    m_pPlayWndLayoutMenu->menuAction()->setVisible(!sync);
    // Rotation is off only when the window both decodes by hardware and shows a stream; either one
    // alone leaves it on.
    m_pImageMenus->RotateMenu()->setEnabled(!(hard && stream));
    m_pActPlayOrPause->setVisible(true);
    // Stays enabled with nothing playing, because On_PlayOrPause then opens the selected play-list
    // row. A stream cannot be paused.
    m_pActPlayOrPause->setEnabled(!stream);

    m_pActStop->setEnabled(active || sync);
    // Direction, locating, single frames and jumps need one active file outside synchronous play.
    EnableAll({m_pActBackPlay, m_pActTimeStampLocate, m_pActFrameLocate, m_pActGlobalTimeLocate,
               m_pActNextFrame, m_pActLastFrame, m_pActGotoStart, m_pActGotoEnd},
              !stream && active && !sync);
    // Speed also works in synchronous play, even when the selected window itself is idle. With
    // sync on, fast forward is therefore enabled while the frame steps above are not.
    EnableAll({m_pActSpeedUp, m_pActSpeedDown, m_pActRestoreSpeed}, !stream && (active || sync));
    EnableAll({m_pActFileInfo, m_pActFisheyeExpansion}, !stream && active);
    // Disabling the image control menu closes off everything in it, such as colour adjustment and
    // watermark, without touching those entries.
    EnableAll(
        {m_pImageMenus->ThrowFrameMenu(), m_pImageMenus->MotionFlowMenu(), m_pImageCtrlMenu,
         m_pActCapPic, m_pActPartZoom},
        active);
    m_pActConCapPic->setEnabled(active && !(hard && stream));
    const bool repeatAllowed = !stream && !sync && active;
    bool aSet = false, bSet = false;
    // The position is required by both calls but not used; only whether each point is set matters
    // here.
    int pos = 0;
    area->GetRepeatPointA(&aSet, &pos);
    area->GetRepeatPointB(&bSet, &pos);
    m_pActABRepeat->setEnabled(repeatAllowed);
    // The mark needs both points: with A set and B not yet, the entry is enabled but unmarked.
    m_pActABRepeat->setChecked(repeatAllowed && aSet && bSet);

    // Only ever disables, so it must stay behind the general rules, which would otherwise switch
    // these entries on again.
    if (area->IsSelWndFisheyeFile()) {
        EnableAll({m_pActBackPlay, m_pActGlobalTimeLocate, m_pActLastFrame,
                   m_pImageMenus->MotionFlowMenu(), m_pImageMenus->RotateMenu(), m_pActConCapPic,
                   m_pActPartZoom, m_pActFisheyeExpansion},
                  false);
        // In view mode 1 single capture goes as well; in other modes it keeps the state set above.
        if (area->GetViewMode() == 1)
            m_pActCapPic->setEnabled(false);
    }
    return true;
}

bool CMirovoDlg::ShowPlayWndRightMenu()
{
    if (!PreparePlayWndRightMenu())
        return false;
    // popup returns at once and does not wait for a choice, so the states have to be complete
    // before it; the commands run later through the connected slots.
    m_pMainRightMenu->popup(QCursor::pos());
    return true;
}
