/*
 * Builds the context menu of the play windows from its own entries and from entries and menus
 * shared with other parts of the main window. CreateEntries, Assemble and Connect run once; after
 * that, each Popup calls Prepare, which reads the play area and the given window state and sets
 * all checks, enabled states and visibility anew. Clicks leave as signals, and the grouped choices
 * send the chosen action, which EntryIndex can turn into a position.
 */
#include "PlayWndMenu.h"

#include <QAction>
#include <QActionGroup>

#include "CDlgShow.h"
#include "ImageMenus.h"
#include "MenuEntries.h"
#include "PlayState.h"

using namespace menuentries;

namespace {
// QAction and QMenu have no common base with setEnabled, so the list holds QObjects and each entry
// is cast to what it is. A null entry fails both casts and is skipped.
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

PlayWndMenu::PlayWndMenu(QWidget* window, CDlgShow* area, const SharedEntries& shared)
    : QObject(window), m_pDlgShow(area), m_shared(shared)
{
    // The order is fixed: Assemble and Connect use the actions and groups that CreateEntries
    // makes. Assemble also calls into the shared image menus, so these have to exist by then.
    CreateEntries(window);
    Assemble();
    Connect();
}

void PlayWndMenu::CreateEntries(QWidget* window)
{
    // The skin's style sheet and the window's users address the entries by their object names.
    m_pMainRightMenu = new QMenuEx(window);
    // This menu gets no language key, so RelabelEntries passes over it.
    m_pMainRightMenu->setObjectName("m_pMainRightMenu");
    // Menus and actions are direct children of `window`, because RelabelEntries searches only
    // direct children of the owner it is given. They have no text until it has run.
    m_pOnTopModeMenu =
        MakeSubMenu(window, "m_pOnTopModeMenu", "IDS_MainWnd_TopDiaplay", "Display on Top");
    m_pKinetraMenu =
        MakeSubMenu(window, "m_pKinetraMenu", "IDS_Global_PlayControl", "Play Control");
    m_pImgScaleMenu = MakeSubMenu(window, "m_pImgScaleMenu", "IDS_MainWnd_WHRatio", "Aspect ratio");
    m_pPlayWndPrecentMenu = MakeSubMenu(window, "m_pPlayWndPrecentMenu",
                                        "IDS_MainWnd_PlayWndPrecent", "Play windows precent");
    m_pPlayWndLayoutMenu =
        MakeSubMenu(window, "m_pPlayWndLayoutMenu", "IDS_PlayWnd_PlayWndLayout", "Layout");

    // The last argument makes the entry checkable. Qt flips such a check on a click by itself;
    // Prepare sets it back to the real state the next time the menu opens.
    m_pActFullScreen =
        MakeAction(window, "m_pActFullScreen", "IDS_MainWnd_FullScreen", "Full Screen", true);
    m_pActMute = MakeAction(window, "m_pActMute", "IDS_Global_Mute", "Mute", true);
    m_pActCut = MakeAction(window, "m_pActCut", "IDS_Global_Cut", "Cut", false);
    m_pActConvert = MakeAction(window, "m_pActConvert", "IDS_Global_Convert", "Convert", false);
    m_pActMerge = MakeAction(window, "m_pActMerge", "IDS_Global_Merge", "Merge", false);
    m_pActStreaming = MakeAction(window, "m_pActStreaming", "IDS_Global_Sendaro", "Sendaro", false);
    m_pActFisheyeExpansion =
        MakeAction(window, "m_pActFisheyeExpansion", "IDS_FEC_FisheyeExpansion",
                   "Circle Center Calibration", false);
    m_pActPlayTop =
        MakeAction(window, "m_pActPlayTop", "IDS_MainWnd_PlayTop", "Only When Playing", true);
    m_pActNeverTop = MakeAction(window, "m_pActNeverTop", "IDS_MainWnd_NeverTop", "Never", true);
    m_pActAlwaysTop =
        MakeAction(window, "m_pActAlwaysTop", "IDS_MainWnd_AlwaysTop", "Always", true);
    m_pActStop = MakeAction(window, "m_pActStop", "IDS_Global_Stop", "Stop", false);
    m_pActBackPlay =
        MakeAction(window, "m_pActBackPlay", "IDS_Global_BackPlay", "Reverse Play", true);
    m_pActNextFrame =
        MakeAction(window, "m_pActNextFrame", "IDS_Global_NextFrame", "Forward One Frame", false);
    m_pActLastFrame =
        MakeAction(window, "m_pActLastFrame", "IDS_Global_LastFrame", "Backward One Frame", false);
    m_pActSpeedUp =
        MakeAction(window, "m_pActSpeedUp", "IDS_Global_SpeedUp", "Fast Forward", false);
    m_pActSpeedDown =
        MakeAction(window, "m_pActSpeedDown", "IDS_Global_SpeedDown", "Slow Forward", false);
    m_pActRestoreSpeed = MakeAction(window, "m_pActRestoreSpeed", "IDS_Global_RestoreCommonSpeed",
                                    "Restore Common Speed", false);
    m_pActGotoStart =
        MakeAction(window, "m_pActGotoStart", "IDS_Global_GotoStart", "Back to the Opening", false);
    m_pActGotoEnd = MakeAction(window, "m_pActGotoEnd", "IDS_Global_GotoEnd", "Go to End", false);
    m_pActRatioOriginal = MakeAction(window, "m_pActRatioOriginal", "IDS_MainWnd_WHRatio_Original",
                                     "Original size", true);
    m_pActRatio4_3 = MakeAction(window, "m_pActRatio4_3", "IDS_MainWnd_WHRatio_4_3", "4:3", true);
    m_pActRatio16_9 =
        MakeAction(window, "m_pActRatio16_9", "IDS_MainWnd_WHRatio_16_9", "16:9", true);
    m_pActRatioCovered = MakeAction(window, "m_pActRatioCovered", "IDS_MainWnd_WHRatio_Covered",
                                    "Covered window", true);
    // The size entries are not checkable: each is a single command and leaves no mark.
    m_pActDoubleSize = MakeAction(window, "m_pActDoubleSize", "IDS_Global_DoubleSize", "2x", false);
    m_pActNormalSize =
        MakeAction(window, "m_pActNormalSize", "IDS_Global_NormalSize", "Original Size", false);
    m_pActHalfSize = MakeAction(window, "m_pActHalfSize", "IDS_Global_HalfSize", "1/2 Size", false);
    m_pActQuarterSize =
        MakeAction(window, "m_pActQuarterSize", "IDS_Global_QuarterSize", "1/4 Size", false);
    m_pAct1PlayWnd = MakeAction(window, "m_pAct1PlayWnd", "IDS_PlayWnd_1PlayWnd", "1 window", true);
    m_pAct4PlayWnd = MakeAction(window, "m_pAct4PlayWnd", "IDS_PlayWnd_4PlayWnd", "4 window", true);
    m_pAct9PlayWnd = MakeAction(window, "m_pAct9PlayWnd", "IDS_PlayWnd_9PlayWnd", "9 window", true);
    m_pAct16PlayWnd =
        MakeAction(window, "m_pAct16PlayWnd", "IDS_PlayWnd_16PlayWnd", "16 window", true);

    // Not exclusive, as there is nothing to check; the group serves to give the four entries one
    // common signal and an index.
    m_choices[kSize] = MakeGroup(
        window, false, {m_pActDoubleSize, m_pActNormalSize, m_pActHalfSize, m_pActQuarterSize});
    // The member order fixes what EntryIndex returns, and it differs from the mode values that
    // Prepare uses: "Never" has index 1 here but is top mode 0.
    m_choices[kTopMode] = MakeGroup(window, true, {m_pActPlayTop, m_pActNeverTop, m_pActAlwaysTop});
    // Here too index and mode differ: "Original size" has index 0 but scale mode 1, and "Covered
    // window" has index 3 but scale mode 0.
    m_choices[kAspect] = MakeGroup(
        window, true, {m_pActRatioOriginal, m_pActRatio4_3, m_pActRatio16_9, m_pActRatioCovered});
    // Indexes 0 to 3 stand for 1, 4, 9 and 16 windows.
    m_choices[kLayout] =
        MakeGroup(window, true, {m_pAct1PlayWnd, m_pAct4PlayWnd, m_pAct9PlayWnd, m_pAct16PlayWnd});
}

void PlayWndMenu::Assemble()
{
    const SharedEntries& s = m_shared;
    QMenu* menu = m_pMainRightMenu;
    menu->addSeparator();
    menu->addAction(m_pActFullScreen);
    menu->addSeparator();
    menu->addMenu(m_pOnTopModeMenu);
    menu->addMenu(m_pKinetraMenu);
    // Adding a shared menu does not transfer its ownership. It stays one object wherever it is
    // offered, so a check or enabled state set on it shows in every place.
    menu->addMenu(s.playModeMenu);
    menu->addAction(m_pActMute);
    menu->addMenu(s.imageCtrlMenu);
    menu->addMenu(m_pImgScaleMenu);
    menu->addSeparator();
    menu->addMenu(m_pPlayWndLayoutMenu);
    menu->addSeparator();
    AddAll(menu, {s.capPic, s.conCapPic, s.partZoom});
    menu->addSeparator();
    AddAll(menu, {m_pActCut, m_pActConvert, m_pActMerge, m_pActStreaming, m_pActFisheyeExpansion});
    menu->addSeparator();
    AddAll(menu, {s.setting, s.fileInfo});

    AddAll(m_pOnTopModeMenu, {m_pActPlayTop, m_pActNeverTop, m_pActAlwaysTop});
    AddAll(m_pKinetraMenu, {s.playOrPause, m_pActStop});
    m_pKinetraMenu->addSeparator();
    AddAll(m_pKinetraMenu, {m_pActBackPlay, s.timeStampLocate, s.frameLocate, s.globalTimeLocate,
                            m_pActNextFrame, m_pActLastFrame, m_pActSpeedUp, m_pActSpeedDown,
                            m_pActRestoreSpeed, m_pActGotoStart, m_pActGotoEnd});
    m_pKinetraMenu->addSeparator();
    // The dropped-frame and motion-flow menus come from ImageMenus, which also keeps their checks.
    m_pKinetraMenu->addMenu(s.imageMenus->ThrowFrameMenu());
    m_pKinetraMenu->addMenu(s.imageMenus->MotionFlowMenu());
    m_pKinetraMenu->addSeparator();
    m_pKinetraMenu->addAction(s.abRepeat);
    AddAll(m_pImgScaleMenu,
           {m_pActRatioOriginal, m_pActRatio4_3, m_pActRatio16_9, m_pActRatioCovered});
    // The size menu hangs below the aspect menu, so it cannot be reached while Prepare has the
    // aspect menu disabled.
    m_pImgScaleMenu->addMenu(m_pPlayWndPrecentMenu);
    AddAll(m_pPlayWndPrecentMenu,
           {m_pActDoubleSize, m_pActNormalSize, m_pActHalfSize, m_pActQuarterSize});
    AddAll(m_pPlayWndLayoutMenu, {m_pAct1PlayWnd, m_pAct4PlayWnd, m_pAct9PlayWnd, m_pAct16PlayWnd});
}

void PlayWndMenu::Connect()
{
    // These signals take no argument, so the checked flag of triggered is dropped. A receiver has
    // to work out the new state of a toggle such as mute itself.
    const std::pair<QAction*, void (PlayWndMenu::*)()> commands[] = {
        {m_pActFullScreen, &PlayWndMenu::Sig_FullScreen},
        {m_pActMute, &PlayWndMenu::Sig_Mute},
        {m_pActCut, &PlayWndMenu::Sig_Cut},
        {m_pActConvert, &PlayWndMenu::Sig_Convert},
        {m_pActMerge, &PlayWndMenu::Sig_Merge},
        {m_pActStreaming, &PlayWndMenu::Sig_Streaming},
        {m_pActFisheyeExpansion, &PlayWndMenu::Sig_FisheyeExpansion},
        {m_pActStop, &PlayWndMenu::Sig_Stop},
        {m_pActBackPlay, &PlayWndMenu::Sig_ReversePlay},
        {m_pActNextFrame, &PlayWndMenu::Sig_FrameForward},
        {m_pActLastFrame, &PlayWndMenu::Sig_FrameBackward},
        {m_pActSpeedUp, &PlayWndMenu::Sig_Fast},
        {m_pActSpeedDown, &PlayWndMenu::Sig_Slow},
        {m_pActRestoreSpeed, &PlayWndMenu::Sig_RestoreSpeed},
        {m_pActGotoStart, &PlayWndMenu::Sig_GoToBegin},
        {m_pActGotoEnd, &PlayWndMenu::Sig_GoToEnd},
    };
    for (const auto& [action, signal] : commands)
        connect(action, &QAction::triggered, this, signal);
    const std::pair<Choice, void (PlayWndMenu::*)(QAction*)> choices[] = {
        {kSize, &PlayWndMenu::Sig_SizeChosen},
        {kTopMode, &PlayWndMenu::Sig_TopModeChosen},
        {kAspect, &PlayWndMenu::Sig_AspectChosen},
        {kLayout, &PlayWndMenu::Sig_LayoutChosen},
    };
    // One connection per group covers all its entries. The group's triggered signal does not
    // follow setChecked, so the checks made in Prepare send no command.
    for (const auto& [choice, signal] : choices)
        connect(m_choices[choice], &QActionGroup::triggered, this, signal);
}

// Gives the position of `action` in its group, in the order CreateEntries listed it:
// m_pActRatio16_9 in kAspect gives 2. An action from another group gives -1.
int PlayWndMenu::EntryIndex(Choice choice, const QAction* action) const
{
    // Choice also indexes the array, so a value outside it is refused before the lookup.
    if (choice < 0 || choice >= kChoiceCount || action == nullptr)
        return -1;
    const QList<QAction*> entries = m_choices[choice]->actions();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i] == action)
            return i;
    }
    return -1;
}

// Sets every state that depends on playback. Later steps rely on earlier ones, most of all the
// fisheye block at the end, which has to stay last. Returns false, with nothing changed, when
// there is no play area.
bool PlayWndMenu::Prepare(const WindowState& state)
{
    if (m_pDlgShow == nullptr)
        return false;
    const SharedEntries& s = m_shared;
    CDlgShow* area = m_pDlgShow;
    const int sel = area->GetSelWndIndex();
    const bool active = playstate::IsActive(area->GetWndPlayState(sel));
    // The media type counts only while a picture is shown; an idle window is never treated as a
    // stream.
    const bool stream = active && area->GetWndMediaType(sel) == 2;
    const bool hard = area->IsWndHardDecode(sel);
    const bool sync = area->IsSyncPlay();
    // Counts the windows that show a picture, not only the selected one, because full screen makes
    // sense as soon as one of them does.
    int shown = 0;
    for (int i = 0; i < area->GetPlayWndNum(); ++i)
        shown += playstate::IsActive(area->GetWndPlayState(i)) ? 1 : 0;

    s.openMenu->setEnabled(!sync);
    // CheckOne falls back to the last pair, so "Never" stands at the end: an unknown top mode such
    // as 7 checks it.
    CheckOne({{1, m_pActPlayTop}, {2, m_pActAlwaysTop}, {0, m_pActNeverTop}}, state.topMode);
    m_pOnTopModeMenu->setEnabled(!state.fullScreen);
    // The same folding as in MainMenus: anything outside 2 to 4 checks the entry for mode 1.
    const int playMode = state.playMode >= 2 && state.playMode <= 4 ? state.playMode : 1;
    for (QAction* action : s.playModeGroup->actions())
        action->setChecked(action->data().toInt() == playMode);
    s.playModeMenu->setEnabled(!sync);
    // The single window stands last as the fallback, so a count without an entry, such as 6,
    // checks "1 window".
    CheckOne({{4, m_pAct4PlayWnd}, {9, m_pAct9PlayWnd}, {16, m_pAct16PlayWnd}, {1, m_pAct1PlayWnd}},
             area->GetPlayWndNum());
    // For a stream or in synchronized playback the entry is disabled below and its check stays as
    // it was.
    if (!(sync || stream))
        m_pActBackPlay->setChecked(area->IsBackPlay());
    m_pActMute->setChecked(state.mute);
    // Stays enabled in full screen even when nothing is shown, so that the user can always leave
    // it.
    m_pActFullScreen->setEnabled(state.fullScreen || shown >= 1);
    m_pActFullScreen->setChecked(state.fullScreen);
    s.imageMenus->Update();
    // Starts at 0, so "Covered window" is checked if the call leaves the value alone.
    int aspect = 0;
    area->GetWndImageScaleMode(sel, &aspect);
    CheckOne({{1, m_pActRatioOriginal},
              {2, m_pActRatio4_3},
              {3, m_pActRatio16_9},
              {0, m_pActRatioCovered}},
             aspect);
    m_pImgScaleMenu->setEnabled(active);
    s.partZoom->setChecked(area->IsPartZoom());
    s.conCapPic->setChecked(area->IsConCapturing());
    // A sub-menu is hidden through its menuAction; setVisible on the menu itself would open or
    // close it. The sizes are offered only when a single window fills the area.
    m_pPlayWndPrecentMenu->menuAction()->setVisible(area->GetPlayWndNum() == 1 ||
                                                    area->IsSelWndMaximized());
    m_pPlayWndLayoutMenu->menuAction()->setVisible(!sync);
    s.imageMenus->RotateMenu()->setEnabled(!(hard && stream));
    s.playOrPause->setVisible(true);
    s.playOrPause->setEnabled(!stream);

    m_pActStop->setEnabled(active || sync);
    // Moving within the file needs a shown file and no synchronized playback. While synchronized,
    // all of these are off even if the selected window is playing.
    EnableAll({m_pActBackPlay, s.timeStampLocate, s.frameLocate, s.globalTimeLocate,
               m_pActNextFrame, m_pActLastFrame, m_pActGotoStart, m_pActGotoEnd},
              !stream && active && !sync);
    // Speed differs from the group above: it stays available in synchronized playback, even when
    // the selected window shows nothing.
    EnableAll({m_pActSpeedUp, m_pActSpeedDown, m_pActRestoreSpeed}, !stream && (active || sync));
    EnableAll({s.fileInfo, m_pActFisheyeExpansion}, !stream && active);
    // These work on the picture itself, so a stream is as good as a file.
    EnableAll({s.imageMenus->ThrowFrameMenu(), s.imageMenus->MotionFlowMenu(), s.imageCtrlMenu,
               s.capPic, s.partZoom},
              active);
    // Continuous capture is refused only when a stream is decoded in hardware; a file decoded that
    // way keeps it.
    s.conCapPic->setEnabled(active && !(hard && stream));
    const bool repeatAllowed = !stream && !sync && active;
    bool aSet = false, bSet = false;
    int pos = 0;
    // Only the two flags matter here; `pos` just receives the positions.
    area->GetRepeatPointA(&aSet, &pos);
    area->GetRepeatPointB(&bSet, &pos);
    s.abRepeat->setEnabled(repeatAllowed);
    // The check needs both points: with A set and B still open, the entry is enabled but not
    // checked.
    s.abRepeat->setChecked(repeatAllowed && aSet && bSet);

    // Only takes away what was enabled above for the selected window. Placed earlier, these
    // settings would be overwritten by the general rules.
    if (area->IsSelWndFisheyeFile()) {
        EnableAll(
            {m_pActBackPlay, s.globalTimeLocate, m_pActLastFrame, s.imageMenus->MotionFlowMenu(),
             s.imageMenus->RotateMenu(), s.conCapPic, s.partZoom, m_pActFisheyeExpansion},
            false);
        // In view mode 1 a fisheye file loses single capture as well; in the other modes it keeps
        // the state set above.
        if (area->GetViewMode() == 1)
            s.capPic->setEnabled(false);
    }
    return true;
}

bool PlayWndMenu::Popup(const WindowState& state, QPoint globalPos)
{
    // Without a play area there is no state to show, so the menu does not open.
    if (!Prepare(state))
        return false;
    // popup returns at once; the choice arrives later through the signals.
    m_pMainRightMenu->popup(globalPos);
    return true;
}
