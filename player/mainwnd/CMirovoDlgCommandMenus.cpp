// The menu entries that open the main window's dialogs and run its capture, repeat and locate
// commands: the image menu around the picture sub-menus and the single entries that the
// play-window menu shows, and their texts.
#include <QActionGroup>
#include <QMenu>

#include "CMirovoDlg.h"
#include "ImageMenus.h"
#include "LanguageText.h"
#include "QMenuEx.h"

namespace {
// The action is named by member pointer, not by address, so a static table stays valid although
// the actions are made later; the pointer is followed only when the texts are set.
struct EntryText {
    QAction* CMirovoDlg::*member;
    const char* key;
    const char* english;
};
}  // namespace

// Each new action is stored through its member pointer and has the window as parent, so Qt deletes
// it along with the window. The members must not be used before this has run.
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
    // These three stand for a state that is on or off; PreparePlayWndRightMenu sets their marks
    // each time the context menu opens.
    for (QAction* checkable : {m_pActConCapPic, m_pActPartZoom, m_pActABRepeat})
        checkable->setCheckable(true);
    // ImageMenus has to exist before the image menu is filled, because the rotate and overlay
    // sub-menus are taken from it.
    m_pImageMenus = new ImageMenus(this, m_pDlgShow);
    m_pImageCtrlMenu = new QMenuEx(this);
    m_pImageCtrlMenu->setObjectName("m_pImageCtrlMenu");
    m_pImageCtrlMenu->addMenu(m_pImageMenus->RotateMenu());
    m_pImageCtrlMenu->addSeparator();
    m_pImageCtrlMenu->addAction(m_pActColorAdjust);
    m_pImageCtrlMenu->addSeparator();
    m_pImageCtrlMenu->addAction(m_pActWatermark);
    m_pImageCtrlMenu->addMenu(m_pImageMenus->OverlayMenu());
    return true;
}

// These actions carry no text key as a property, so RetranslatePlayWndMenus passes them over and
// this table supplies their texts instead. CreateDialogMenuEntries must have run first, as every
// member in the table is dereferenced.
bool CMirovoDlg::RetranslateDialogMenuEntries()
{
    static const EntryText kEntries[] = {
        {&CMirovoDlg::m_pActSetting, "IDS_Global_Setting", "Setting"},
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
    // The texts are looked up anew on each call, so after a change of language another call is
    // enough and no action has to be rebuilt.
    for (const EntryText& entry : kEntries)
        (this->*entry.member)->setText(LanguageText(entry.key, entry.english));
    // The image menu is a QMenu, not an action, so it cannot be in the table and gets its title
    // here.
    m_pImageCtrlMenu->setTitle(LanguageText("IDS_PlaySetDlg_ImageControl", "Image Control"));
    return true;
}
