// The menu entries that open the main window's dialogs and run its image, capture, repeat and
// locate commands: the image, frame-dropping, motion-flow and overlay sub-menus and the single
// entries that the play-window menu shows, and the wiring of each to its slot.
#include <QActionGroup>
#include <QMenu>

#include "CMirovoDlg.h"
#include "LanguageText.h"
#include "QMenuEx.h"

namespace {
struct EntryText {
    QAction* CMirovoDlg::*member;
    const char* key;
    const char* english;
};

// Fills `menu` with checkable entries that all belong to `group`.
void AddGroupEntries(QMenu* menu, QActionGroup* group, std::initializer_list<QAction*> entries)
{
    for (QAction* entry : entries) {
        entry->setCheckable(true);
        menu->addAction(entry);
        group->addAction(entry);
    }
}
}  // namespace

void CMirovoDlg::CreateNamedActions(std::initializer_list<NamedAction> entries)
{
    for (const auto& [member, name] : entries) {
        this->*member = new QAction(this);
        (this->*member)->setObjectName(name);
    }
}

bool CMirovoDlg::CreateDialogMenuEntries()
{
    // The skin's style sheet and the window's users address the entries by their object names.
    CreateNamedActions({
        {&CMirovoDlg::m_pActSetting, "m_pActSetting"},
        {&CMirovoDlg::m_pActTurn0, "m_pActTurn0"},
        {&CMirovoDlg::m_pActTurnLeft90, "m_pActTurnLeft90"},
        {&CMirovoDlg::m_pActTurnRight90, "m_pActTurnRight90"},
        {&CMirovoDlg::m_pActTurn180, "m_pActTurn180"},
        {&CMirovoDlg::m_pActDonotThrow, "m_pActDonotThrow"},
        {&CMirovoDlg::m_pActThrowB1, "m_pActThrowB1"},
        {&CMirovoDlg::m_pActThrowB2, "m_pActThrowB2"},
        {&CMirovoDlg::m_pActMotionFlowNo, "m_pActMotionFlowNo"},
        {&CMirovoDlg::m_pActMotionFlowCPU, "m_pActMotionFlowCPU"},
        {&CMirovoDlg::m_pActMotionFlowGPU, "m_pActMotionFlowGPU"},
        {&CMirovoDlg::m_pActIVSIntelData, "m_pActIVSIntelData"},
        {&CMirovoDlg::m_pActIVSMoveDetect, "m_pActIVSMoveDetect"},
        {&CMirovoDlg::m_pActIVSPos, "m_pActIVSPos"},
        {&CMirovoDlg::m_pActIVSTemperature, "m_pActIVSTemperature"},
        {&CMirovoDlg::m_pActIVSPicture, "m_pActIVSPicture"},
        {&CMirovoDlg::m_pActIVSFireDetect, "m_pActIVSFireDetect"},
        {&CMirovoDlg::m_pActColorAdjust, "m_pActColorAdjust"},
        {&CMirovoDlg::m_pActWatermark, "m_pActWatermark"},
        {&CMirovoDlg::m_pActCapPic, "m_pActCapPic"},
        {&CMirovoDlg::m_pActConCapPic, "m_pActConCapPic"},
        {&CMirovoDlg::m_pActPartZoom, "m_pActPartZoom"},
        {&CMirovoDlg::m_pActFileInfo, "m_pActFileInfo"},
        {&CMirovoDlg::m_pActABRepeat, "m_pActABRepeat"},
        {&CMirovoDlg::m_pActTimeStampLocate, "m_pActTimeStampLocate"},
        {&CMirovoDlg::m_pActFrameLocate, "m_pActFrameLocate"},
        {&CMirovoDlg::m_pActGlobalTimeLocate, "m_pActGlobalTimeLocate"},
    });
    for (QAction* checkable : {m_pActConCapPic, m_pActPartZoom, m_pActABRepeat})
        checkable->setCheckable(true);
    const std::pair<QMenu * CMirovoDlg::*, const char*> menus[] = {
        {&CMirovoDlg::m_pImageCtrlMenu, "m_pImageCtrlMenu"},
        {&CMirovoDlg::m_pImgTurnMenu, "m_pImgTurnMenu"},
        {&CMirovoDlg::m_pIVSInfoMenu, "m_pIVSInfoMenu"},
        {&CMirovoDlg::m_pThrowFrameMenu, "m_pThrowFrameMenu"},
        {&CMirovoDlg::m_pMotionFlowMenu, "m_pMotionFlowMenu"}};
    for (const auto& [member, name] : menus) {
        this->*member = new QMenuEx(this);
        (this->*member)->setObjectName(name);
    }
    m_pThrowFrameGroup = new QActionGroup(this);
    m_pMotionFlowGroup = new QActionGroup(this);
    m_pImgTurnGroup = new QActionGroup(this);
    m_pIVSInfoGroup = new QActionGroup(this);
    m_pIVSInfoGroup->setExclusive(false);
    AddGroupEntries(m_pThrowFrameMenu, m_pThrowFrameGroup,
                    {m_pActDonotThrow, m_pActThrowB1, m_pActThrowB2});
    AddGroupEntries(m_pMotionFlowMenu, m_pMotionFlowGroup,
                    {m_pActMotionFlowNo, m_pActMotionFlowCPU, m_pActMotionFlowGPU});
    AddGroupEntries(m_pImgTurnMenu, m_pImgTurnGroup,
                    {m_pActTurn0, m_pActTurnLeft90, m_pActTurnRight90, m_pActTurn180});
    AddGroupEntries(m_pIVSInfoMenu, m_pIVSInfoGroup,
                    {m_pActIVSIntelData, m_pActIVSMoveDetect, m_pActIVSPos, m_pActIVSTemperature,
                     m_pActIVSPicture, m_pActIVSFireDetect});
    m_pImageCtrlMenu->addMenu(m_pImgTurnMenu);
    m_pImageCtrlMenu->addSeparator();
    m_pImageCtrlMenu->addAction(m_pActColorAdjust);
    m_pImageCtrlMenu->addSeparator();
    m_pImageCtrlMenu->addAction(m_pActWatermark);
    m_pImageCtrlMenu->addMenu(m_pIVSInfoMenu);
    return true;
}

bool CMirovoDlg::RetranslateDialogMenuEntries()
{
    static const EntryText kEntries[] = {
        {&CMirovoDlg::m_pActSetting, "IDS_Global_Setting", "Setting"},
        {&CMirovoDlg::m_pActTurn0, "IDS_MainWnd_Turn0", "Turn 0"},
        {&CMirovoDlg::m_pActTurnLeft90, "IDS_MainWnd_TurnLeft90", "Turn left 90"},
        {&CMirovoDlg::m_pActTurnRight90, "IDS_MainWnd_TurnRight90", "Turn right 90"},
        {&CMirovoDlg::m_pActTurn180, "IDS_MainWnd_Turn180", "Turn 180"},
        {&CMirovoDlg::m_pActDonotThrow, "IDS_PlaySetDlg_DonotThrowB", "Don't drop frame"},
        {&CMirovoDlg::m_pActThrowB1, "IDS_PlaySetDlg_ThrowB1", "Drop 1 frame"},
        {&CMirovoDlg::m_pActThrowB2, "IDS_PlaySetDlg_ThrowB2", "Drop 2 frame"},
        {&CMirovoDlg::m_pActMotionFlowNo, "IDS_MainWnd_MotionFlow_No", "No motion flow"},
        {&CMirovoDlg::m_pActMotionFlowCPU, "IDS_MainWnd_MotionFlow_CPU", "CPU motion flow"},
        {&CMirovoDlg::m_pActMotionFlowGPU, "IDS_MainWnd_MotionFlow_GPU", "GPU motion flow"},
        {&CMirovoDlg::m_pActIVSIntelData, "IDS_IVS_AnaIntelData", "Intelligent Analysis"},
        {&CMirovoDlg::m_pActIVSMoveDetect, "IDS_IVS_MD", "Move Detect"},
        {&CMirovoDlg::m_pActIVSPos, "IDS_IVS_AddPos", "POS Add"},
        {&CMirovoDlg::m_pActIVSTemperature, "IDS_IVS_TEM", "Temperature Info"},
        {&CMirovoDlg::m_pActIVSPicture, "IDS_IVS_AddPic", "Picture Add"},
        {&CMirovoDlg::m_pActIVSFireDetect, "IDS_IVS_FireDetec", "Fire Detect Info"},
        {&CMirovoDlg::m_pActColorAdjust, "IDS_PlaySetDlg_ColorAdjust", "Color Adjustment"},
        {&CMirovoDlg::m_pActWatermark, "IDS_Global_Watermark", "Watermark"},
        {&CMirovoDlg::m_pActCapPic, "IDS_Global_Capture", "Capture"},
        {&CMirovoDlg::m_pActConCapPic, "IDS_Global_ContinuousCapture", "Continuous Capture"},
        {&CMirovoDlg::m_pActPartZoom, "IDS_Global_Part", "Partial Zoom"},
        {&CMirovoDlg::m_pActFileInfo, "IDS_Global_FileInfo", "File Information"},
        {&CMirovoDlg::m_pActABRepeat, "IDS_MainWnd_ABRepeat", "A-B repeat"},
        {&CMirovoDlg::m_pActTimeStampLocate, "IDS_PlaySetDlg_TimeStampLocate", "Locate Time Stamp"},
        {&CMirovoDlg::m_pActFrameLocate, "IDS_PlaySetDlg_FrameLocate", "Locate Frame"},
        {&CMirovoDlg::m_pActGlobalTimeLocate, "IDS_PlaySetDlg_GlobalTimeLocate",
         "Locate Global Time"},
    };
    for (const EntryText& entry : kEntries)
        (this->*entry.member)->setText(LanguageText(entry.key, entry.english));
    m_pImageCtrlMenu->setTitle(LanguageText("IDS_PlaySetDlg_ImageControl", "Image Control"));
    m_pImgTurnMenu->setTitle(LanguageText("IDS_MainWnd_ImgTurn", "Image rotate angle"));
    m_pIVSInfoMenu->setTitle(LanguageText("IDS_Global_IVS", "VCA Info"));
    m_pThrowFrameMenu->setTitle(LanguageText("IDS_MainWnd_ThrowFrame", "Throw frame"));
    m_pMotionFlowMenu->setTitle(LanguageText("IDS_MainWnd_MotionFlow", "Motion flow"));
    return true;
}

bool CMirovoDlg::ConnectDialogMenuEntries()
{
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
    for (const auto& [action, slot] : triggers)
        connect(action, &QAction::triggered, this, slot);
    const std::pair<QActionGroup*, bool (CMirovoDlg::*)(QAction*)> groups[] = {
        {m_pThrowFrameGroup, &CMirovoDlg::On_SwitchThrowFrame},
        {m_pMotionFlowGroup, &CMirovoDlg::On_SwitchMotionFlow},
        {m_pImgTurnGroup, &CMirovoDlg::On_SwitchImgRotate},
        {m_pIVSInfoGroup, &CMirovoDlg::On_ShowIVSInfo},
    };
    for (const auto& [group, slot] : groups)
        connect(group, &QActionGroup::triggered, this, slot);
    return true;
}
