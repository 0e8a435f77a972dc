// The main window's core: its life, the one instance, and the state its parts read (the selected
// window, the play state, synchronized play, what the play-window menu shows).
#include "CMirovoDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QKeySequence>

#include "AboutDlg.h"
#include "CDlgShow.h"
#include "CPlaylist.h"
#include "PlayState.h"
#include "SettingsEditor.h"
#include "SkinManager.h"
#include "SyncPanels.h"
#include "ToolLauncher.h"

CMirovoDlg::CMirovoDlg(QWidget* parent) : QDialog(parent)
{
    SetDefaultPlayerSetting(&m_config);
    m_pTools = new ToolLauncher(this, m_config);
    m_pSettings = new SettingsEditor(this, m_config);
    m_pSyncPanels = new SyncPanels(this, this);
    s_pInstance = this;
}

CMirovoDlg::~CMirovoDlg()
{
    QCoreApplication::instance()->removeEventFilter(this);
    // The play list empties itself when the form is destroyed, after this window's own part.
    if (m_pPlaylist != nullptr)
        disconnect(m_pPlaylist, nullptr, this, nullptr);
    if (SkinManager* skin = SkinManager::PeekInstance())
        skin->DelObserver(this);
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

PlayWndMenu::WindowState CMirovoDlg::PlayWndMenuState() const
{
    PlayWndMenu::WindowState state;
    state.topMode = m_nTopMode;
    state.playMode = m_nPlayMode;
    state.fullScreen = m_bFullScreen;
    state.mute = m_bMute;
    return state;
}

bool CMirovoDlg::PreparePlayWndRightMenu()
{
    return m_pPlayWndMenu != nullptr && m_pPlayWndMenu->Prepare(PlayWndMenuState());
}

bool CMirovoDlg::ShowPlayWndRightMenu()
{
    return m_pPlayWndMenu != nullptr && m_pPlayWndMenu->Popup(PlayWndMenuState(), QCursor::pos());
}

bool CMirovoDlg::On_ShowAboutDlg()
{
    AboutDlg dlg(this);
    if (!dlg.Init())
        return false;
    dlg.resize(350, 200);
    dlg.exec();
    return true;
}

QString CMirovoDlg::GetVolumeUpHotKeyText() const
{
    return QKeySequence(m_config.setting.HotKeys[HOTKEY_VOLUME_UP])
        .toString(QKeySequence::NativeText);
}

bool CMirovoDlg::On_Exit()
{
    close();
    return true;
}

void CMirovoDlg::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program; the event loop's caller saves and tears down.
    event->accept();
    QDialog::closeEvent(event);
}

int CMirovoDlg::GetSelWndIndex()
{
    return m_pDlgShow != nullptr ? m_pDlgShow->GetSelWndIndex() : 0;
}

int CMirovoDlg::GetPlayState()
{
    return m_pDlgShow != nullptr ? m_pDlgShow->GetPlayState() : 0;
}

bool CMirovoDlg::IsSyncPlay()
{
    return m_pDlgShow != nullptr && m_pDlgShow->IsSyncPlay();
}

bool CMirovoDlg::AnyWindowShown() const
{
    for (int i = 0; i < kMaxPlayWnds; ++i) {
        if (playstate::IsActive(m_pDlgShow->GetWndPlayState(i)))
            return true;
    }
    return false;
}
