/*
 * Builds four sub-menus of checkable entries for rotation, frame dropping, motion flow and
 * overlays, and ties them to the play area's settings. A triggered entry reaches one slot per
 * menu, which translates the action into a number and hands it to the play area. Update goes the
 * other way and sets the check marks from the values the play area reports. The two directions use
 * the same numbers, so a changed value has to be changed in both.
 */
#include "ImageMenus.h"

#include <QWidget>

#include "CDlgShow.h"
#include "MenuEntries.h"

using namespace menuentries;

namespace {
using MenuValues = std::initializer_list<std::pair<QAction*, int>>;
// Must differ from every value an entry can stand for; -1 is taken, as it means no rotation.
constexpr int kNoEntry = -2;

// The value an entry of a sub-menu stands for; kNoEntry for an action that is none of them.
int ValueOfEntry(QAction* action, MenuValues entries)
{
    // A linear search is enough for the three or four entries of a menu.
    for (const auto& [entry, value] : entries) {
        if (entry == action)
            return value;
    }
    return kNoEntry;
}

// Gives the play area the value of the triggered menu entry; an action that is none of the entries
// changes nothing. False only without a play area.
bool PassEntryValue(CDlgShow* area, QAction* action, MenuValues entries, bool (CDlgShow::*set)(int))
{
    if (area == nullptr)
        return false;
    const int value = ValueOfEntry(action, entries);
    // An unknown action leaves the setting alone but still counts as handled. The setter's own
    // result is not passed on.
    if (value != kNoEntry)
        (area->*set)(value);
    return true;
}

// Fills `menu` with the entries of `group`.
void AddGroupEntries(QMenu* menu, QActionGroup* group)
{
    // The menu gets its entries in the order in which they were added to the group.
    for (QAction* entry : group->actions())
        menu->addAction(entry);
}
}  // namespace

ImageMenus::ImageMenus(QWidget* window, CDlgShow* area) : QObject(window), m_pDlgShow(area)
{
    // The skin's style sheet and the window's users address the entries by their object names.
    m_pActTurn0 = MakeAction(window, "m_pActTurn0", "IDS_MainWnd_Turn0", "Turn 0", true);
    m_pActTurnLeft90 =
        MakeAction(window, "m_pActTurnLeft90", "IDS_MainWnd_TurnLeft90", "Turn left 90", true);
    m_pActTurnRight90 =
        MakeAction(window, "m_pActTurnRight90", "IDS_MainWnd_TurnRight90", "Turn right 90", true);
    m_pActTurn180 = MakeAction(window, "m_pActTurn180", "IDS_MainWnd_Turn180", "Turn 180", true);
    m_pActDonotThrow = MakeAction(window, "m_pActDonotThrow", "IDS_PlaySetDlg_DonotThrowB",
                                  "Don't drop frame", true);
    m_pActThrowB1 =
        MakeAction(window, "m_pActThrowB1", "IDS_PlaySetDlg_ThrowB1", "Drop 1 frame", true);
    m_pActThrowB2 =
        MakeAction(window, "m_pActThrowB2", "IDS_PlaySetDlg_ThrowB2", "Drop 2 frame", true);
    m_pActMotionFlowNo = MakeAction(window, "m_pActMotionFlowNo", "IDS_MainWnd_MotionFlow_No",
                                    "No motion flow", true);
    m_pActMotionFlowCPU = MakeAction(window, "m_pActMotionFlowCPU", "IDS_MainWnd_MotionFlow_CPU",
                                     "CPU motion flow", true);
    m_pActMotionFlowGPU = MakeAction(window, "m_pActMotionFlowGPU", "IDS_MainWnd_MotionFlow_GPU",
                                     "GPU motion flow", true);
    m_pActIVSIntelData = MakeAction(window, "m_pActIVSIntelData", "IDS_IVS_AnaIntelData",
                                    "Intelligent Analysis", true);
    m_pActIVSMoveDetect =
        MakeAction(window, "m_pActIVSMoveDetect", "IDS_IVS_MD", "Move Detect", true);
    m_pActIVSPos = MakeAction(window, "m_pActIVSPos", "IDS_IVS_AddPos", "POS Add", true);
    m_pActIVSTemperature =
        MakeAction(window, "m_pActIVSTemperature", "IDS_IVS_TEM", "Temperature Info", true);
    m_pActIVSPicture =
        MakeAction(window, "m_pActIVSPicture", "IDS_IVS_AddPic", "Picture Add", true);
    m_pActIVSFireDetect =
        MakeAction(window, "m_pActIVSFireDetect", "IDS_IVS_FireDetec", "Fire Detect Info", true);

    m_pImgTurnMenu =
        MakeSubMenu(window, "m_pImgTurnMenu", "IDS_MainWnd_ImgTurn", "Image rotate angle");
    m_pIVSInfoMenu = MakeSubMenu(window, "m_pIVSInfoMenu", "IDS_Global_IVS", "VCA Info");
    m_pThrowFrameMenu =
        MakeSubMenu(window, "m_pThrowFrameMenu", "IDS_MainWnd_ThrowFrame", "Throw frame");
    m_pMotionFlowMenu =
        MakeSubMenu(window, "m_pMotionFlowMenu", "IDS_MainWnd_MotionFlow", "Motion flow");

    // Each row ties a menu to its group and to the slot that handles it. The overlay group alone
    // is made with false, because its entries are independent bits, while each of the other menus
    // picks one value out of several.
    const struct {
        QMenu* menu;
        QActionGroup* group;
        bool (ImageMenus::*slot)(QAction*);
    } menus[] = {
        {m_pThrowFrameMenu,
         MakeGroup(this, true, {m_pActDonotThrow, m_pActThrowB1, m_pActThrowB2}),
         &ImageMenus::OnThrowFrame},
        {m_pMotionFlowMenu,
         MakeGroup(this, true, {m_pActMotionFlowNo, m_pActMotionFlowCPU, m_pActMotionFlowGPU}),
         &ImageMenus::OnMotionFlow},
        {m_pImgTurnMenu,
         MakeGroup(this, true,
                   {m_pActTurn0, m_pActTurnLeft90, m_pActTurnRight90, m_pActTurn180}),
         &ImageMenus::OnRotate},
        {m_pIVSInfoMenu,
         MakeGroup(this, false,
                   {m_pActIVSIntelData, m_pActIVSMoveDetect, m_pActIVSPos, m_pActIVSTemperature,
                    m_pActIVSPicture, m_pActIVSFireDetect}),
         &ImageMenus::OnOverlay},
    };
    for (const auto& [menu, group, slot] : menus) {
        AddGroupEntries(menu, group);
        // Connecting the group rather than each action gives one connection per menu; the slot
        // receives the triggered action and looks up its value.
        connect(group, &QActionGroup::triggered, this, slot);
    }
}

void ImageMenus::Update()
{
    // Without a play area there is nothing to read, so the check marks stay as they are.
    if (m_pDlgShow == nullptr)
        return;
    CDlgShow* area = m_pDlgShow;
    // Each pair holds a value and its entry, the reverse of the order used in the slots below.
    CheckOne({{1, m_pActThrowB1}, {2, m_pActThrowB2}, {0, m_pActDonotThrow}},
             area->GetThrowBFrameNum());
    CheckOne({{1, m_pActMotionFlowCPU}, {2, m_pActMotionFlowGPU}, {0, m_pActMotionFlowNo}},
             area->GetMotionFlow());
    // The GPU entry is hidden on each update but keeps its value 2, so a reported 2 still has an
    // entry to match.
    m_pActMotionFlowGPU->setVisible(false);
    // The overlays of the selected window come as one bit mask. A value of 5 is 1 + 4 and checks
    // m_pActIVSIntelData and m_pActIVSPos; the other four are unchecked.
    const int overlays = area->GetWndRenderPrivateData(area->GetSelWndIndex());
    // setChecked does not emit triggered, so setting the marks here does not call OnOverlay and
    // flip the overlays again.
    for (const auto& [action, bit] : OverlayBits())
        action->setChecked((overlays & bit) != 0);
    // Rotation values start at -1 for the unturned picture, so 0 already means a turn to the left.
    CheckOne({{0, m_pActTurnLeft90}, {1, m_pActTurnRight90}, {2, m_pActTurn180}, {-1, m_pActTurn0}},
             area->GetRotateAngle());
}

std::array<std::pair<QAction*, int>, 6> ImageMenus::OverlayBits() const
{
    // Shared by Update and OnOverlay, so the two cannot disagree. Each value is a single bit of
    // its own, and the bits do not follow the menu order: temperature is 32, after which come 8
    // and 16.
    return {{{m_pActIVSIntelData, 1},
             {m_pActIVSMoveDetect, 2},
             {m_pActIVSPos, 4},
             {m_pActIVSTemperature, 32},
             {m_pActIVSPicture, 8},
             {m_pActIVSFireDetect, 16}}};
}

bool ImageMenus::OnRotate(QAction* action)
{
    // The pairs have to mirror those in Update: choosing m_pActTurn180 sends 2, and a reported 2
    // checks the same entry.
    return PassEntryValue(
        m_pDlgShow, action,
        {{m_pActTurn0, -1}, {m_pActTurnLeft90, 0}, {m_pActTurnRight90, 1}, {m_pActTurn180, 2}},
        &CDlgShow::SetRotateAngle);
}

bool ImageMenus::OnThrowFrame(QAction* action)
{
    return PassEntryValue(m_pDlgShow, action,
                          {{m_pActDonotThrow, 0}, {m_pActThrowB1, 1}, {m_pActThrowB2, 2}},
                          &CDlgShow::SetThrowBFrameNum);
}

bool ImageMenus::OnMotionFlow(QAction* action)
{
    // The GPU value stays in the table although Update hides its entry.
    return PassEntryValue(
        m_pDlgShow, action,
        {{m_pActMotionFlowNo, 0}, {m_pActMotionFlowCPU, 1}, {m_pActMotionFlowGPU, 2}},
        &CDlgShow::SetMotionFlow);
}

bool ImageMenus::OnOverlay(QAction* action)
{
    if (m_pDlgShow == nullptr)
        return false;
    // kNoEntry marks that no entry matched; it cannot be mistaken for an overlay, since the bits
    // are positive.
    int bit = kNoEntry;
    for (const auto& [entry, value] : OverlayBits()) {
        if (entry == action)
            bit = value;
    }
    // As in PassEntryValue, an action from elsewhere changes nothing and still returns true.
    if (bit == kNoEntry)
        return true;
    const int sel = m_pDlgShow->GetSelWndIndex();
    // The present state comes from the play area and not from the action's check mark, which Qt
    // has already flipped when triggered arrives. With a mask of 5 and bit 4, 5 & 4 is not 0, so
    // the overlay is on and is switched off.
    const bool wasOn = (m_pDlgShow->GetWndRenderPrivateData(sel) & bit) != 0;
    // Only the chosen bit is passed with its new state, together with the index of the window it
    // was read from.
    m_pDlgShow->SetWndRenderPrivateData(sel, bit, !wasOn);
    return true;
}
