// The main window's modes and small window commands: the main menu, minimise and the own maximise
// of the frameless window, the play-window size modes, display on top, the aspect ratio, the grid
// layout with its popup, the play-list column, the languages, and the reaction to a new selected
// window or a finished file index.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "CPlayWndLayoutMenu.h"
#include "LanguageText.h"
#include "MainMenus.h"
#include "PlayState.h"
#include "PlayWndMenu.h"
#include "PopupPlacement.h"
#include "SyncPanels.h"
#include "SyncPlayProgressDlg.h"
#include "WindowGeometry.h"

namespace {
constexpr QSize kMinimumSize(914, 565);

// The place of `action` among the entries of `choice` of the play-window menu; -1 before the menu
// is built.
int EntryOf(const PlayWndMenu* menu, PlayWndMenu::Choice choice, const QAction* action)
{
    return menu != nullptr ? menu->EntryIndex(choice, action) : -1;
}
}  // namespace

QString CMirovoDlg::LanguageName(int id)
{
    return MainMenus::LanguageName(id);
}

// Excludes panels and docks of the desktop, so maximizing to it leaves them uncovered. Without a
// screen it still returns a usable, non-empty rectangle.
QRect CMirovoDlg::AvailableGeometry() const
{
    const QScreen* own = screen();
    return own != nullptr ? own->availableGeometry() : QRect(QPoint(0, 0), kMinimumSize);
}

bool CMirovoDlg::On_ShowMainMenu()
{
    if (m_pBtnMainMenu == nullptr || m_pMainMenus == nullptr)
        return false;
    m_pMainMenus->ShowMain(
        popupplacement::ScreenPoint(m_pBtnMainMenu, QPoint(0, m_pBtnMainMenu->height())),
        m_config.setting.Language, m_pDlgShow != nullptr && m_pDlgShow->IsSyncPlay());
    return true;
}

bool CMirovoDlg::On_ShowMinimized()
{
    showMinimized();
    return On_UpdateCtrlsState();
}

// A toggle over the window's own m_bMaximized flag, not Qt's maximized state. Callers that want a
// definite state must test the flag first, as On_SwitchPlayWndPrecentMode does.
bool CMirovoDlg::On_ShowMaximized()
{
    if (m_bMaximized) {
        setGeometry(m_rcNormalGeometry);
        m_bMaximized = false;
        setSizeGripEnabled(true);
    } else {
        // Has to be saved before setGeometry below, since it is what the next toggle restores.
        m_rcNormalGeometry = geometry();
        QRect target = AvailableGeometry();
        // Room under the window for the docked panel of synchronized playback.
        if (IsSyncPlay() && m_pSyncPanels->Docked() != nullptr)
            target.setHeight(target.height() - m_pSyncPanels->Docked()->height());
        // With 1040 pixels available and a docked panel 120 high, the window becomes 920 high and
        // the panel fits below it.
        setGeometry(target);
        m_bMaximized = true;
        setSizeGripEnabled(false);
    }
    return On_UpdateCtrlsState();
}

bool CMirovoDlg::On_SwitchPlayWndPrecentMode(QAction* action)
{
    if (m_pDlgShow == nullptr)
        return false;
    const int sel = m_pDlgShow->GetSelWndIndex();
    // The main window is resized around one picture, so this works only when a single window fills
    // the play area, either as the only one or maximized, and is active.
    if ((m_pDlgShow->GetPlayWndNum() > 1 && !m_pDlgShow->IsSelWndMaximized()) ||
        !playstate::IsActive(m_pDlgShow->GetWndPlayState(sel)))
        return false;
    int w = 0, h = 0;
    if (!m_pDlgShow->GetWndScaledPictureSize(sel, &w, &h) || w == 0 || h == 0)
        return false;
    // Factor num / den and the size mode of each entry.
    struct Size {
        int num, den, mode;
    };
    // Indexed by the entry's place in the menu, so the order must match the menu's size entries.
    // Entry 2, for example, is factor 1/2 with mode 3.
    const Size sizes[] = {{2, 1, 2}, {1, 1, 1}, {1, 2, 3}, {1, 4, 4}};
    const int entry = EntryOf(m_pPlayWndMenu, PlayWndMenu::kSize, action);
    if (entry < 0)
        return false;
    const Size& size = sizes[entry];
    // Measures what surrounds the play area, counting 4 pixels of the area itself as frame. A
    // window 1000 wide with a play area of 800 gives 1000 - 796 = 204.
    const QSize frame(width() - (m_pDlgShow->width() - 4), height() - (m_pDlgShow->height() - 4));
    const windowgeometry::SizeTarget target = windowgeometry::PlayWndSizeGeometry(
        frame, QSize(w, h), size.num, size.den, kMinimumSize, AvailableGeometry());
    if (target.maximize) {
        if (!m_bMaximized)
            On_ShowMaximized();
    } else {
        // Restores first so that the flag and the size grip match the new geometry. Otherwise the
        // window would still count as maximized, and the next toggle would throw the chosen size
        // away.
        if (m_bMaximized)
            On_ShowMaximized();
        setGeometry(target.geometry);
    }
    m_pDlgShow->SetWndPrecentMode(sel, size.mode);
    return true;
}

bool CMirovoDlg::SetTopMode(int mode)
{
    bool onTop = false;
    switch (mode) {
        case 2:
            onTop = true;
            break;
        case 0:
            onTop = false;
            break;
        case 1:
            if (m_pDlgShow == nullptr)
                return false;
            onTop = AnyWindowShown();
            break;
        default:
            return false;
    }
    m_nTopMode = mode;
    if (onTop != m_bOnTopApplied) {
        // Changing a flag recreates the native window hidden; it comes back where it was.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown)
            show();
        m_bOnTopApplied = onTop;
    }
    activateWindow();
    On_UpdateCtrlsState();
    return true;
}

// Leaves full screen once no window is shown. The flag is tested first so that On_FullScreen runs
// only while full screen is on.
bool CMirovoDlg::FollowPlayState()
{
    if (m_pDlgShow == nullptr)
        return false;
    if (!AnyWindowShown() && m_bFullScreen)
        On_FullScreen();
    // Mode 1 depends on the windows' state, so it is evaluated again here; modes 0 and 2 are fixed
    // and need no update.
    if (m_nTopMode == 1)
        SetTopMode(1);
    return true;
}

bool CMirovoDlg::On_SwitchTopMode(QAction* action)
{
    // Menu order differs from the mode numbers: the first entry is mode 1, on top while playing,
    // the second is 0, never, and the third is 2, always.
    const int modes[] = {1, 0, 2};
    const int entry = EntryOf(m_pPlayWndMenu, PlayWndMenu::kTopMode, action);
    return entry >= 0 && SetTopMode(modes[entry]);
}

bool CMirovoDlg::On_SwitchImageScaleMode(QAction* action)
{
    if (m_pDlgShow == nullptr)
        return false;
    const int modes[] = {1, 2, 3, 0};
    // EntryOf gives -1 for an unbuilt menu, and the test below keeps that from indexing the table.
    const int entry = EntryOf(m_pPlayWndMenu, PlayWndMenu::kAspect, action);
    return entry >= 0 &&
           m_pDlgShow->SetWndImageScaleMode(m_pDlgShow->GetSelWndIndex(), modes[entry]);
}

bool CMirovoDlg::On_SwitchLayoutMode(QAction* action)
{
    // Window counts in menu order, so the third entry selects a grid of 9.
    const int counts[] = {1, 4, 9, 16};
    const int entry = EntryOf(m_pPlayWndMenu, PlayWndMenu::kLayout, action);
    return entry >= 0 && On_ChangePlayWndNum(counts[entry]);
}

bool CMirovoDlg::On_ChangePlayWndNum(int count)
{
    if (m_pDlgShow == nullptr)
        return false;
    // A maximized selected window is put back into the grid before the count changes, so the new
    // layout does not start from the maximized state.
    if (m_pDlgShow->IsSelWndMaximized())
        m_pDlgShow->SwitchSelWndMaximized();
    m_pDlgShow->SetPlayWndNum(count);
    On_UpdateCtrlsState();
    if (m_pPlayWndLayoutPopup != nullptr)
        m_pPlayWndLayoutPopup->hide();
    return true;
}

bool CMirovoDlg::On_ShowSelectMultiWndsDlg()
{
    // Built on first use and then kept, with this window as its parent and owner. The connection
    // is therefore made just once.
    if (m_pPlayWndLayoutPopup == nullptr) {
        m_pPlayWndLayoutPopup = new CPlayWndLayoutMenu(this);
        m_pPlayWndLayoutPopup->Init();
        // Its buttons take no focus, so only a popup closes reliably when the user clicks away.
        m_pPlayWndLayoutPopup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        // Keeps the click that closes the popup from being passed on to the widget beneath. A
        // click on the layout button would otherwise close the popup and open it again at once.
        m_pPlayWndLayoutPopup->setAttribute(Qt::WA_NoMouseReplay);
        connect(m_pPlayWndLayoutPopup, &CPlayWndLayoutMenu::Sig_ChangePlayWndNum, this,
                &CMirovoDlg::On_ChangePlayWndNum);
    }
    if (m_pDlgShow != nullptr)
        m_pPlayWndLayoutPopup->SetCurPlayWndNum(m_pDlgShow->GetPlayWndNum());
    popupplacement::ToggleUnder(m_pPlayWndLayoutPopup, m_pBtnLayout);
    return true;
}

bool CMirovoDlg::On_ShowHidePlaylist()
{
    if (m_pPlaylistCtrlContainer == nullptr)
        return false;
    // isHidden reports the column's own state, even when the main window itself is not visible, so
    // the toggle stays correct then. isVisible would be false in that case.
    m_bPlaylistShown = m_pPlaylistCtrlContainer->isHidden();
    m_pPlaylistCtrlContainer->setVisible(m_bPlaylistShown);
    return On_UpdateCtrlsState();
}

bool CMirovoDlg::On_ChangeLanguageCN_EN()
{
    // A reference, so the swap changes the configuration itself. 0 becomes 1 and 1 becomes 0; any
    // other language id stays, and its strings are loaded again.
    int& language = m_config.setting.Language;
    if (language == 0 || language == 1)
        language = 1 - language;
    CLanguageParser::GetInstance()->LoadStringFile(language);
    RetranslateUi();
    return true;
}

bool CMirovoDlg::On_SwitchLanguage(QAction* action)
{
    if (action == nullptr || m_pMainMenus == nullptr)
        return false;
    const int id = action->data().toInt();
    // Choosing the language already in use counts as success but skips the reload.
    if (id == m_config.setting.Language)
        return true;
    return On_ChangeLanguage(id);
}

bool CMirovoDlg::RetranslateLanguageMenu()
{
    return m_pMainMenus != nullptr && m_pMainMenus->RetranslateLanguages();
}

bool CMirovoDlg::On_FileRefCreated(int index)
{
    if (m_pDlgShow == nullptr)
        return false;
    // The controls reflect the selected window, so an index finished for another window changes
    // nothing on them yet.
    if (index == m_pDlgShow->GetSelWndIndex())
        On_UpdateCtrlsState();
    return true;
}

// Silences every window first and then turns on the new one, so the previously selected window
// need not be known. When muted, all of them stay silent.
bool CMirovoDlg::On_ChangeSelectWnd(int index)
{
    if (m_pDlgShow == nullptr)
        return false;
    // Only the selected window is heard.
    for (int i = 0; i < kMaxPlayWnds; ++i)
        m_pDlgShow->SetWndVolume(i, false, 0, false);
    if (!m_bMute)
        m_pDlgShow->SetWndVolume(index, true, m_nVolume, false);
    // The rulers mark the selected window's file.
    m_pSyncPanels->DrawTimeRulers();
    UpdateSRUI();
    On_UpdateCtrlsState();
    On_PlayerTimer();
    return true;
}
