// The language of the window: loading a language table and giving every text of the window, its
// menus and the windows it keeps the new language.
#include "CMirovoDlg.h"

#include <QCoreApplication>
#include <QLabel>

#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CPlayWndLayoutMenu.h"
#include "CPlaylist.h"
#include "EagleEyeCtrlBar.h"
#include "LanguageText.h"
#include "MainMenus.h"
#include "MenuEntries.h"
#include "PictureDialogs.h"
#include "PlayListSearchBar.h"
#include "PlaylistMenus.h"
#include "SettingsEditor.h"
#include "SliderTips.h"
#include "SyncPanels.h"
#include "ToolLauncher.h"

bool CMirovoDlg::On_ChangeLanguage(int language)
{
    if (!CLanguageParser::GetInstance()->LoadStringFile(language))
        return false;
    m_config.setting.Language = language;
    return RetranslateUi();
}

bool CMirovoDlg::RetranslateUi()
{
    // The product name has no entry in the language tables.
    setWindowTitle(QCoreApplication::translate("pThis", "Mirovo"));
    m_pLabMainWndTitle->setText("Mirovo");
    QString listTitle;
    CLanguageParser::FindString("IDS_Global_Playlist", listTitle, "Playlist");
    m_pLabPlaylistTitle->setText(listTitle);
    RetranslateMenus();
    // Play-list commands; image commands and dialogs; the windows they open.
    m_pPlaylistMenus->RetranslateUi();
    RetranslateDialogMenuEntries();
    RetranslateOwnedWindows();
    return UpdateCtrlTexts();
}

bool CMirovoDlg::RetranslateMenus()
{
    m_pMainMenus->Retranslate();
    m_pActUserManual->setText(LanguageText("IDS_Global_UserManual", "User Manual"));
    menuentries::RelabelEntries(this);
    return true;
}

bool CMirovoDlg::RetranslateOwnedWindows()
{
    m_pSettings->RetranslateUi();
    m_pTools->RetranslateUi();
    if (m_pPlayWndLayoutPopup != nullptr)
        m_pPlayWndLayoutPopup->RetranslateUi(m_pPlayWndLayoutPopup);
    if (m_pPictureDialogs != nullptr)
        m_pPictureDialogs->RetranslateUi();
    m_pSyncPanels->RetranslateUi();
    m_pDlgShow->RetranslateUi();
    if (m_pPlaylist != nullptr)
        m_pPlaylist->UpdateItemsUI();
    if (m_pPlayListSearchBar != nullptr)
        m_pPlayListSearchBar->RetranslateUi();
    if (m_pSliderTips != nullptr)
        m_pSliderTips->RetranslateUi();
    if (m_pEagleEyeCtrlBar != nullptr)
        m_pEagleEyeCtrlBar->RetranslateUi();
    return true;
}
