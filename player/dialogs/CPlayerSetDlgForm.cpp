// The settings dialog's form: its widget tree, the fixed contents of its controls, its texts and
// its skin.
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "CHotKeyEdit.h"
#include "CLanguageParser.h"
#include "CPlayerSetDlg.h"
#include "CSkinButton.h"
#include "DialogSupport.h"
#include "PopupSkin.h"
#include "QCheckBoxEx.h"
#include "QComboBoxEx.h"
#include "QDoubleSpinBoxEx.h"
#include "QLineEditEx.h"
#include "QRadioButtonEx.h"
#include "SkinManager.h"

namespace {

// The one skin group this dialog reads from: its style sheet, pictures 0 to 8 and colours 9 and 10
// all come from here in UpdateSkin.
constexpr int kSkinGroup = 3;

// Creates a child widget at a fixed rectangle and names it. The parent owns the result, so callers
// keep a plain pointer and never delete it. The rectangle holds only because the pages have no
// layout of their own; with a layout on the parent it would be overwritten.
template <typename T>
T* Place(QWidget* parent, const char* name, QRect geometry)
{
    auto* widget = new T(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// Caption that stands left of a control. The fixed height of 20 overrides whatever height the
// rectangle carries, so vertical centring gives the same text line in each row.
QLabel* RightAlignedLabel(QWidget* parent, const char* name, QRect geometry)
{
    auto* label = Place<QLabel>(parent, name, geometry);
    label->setFixedHeight(20);
    label->setLayoutDirection(Qt::RightToLeft);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Spin box for counts, although its value type is double. Zero decimals keep the value whole, and
// the range starts at 1, so zero cannot be entered. Setting the range also lifts Qt's initial
// value of 0 to 1, which is what the box shows until something else is set. Values beyond
// `maximum` are clamped.
QDoubleSpinBox* WholeNumberSpin(QWidget* parent, const char* name, QRect geometry, double maximum)
{
    auto* spin = Place<QDoubleSpinBoxEx>(parent, name, geometry);
    spin->setFocusPolicy(Qt::StrongFocus);
    spin->setDecimals(0);
    spin->setRange(1, maximum);
    spin->setSingleStep(1);
    spin->setContextMenuPolicy(Qt::NoContextMenu);
    return spin;
}

// One hot-key row: where it stands and its texts.
struct HotKeyRow {
    // Also the index into m_pHotKeyLabels and m_pHotKeyEdits, so each action may stand in the
    // table only once: a second row with the same action would overwrite the first row's pointers.
    PlayerHotKey action;
    bool right;
    // Counts from 0 within its own column; SetupHotKeysPage turns it into a y position.
    int row;
    // Object names of the caption and of the key editor, not texts for the user.
    const char* label;
    const char* editor;
    // Language key and English wording, handed together to dialogs::Text whenever the captions are
    // translated.
    const char* key;
    const char* english;
};

// Left column from the top, then the right column.
const HotKeyRow kHotKeyRows[HOTKEY_COUNT] = {
    {HOTKEY_OPEN_FILES, false, 0, "m_pLabelOpenFiles", "m_pHotKey_OpenFiles",
     "IDS_Global_OpenFile_2", "Open File"},
    {HOTKEY_OPEN_FOLDER, false, 1, "m_pLabelOpenFolder", "m_pHotKey_OpenFolder",
     "IDS_Global_OpenFolder_2", "Open Folder"},
    {HOTKEY_OPEN_URL, false, 2, "m_pLabelOpenURL", "m_pHotKey_OpenURL", "IDS_Global_OpenURL_2",
     "Open URL"},
    {HOTKEY_PLAY_OR_PAUSE, false, 3, "m_pLabelPlayOrPause", "m_pHotKey_PlayOrPause",
     "IDS_Global_PlayOrPause_2", "Play or Pause"},
    {HOTKEY_STOP, false, 4, "m_pLabelStop", "m_pHotKey_Stop", "IDS_Global_Stop_2", "Stop"},
    {HOTKEY_FRAME_FORWARD, false, 5, "m_pLabelNextFrame", "m_pHotKey_FrameForward",
     "IDS_Global_NextFrame_2", "Next Frame"},
    {HOTKEY_FRAME_BACKWARD, false, 6, "m_pLabelLastFrame", "m_pHotKey_FrameBackward",
     "IDS_Global_LastFrame_2", "Last Frame"},
    {HOTKEY_VOLUME_UP, false, 7, "m_pLabelSoundUp", "m_pHotKey_VolumeUp", "IDS_Global_SoundUp_2",
     "Volume Up"},
    {HOTKEY_VOLUME_DOWN, false, 8, "m_pLabelSoundDown", "m_pHotKey_VolumeDown",
     "IDS_Global_SoundDown_2", "Volume Down"},
    {HOTKEY_FISHEYE_EXPANSION, false, 9, "m_pLabelFEC", "m_pHotKey_FisheyeExpansion",
     "IDS_FEC_FisheyeExpansion_2", "Fisheye Expansion"},
    {HOTKEY_FAST, true, 0, "m_pLabelFast", "m_pHotKey_Fast", "IDS_Global_SpeedUp_2", "Fast"},
    {HOTKEY_SLOW, true, 1, "m_pLabelSlow", "m_pHotKey_Slow", "IDS_Global_SpeedDown_2", "Slow"},
    {HOTKEY_RESTORE_SPEED, true, 2, "m_pLabelRestoreSpeed", "m_pHotKey_RestoreSpeed",
     "IDS_Global_RestoreCommonSpeed_2", "Restore Common Speed"},
    {HOTKEY_GOTO_END, true, 3, "m_pLabelGoToEnd", "m_pHotKey_GoToEnd", "IDS_Global_GotoEnd_2",
     "Go To End"},
    {HOTKEY_GOTO_BEGIN, true, 4, "m_pLabelGoToStart", "m_pHotKey_GoToBegin",
     "IDS_Global_GotoStart_2", "Go To Start"},
    {HOTKEY_CAP_PIC, true, 5, "m_pLabelCapPic", "m_pHotKey_CapPic", "IDS_Global_Capture_2",
     "Capture"},
    {HOTKEY_FULL_SCREEN, true, 6, "m_pLabelFullScreen", "m_pHotKey_FullScreen",
     "IDS_PlaySetDlg_NormalOrScreen_2", "Normal/Full Screen"},
    {HOTKEY_REPEAT_AB, true, 7, "m_pLabelRepeatAB", "m_pHotKey_RepeatAB", "IDS_MainWnd_ABRepeat_2",
     "Repeat A-B Segment"},
    {HOTKEY_EXIT, true, 8, "m_pLabelExit", "m_pHotKey_Exit", "IDS_Global_Exit_2", "Exit"},
};

}  // namespace

// Builds the head with the page buttons and, below it, the body with the three pages, inside the
// frame's client area. It must run before InitControls, InitBkgs and RetranslateUi, which use the
// widget pointers without testing them. All three pages go into the same vertical layout, each 320
// high, and none is hidden here, so one page has to be selected afterwards. A null area returns
// false before anything is created.
bool CPlayerSetDlg::SetupUi(QWidget* area)
{
    if (!area)
        return false;
    area->setAutoFillBackground(false);
    area->setStyleSheet(QString());
    verticalLayout = new QVBoxLayout(area);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_pConfigPageHead = new QWidget(area);
    m_pConfigPageHead->setObjectName("m_pConfigPageHead");
    m_pConfigPageHead->setFixedHeight(85);
    horizontalLayout_3 = new QHBoxLayout(m_pConfigPageHead);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    // Addresses of the members, so that the loop can store each new button in its own field. The
    // order here is the order on screen from left to right.
    const std::pair<CSkinButton**, const char*> pageButtons[] = {
        {&m_pBtnCommonConfig, "m_pBtnCommonConfig"},
        {&m_pBtnCapPic, "m_pBtnCapPic"},
        {&m_pBtnHotKeys, "m_pBtnHotKeys"}};
    for (const auto& [member, name] : pageButtons) {
        *member = new CSkinButton(m_pConfigPageHead);
        (*member)->setObjectName(name);
        (*member)->setFixedSize(50, 64);
        (*member)->setFocusPolicy(Qt::NoFocus);
        horizontalLayout_3->addWidget(*member);
    }
    verticalLayout->addWidget(m_pConfigPageHead);

    m_pConfigPageBody = new QWidget(area);
    m_pConfigPageBody->setObjectName("m_pConfigPageBody");
    verticalLayout_3 = new QVBoxLayout(m_pConfigPageBody);
    verticalLayout_3->setSpacing(3);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    SetupGeneralPage();
    SetupCapturePage();
    SetupHotKeysPage();
    verticalLayout->addWidget(m_pConfigPageBody);
    return true;
}

// The page has no layout: every widget keeps the rectangle given here, so a longer translation
// does not push its neighbours away and has to fit the given width.
void CPlayerSetDlg::SetupGeneralPage()
{
    QWidget* page = m_pCommonConfigPage = new QWidget(m_pConfigPageBody);
    page->setObjectName("m_pCommonConfigPage");
    page->setFixedHeight(320);
    m_pLabelTopMode = Place<QLabel>(page, "m_pLabelTopMode", {80, 20, 80, 12});
    m_pRadioPlayTop = Place<QRadioButtonEx>(page, "m_pRadioPlayTop", {100, 40, 200, 16});
    m_pRadioNeverTop = Place<QRadioButtonEx>(page, "m_pRadioNeverTop", {100, 70, 200, 16});
    m_pRadioAlwaysTop = Place<QRadioButtonEx>(page, "m_pRadioAlwaysTop", {100, 100, 200, 16});
    m_pLabelPlayLocateMode = Place<QLabel>(page, "m_pLabelPlayLocateMode", {80, 130, 180, 12});
    m_pRadioLocateTimeStamp =
        Place<QRadioButtonEx>(page, "m_pRadioLocateTimeStamp", {100, 160, 200, 16});
    m_pRadioLocateFrameNum =
        Place<QRadioButtonEx>(page, "m_pRadioLocateFrameNum", {100, 190, 200, 16});
    m_pCheckExitSavePlaylistFiles =
        Place<QCheckBoxEx>(page, "m_pCheckExitSavePlaylistFiles", {80, 220, 200, 16});
    m_pCheckStartHardDecode =
        Place<QCheckBoxEx>(page, "m_pCheckStartHardDecode", {80, 250, 220, 16});
    m_pCheckExitSavePlayProgress =
        Place<QCheckBoxEx>(page, "m_pCheckExitSavePlayProgress", {80, 160, 250, 16});
    m_pCheckAutoShowGuide = Place<QCheckBoxEx>(page, "m_pCheckAutoShowGuide", {80, 190, 200, 16});
    m_pCheckAutoAddSimilarFiles =
        Place<QCheckBoxEx>(page, "m_pCheckAutoAddSimilarFiles", {80, 220, 200, 16});
    m_pBtnResetCommon = Place<QPushButton>(page, "m_pBtnResetCommon", {380, 260, 75, 23});
    // Sweeps over all descendants and therefore has to come after the last Place call; a widget
    // added below it would keep its default focus policy. With no focus policy, clicks still work
    // but Tab and clicks do not move the keyboard focus onto these controls.
    for (QWidget* child : page->findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);
    verticalLayout_3->addWidget(page);
}

// Like the General page, this one is laid out by fixed rectangles. Both combo boxes stay empty
// here: InitControls adds the picture formats, and RetranslateUi adds the capture modes because
// they change with the language.
void CPlayerSetDlg::SetupCapturePage()
{
    QWidget* page = m_pCapPicPage = new QWidget(m_pConfigPageBody);
    page->setObjectName("m_pCapPicPage");
    page->setFixedHeight(320);
    m_pLabelOutputType = Place<QLabel>(page, "m_pLabelOutputType", {90, 20, 150, 12});
    m_pLabelConCapSet = Place<QLabel>(page, "m_pLabelConCapSet", {90, 120, 200, 12});
    m_pLabelSaveType = RightAlignedLabel(page, "m_pLabelSaveType", {85, 40, 80, 20});
    m_pLabelSaveFolder = RightAlignedLabel(page, "m_pLabelSaveFolder", {85, 80, 80, 20});
    m_pEditSaveFolder = Place<QLineEditEx>(page, "m_pEditSaveFolder", {190, 80, 161, 24});
    m_pEditSaveFolder->setFixedHeight(24);
    // Only "Browse", "Restore" and the loaded settings change the folder.
    m_pEditSaveFolder->setReadOnly(true);
    // Read-only text can still be selected, so the box keeps accepting the focus; this lets the
    // user move through a path longer than the box.
    m_pEditSaveFolder->setFocusPolicy(Qt::StrongFocus);
    m_pEditSaveFolder->setContextMenuPolicy(Qt::NoContextMenu);
    // The folder box covers x 190 to 350 and this button starts at 350, so they share one pixel
    // column and look joined. The button is created later and lies on top there.
    m_pBtnCapSaveFolder = Place<QPushButton>(page, "m_pBtnCapSaveFolder", {350, 80, 40, 24});
    m_pBtnCapSaveFolder->setFixedSize(40, 24);
    m_pBtnCapSaveFolder->setFocusPolicy(Qt::NoFocus);
    m_pComboSaveType = Place<QComboBoxEx>(page, "m_pComboSaveType", {190, 40, 101, 22});
    m_pComboSaveType->setFocusPolicy(Qt::StrongFocus);
    m_pLabelConCapMode = RightAlignedLabel(page, "m_pLabelConCapMode", {65, 150, 100, 20});
    m_pLabelConCapSpace = RightAlignedLabel(page, "m_pLabelConCapSpace", {85, 190, 80, 20});
    m_pLabelConCapMaxNum = RightAlignedLabel(page, "m_pLabelConCapMaxNum", {15, 230, 150, 20});
    m_pComboConCapMode = Place<QComboBoxEx>(page, "m_pComboConCapMode", {190, 150, 101, 22});
    m_pComboConCapMode->setFocusPolicy(Qt::StrongFocus);
    // One number serves both capture modes: 5 means 5 seconds or 5 frames, depending on the unit
    // that ShowConCapUnit writes beside it. Changing the mode there does not convert the number.
    m_pSpinConCapSpace = WholeNumberSpin(page, "m_pSpinConCapSpace", {190, 190, 101, 22}, 100);
    m_pLabelConCapUnit = Place<QLabel>(page, "m_pLabelConCapUnit", {300, 192, 100, 20});
    m_pLabelConCapUnit->setFixedHeight(20);
    m_pLabelConCapUnit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pSpinConCapMaxNum = WholeNumberSpin(page, "m_pSpinConCapMaxNum", {190, 230, 101, 22}, 200);
    // Without this the box would start at 1, the lower end of its range.
    m_pSpinConCapMaxNum->setValue(100);
    m_pBtnResetCapPic = Place<QPushButton>(page, "m_pBtnResetCapPic", {380, 260, 75, 23});
    m_pBtnResetCapPic->setFocusPolicy(Qt::NoFocus);
    verticalLayout_3->addWidget(page);
}

// Fills a scroll area from kHotKeyRows. The container is 350 high and the area 320, so the last
// rows are reached by scrolling; the horizontal bar is switched off.
void CPlayerSetDlg::SetupHotKeysPage()
{
    m_pHotKeysPage = new QScrollArea(m_pConfigPageBody);
    m_pHotKeysPage->setObjectName("m_pHotKeysPage");
    m_pHotKeysPage->setFixedHeight(320);
    m_pHotKeysPage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pHotKeysPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent, because setWidget below hands it to the scroll area, which then
    // owns it and everything placed on it.
    m_pHotKeysContainer = new QWidget();
    m_pHotKeysContainer->setObjectName("m_pHotKeysContainer");
    // The explicit size is needed: the container has no layout, and setWidget would otherwise size
    // it from its hint. A further row at the bottom needs a larger height here.
    m_pHotKeysContainer->resize(540, 350);
    for (const HotKeyRow& row : kHotKeyRows) {
        // Rows are 30 apart: row 0 stands at y 20 and row 9 at 20 + 30 * 9 = 290.
        const int y = 20 + 30 * row.row;
        // Captions end 10 pixels before their editor: 10 + 110 = 120 on the left, with the editor
        // at 130. On the right, 280 + 120 = 400, with the editor at 410. The restore-speed caption
        // gets 20 more pixels on its left side, 260 + 140 = 400, so its right edge still lines up
        // with the others.
        QRect geometry(10, y, 110, 20);
        if (row.right)
            geometry = row.action == HOTKEY_RESTORE_SPEED ? QRect(260, y, 140, 20)
                                                          : QRect(280, y, 120, 20);
        m_pHotKeyLabels[row.action] = RightAlignedLabel(m_pHotKeysContainer, row.label, geometry);
    }
    // Editors are created in table order, which is also Qt's default tab order, so moving rows in
    // the table changes the order of the editors for the keyboard too.
    for (const HotKeyRow& row : kHotKeyRows)
        m_pHotKeyEdits[row.action] =
            Place<CHotKeyEdit>(m_pHotKeysContainer, row.editor,
                               QRect(row.right ? 410 : 130, 20 + 30 * row.row, 131, 21));
    // Takes the place of row 9 in the right column (y 290), which is free because that column ends
    // at row 8. A tenth entry on the right would collide with it.
    m_pBtnResetHotKeys =
        Place<QPushButton>(m_pHotKeysContainer, "m_pBtnResetHotKeys", {380, 290, 75, 23});
    m_pBtnResetHotKeys->setFocusPolicy(Qt::NoFocus);
    m_pHotKeysPage->setWidget(m_pHotKeysContainer);
    verticalLayout_3->addWidget(m_pHotKeysPage);
}

// Groups the buttons and fills the language-independent list. The groups are created without a
// parent, so destroying the dialog's child objects does not delete them; they need their own
// deletion.
bool CPlayerSetDlg::InitControls()
{
    m_pBtnMinimize->setVisible(false);
    m_pBtnMaximize->setVisible(false);
    if (!m_pPageBtnGroup)
        m_pPageBtnGroup = new QButtonGroup();
    // No ids are passed, so Qt assigns negative ones (-2, -3, -4). They do not match the Page
    // values, which is why a page has to be found by comparing the button itself.
    for (QAbstractButton* button : {m_pBtnCommonConfig, m_pBtnCapPic, m_pBtnHotKeys})
        m_pPageBtnGroup->addButton(button);
    // All five radio buttons share one parent, and Qt would by default treat them as a single
    // exclusive set. Two groups make two independent choices: picking a locate mode leaves the top
    // mode as it is.
    m_pTopModeGroup = new QButtonGroup();
    m_pTopModeGroup->setExclusive(true);
    for (QAbstractButton* button : {m_pRadioPlayTop, m_pRadioNeverTop, m_pRadioAlwaysTop})
        m_pTopModeGroup->addButton(button);
    m_pLocateModeGroup = new QButtonGroup();
    m_pLocateModeGroup->setExclusive(true);
    for (QAbstractButton* button : {m_pRadioLocateTimeStamp, m_pRadioLocateFrameNum})
        m_pLocateModeGroup->addButton(button);
    // Picture formats are the same words in every language.
    m_pComboSaveType->addItems({"BMP", "JPEG"});
    // The continuous-capture modes are language texts: RetranslateUi fills them.
    return true;
}

// The base class runs first, and the changes below adjust the frame it provides.
bool CPlayerSetDlg::InitBkgs()
{
    CustomDialog::InitBkgs();
    // The frame's Apply button: OK applies already.
    m_pBtnBaseApply->setVisible(false);
    // Style sheet rules with an id selector match the object name, so this name decides which of
    // them reach the title bar.
    m_pTitleBar->setObjectName("m_pTitleBarContainer");
    m_pConfigPageHead->setObjectName("m_pConfigPageHead");
    return true;
}

// Can run again at each language change: texts are replaced in place and the mode list is rebuilt.
// The parameter is unused; the texts go to this dialog's own widgets.
void CPlayerSetDlg::RetranslateUi(QWidget* /*dialog*/)
{
    ReTranslateUI(this);
    QFont font(CLanguageParser::CurrentLanguageTypeStr());
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    SetTitleText(dialogs::Text("IDS_PlaySetDlg_PlayerSetting", "Player Setting"));
    const std::tuple<CSkinButton*, const char*, const char*> pages[] = {
        {m_pBtnCommonConfig, "IDS_PlaySetDlg_Basic", "General"},
        {m_pBtnCapPic, "IDS_Global_Capture", "Capture"},
        {m_pBtnHotKeys, "IDS_PlaySetDlg_HotKeys", "HotKey"}};
    for (const auto& [button, key, english] : pages) {
        const QString text = dialogs::Text(key, english);
        button->SetToolTipText(text);
        // Leaves the upper part of the button to its picture. setTop moves only the top edge, so a
        // 50 x 64 button gets its caption in y 36 to 63, 28 pixels high. The size is already right
        // before the first layout pass, because setFixedSize resizes at once.
        QRect caption = button->rect();
        caption.setTop(36);
        button->SetCustomText(text, caption, font);
    }
    m_pLabelTopMode->setText(dialogs::Text("IDS_MainWnd_TopDiaplay", "Top Display") + " :");
    m_pRadioPlayTop->setText(dialogs::Text("IDS_MainWnd_PlayTop", "Play Top"));
    m_pRadioNeverTop->setText(dialogs::Text("IDS_MainWnd_NeverTop", "Never Top"));
    m_pRadioAlwaysTop->setText(dialogs::Text("IDS_MainWnd_AlwaysTop", "Always Top"));
    m_pLabelPlayLocateMode->setText(
        dialogs::Text("IDS_PlaySetDlg_PlayLocateMode", "Play Locate Mode") + " :");
    m_pRadioLocateTimeStamp->setText(
        dialogs::Text("IDS_PlaySetDlg_TimeStampLocate", "Locate Time Stamp"));
    m_pRadioLocateFrameNum->setText(dialogs::Text("IDS_PlaySetDlg_FrameLocate", "Locate Frame"));
    m_pCheckExitSavePlaylistFiles->setText(
        dialogs::Text("IDS_PlaySetDlg_ExitSavePlaylistFiles", "Exit Save Playlist Files"));
    m_pCheckStartHardDecode->setText(
        dialogs::Text("IDS_PlaySetDlg_StartHardDecodeEngine", "Start Hard Decode Engine"));
    m_pCheckExitSavePlayProgress->setText(
        dialogs::Text("IDS_PlaySetDlg_ExitSavePlayProgress", "Exit Save Play Progress"));
    m_pCheckAutoAddSimilarFiles->setText(
        dialogs::Text("IDS_PlaySetDlg_AutoAddSimilarFiles", "Auto Add Similar Files"));
    m_pCheckAutoShowGuide->setText(
        dialogs::Text("IDS_PlaySetDlg_AutoShowGuide", "Auto Show Guide"));
    const QString restore = dialogs::Text("IDS_PlaySetDlg_ResetDefaultSetting", "Restore");
    for (QPushButton* button : {m_pBtnResetCommon, m_pBtnResetCapPic, m_pBtnResetHotKeys})
        button->setText(restore);
    m_pLabelOutputType->setText(dialogs::Text("IDS_PlaySetDlg_OutputConfig_2", "Output Config"));
    m_pLabelSaveType->setText(dialogs::Text("IDS_PlaySetDlg_Format_2", "Format"));
    m_pLabelSaveFolder->setText(dialogs::Text("IDS_PlaySetDlg_SavePath", "Save Path"));
    m_pBtnCapSaveFolder->setText(dialogs::Text("IDS_Global_Browse", "Browse"));
    m_pLabelConCapSet->setText(
        dialogs::Text("IDS_PlaySetDlg_ConCapConfig_2", "Continuous Capture Config"));
    m_pLabelConCapMode->setText(dialogs::Text("IDS_MainWnd_ConCapPicMode_2", "Mode"));
    m_pLabelConCapSpace->setText(dialogs::Text("IDS_PlaySetDlg_ConCapGap_2", "Gap"));
    m_pLabelConCapMaxNum->setText(
        dialogs::Text("IDS_PlaySetDlg_ConCapMaxNum_2", "Max Frame Number"));
    // Clearing drops the selection to -1 and the first addItem makes index 0 current, so the box
    // ends on "By time" whatever was chosen before. The record's mode has to be set after this
    // call. The order of the items is their meaning: index 0 is time, index 1 is frame, as
    // ShowConCapUnit expects.
    m_pComboConCapMode->clear();
    m_pComboConCapMode->addItem(dialogs::Text("IDS_MainWnd_ConCapPicMode_ByTime", "By time"));
    m_pComboConCapMode->addItem(
        dialogs::Text("IDS_MainWnd_ConCapPicMode_ByFrame", "By frame index"));
    // Called directly so that the unit is also translated when no index signal arrives.
    ShowConCapUnit(m_pComboConCapMode->currentIndex());
    for (const HotKeyRow& row : kHotKeyRows)
        m_pHotKeyLabels[row.action]->setText(dialogs::Text(row.key, row.english));
}

// Any other index, such as the -1 of an emptied combo box, leaves the current unit standing.
void CPlayerSetDlg::ShowConCapUnit(int index)
{
    if (index == 0)
        m_pLabelConCapUnit->setText(dialogs::Text("IDS_MainWnd_Locate_UnitSecond", "Second"));
    else if (index == 1)
        m_pLabelConCapUnit->setText(dialogs::Text("IDS_MainWnd_Locate_UnitFrameIndex", "Frame"));
}

// Reads pictures and colours into members first and hands them to the buttons afterwards. If the
// dialog's style sheet cannot be applied, the earlier pictures and colours stay in use, though the
// base class has already been updated.
void CPlayerSetDlg::UpdateSkin()
{
    CustomDialog::UpdateSkin();
    if (!dialogs::ApplySkinStyleSheet(this, kSkinGroup))
        return;
    SkinManager* skin = SkinManager::GetInstance();
    for (int i = 0; i < int(m_strPagePics.size()); ++i)
        m_strPagePics[i] = skin->GetOtherResPath(kSkinGroup, i);
    m_clrPageText = skin->GetResColor(kSkinGroup, 9);
    m_clrPageTextActive = skin->GetResColor(kSkinGroup, 10);
    // A skin update may arrive before SetupUi has made the buttons. The one test covers all three,
    // as they are created in the same loop.
    if (!m_pBtnCommonConfig)
        return;
    // The buttons must keep this order, since the pictures are handed over as one plain array with
    // no link to a particular button.
    dialogs::SkinPictureButtons({m_pBtnCommonConfig, m_pBtnCapPic, m_pBtnHotKeys},
                                m_strPagePics.data(), m_clrPageText, m_clrPageTextActive);
}
