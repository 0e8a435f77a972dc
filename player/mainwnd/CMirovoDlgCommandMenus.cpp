// The entries of the play-window menu that run the image, capture, repeat, locate and dialog
// commands, with their sub-menus and groups, and the wiring of each to its slot.
#include <QMenu>

#include "CMirovoDlg.h"
#include "MenuEntries.h"

using namespace menuentries;

bool CMirovoDlg::CreateDialogMenuEntries()
{
    m_pThrowFrameMenu =
        MakeSubMenu(this, "m_pThrowFrameMenu", "IDS_MainWnd_ThrowFrame", "Throw frame");
    m_pMotionFlowMenu =
        MakeSubMenu(this, "m_pMotionFlowMenu", "IDS_MainWnd_MotionFlow", "Motion flow");
    m_pImageCtrlMenu =
        MakeSubMenu(this, "m_pImageCtrlMenu", "IDS_PlaySetDlg_ImageControl", "Image Control");
    m_pImgTurnMenu =
        MakeSubMenu(this, "m_pImgTurnMenu", "IDS_MainWnd_ImgTurn", "Image rotate angle");
    m_pIVSInfoMenu = MakeSubMenu(this, "m_pIVSInfoMenu", "IDS_Global_IVS", "VCA Info");
    m_pActCapPic = MakeAction(this, "m_pActCapPic", "IDS_Global_Capture", "Capture", false);
    m_pActConCapPic = MakeAction(this, "m_pActConCapPic", "IDS_Global_ContinuousCapture",
                                 "Continuous Capture", true);
    m_pActPartZoom = MakeAction(this, "m_pActPartZoom", "IDS_Global_Part", "Partial Zoom", true);
    m_pActSetting = MakeAction(this, "m_pActSetting", "IDS_Global_Setting", "Setting", false);
    m_pActFileInfo =
        MakeAction(this, "m_pActFileInfo", "IDS_Global_FileInfo", "File Information", false);
    m_pActTimeStampLocate =
        MakeAction(this, "m_pActTimeStampLocate", "IDS_PlaySetDlg_TimeStampLocate",
                   "Locate Time Stamp", false);
    m_pActFrameLocate =
        MakeAction(this, "m_pActFrameLocate", "IDS_PlaySetDlg_FrameLocate", "Locate Frame", false);
    m_pActGlobalTimeLocate =
        MakeAction(this, "m_pActGlobalTimeLocate", "IDS_PlaySetDlg_GlobalTimeLocate",
                   "Locate Global Time", false);
    m_pActABRepeat = MakeAction(this, "m_pActABRepeat", "IDS_MainWnd_ABRepeat", "A-B repeat", true);
    m_pActDonotThrow = MakeAction(this, "m_pActDonotThrow", "IDS_PlaySetDlg_DonotThrowB",
                                  "Don't drop frame", true);
    m_pActThrowB1 =
        MakeAction(this, "m_pActThrowB1", "IDS_PlaySetDlg_ThrowB1", "Drop 1 frame", true);
    m_pActThrowB2 =
        MakeAction(this, "m_pActThrowB2", "IDS_PlaySetDlg_ThrowB2", "Drop 2 frame", true);
    m_pActMotionFlowNo =
        MakeAction(this, "m_pActMotionFlowNo", "IDS_MainWnd_MotionFlow_No", "No motion flow", true);
    m_pActMotionFlowCPU = MakeAction(this, "m_pActMotionFlowCPU", "IDS_MainWnd_MotionFlow_CPU",
                                     "CPU motion flow", true);
    m_pActMotionFlowGPU = MakeAction(this, "m_pActMotionFlowGPU", "IDS_MainWnd_MotionFlow_GPU",
                                     "GPU motion flow", true);
    m_pActColorAdjust = MakeAction(this, "m_pActColorAdjust", "IDS_PlaySetDlg_ColorAdjust",
                                   "Color Adjustment", false);
    m_pActWatermark =
        MakeAction(this, "m_pActWatermark", "IDS_Global_Watermark", "Watermark", false);
    m_pActTurn0 = MakeAction(this, "m_pActTurn0", "IDS_MainWnd_Turn0", "Turn 0", true);
    m_pActTurnLeft90 =
        MakeAction(this, "m_pActTurnLeft90", "IDS_MainWnd_TurnLeft90", "Turn left 90", true);
    m_pActTurnRight90 =
        MakeAction(this, "m_pActTurnRight90", "IDS_MainWnd_TurnRight90", "Turn right 90", true);
    m_pActTurn180 = MakeAction(this, "m_pActTurn180", "IDS_MainWnd_Turn180", "Turn 180", true);
    m_pActIVSIntelData = MakeAction(this, "m_pActIVSIntelData", "IDS_IVS_AnaIntelData",
                                    "Intelligent Analysis", true);
    m_pActIVSMoveDetect =
        MakeAction(this, "m_pActIVSMoveDetect", "IDS_IVS_MD", "Move Detect", true);
    m_pActIVSPos = MakeAction(this, "m_pActIVSPos", "IDS_IVS_AddPos", "POS Add", true);
    m_pActIVSTemperature =
        MakeAction(this, "m_pActIVSTemperature", "IDS_IVS_TEM", "Temperature Info", true);
    m_pActIVSPicture = MakeAction(this, "m_pActIVSPicture", "IDS_IVS_AddPic", "Picture Add", true);
    m_pActIVSFireDetect =
        MakeAction(this, "m_pActIVSFireDetect", "IDS_IVS_FireDetec", "Fire Detect Info", true);
    m_pThrowFrameGroup = MakeGroup(this, true, {m_pActDonotThrow, m_pActThrowB1, m_pActThrowB2});
    m_pMotionFlowGroup =
        MakeGroup(this, true, {m_pActMotionFlowNo, m_pActMotionFlowCPU, m_pActMotionFlowGPU});
    m_pImgTurnGroup =
        MakeGroup(this, true, {m_pActTurn0, m_pActTurnLeft90, m_pActTurnRight90, m_pActTurn180});
    m_pIVSInfoGroup = MakeGroup(this, false,
                                {m_pActIVSIntelData, m_pActIVSMoveDetect, m_pActIVSPos,
                                 m_pActIVSTemperature, m_pActIVSPicture, m_pActIVSFireDetect});
    AddAll(m_pThrowFrameMenu, {m_pActDonotThrow, m_pActThrowB1, m_pActThrowB2});
    AddAll(m_pMotionFlowMenu, {m_pActMotionFlowNo, m_pActMotionFlowCPU, m_pActMotionFlowGPU});
    AddAll(m_pImgTurnMenu, {m_pActTurn0, m_pActTurnLeft90, m_pActTurnRight90, m_pActTurn180});
    AddAll(m_pIVSInfoMenu, {m_pActIVSIntelData, m_pActIVSMoveDetect, m_pActIVSPos,
                            m_pActIVSTemperature, m_pActIVSPicture, m_pActIVSFireDetect});
    m_pImageCtrlMenu->addMenu(m_pImgTurnMenu);
    m_pImageCtrlMenu->addSeparator();
    m_pImageCtrlMenu->addAction(m_pActColorAdjust);
    m_pImageCtrlMenu->addSeparator();
    m_pImageCtrlMenu->addAction(m_pActWatermark);
    m_pImageCtrlMenu->addMenu(m_pIVSInfoMenu);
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
