/*
 * Manages two panels for synchronized playback, one docked and one for full screen, and passes
 * them the same data. Create has to succeed before ShowDocked, which uses both panels unchecked;
 * the other methods skip a panel that does not exist. File information goes to hidden panels too,
 * while play time and ruler drawing go only to visible ones.
 */
#include "SyncPanels.h"

#include <QWidget>

#include "SyncPlayProgressDlg.h"
#include "SyncPlayProgressFullScreenDlg.h"
#include "SyncRulerFile.h"

namespace {
// Makes a hidden panel of `window` into `*member` on first use, its `signal` relayed as `relay`.
template <class Panel, class Signal, class Relay>
bool CreatePanel(QWidget* window, SyncPlayHost* host, Panel** member, Signal signal,
                 SyncPanels* panels, Relay relay)
{
    // Makes a repeated Create harmless: an existing panel is kept and its signal is not connected
    // twice.
    if (*member != nullptr)
        return true;
    auto* panel = new Panel(window);
    panel->hide();
    panel->SetMainWnd(host);
    // A panel that fails is deleted and the member stays null, so the next call tries again. After
    // success the parent window owns the panel.
    if (!panel->Init()) {
        delete panel;
        return false;
    }
    QObject::connect(panel, signal, panels, relay);
    *member = panel;
    return true;
}
}  // namespace

SyncPanels::SyncPanels(QWidget* window, SyncPlayHost* host)
    : QObject(window), m_pWindow(window), m_pHost(host)
{
}

bool SyncPanels::Create()
{
    // Stops at the first failure. If the docked panel succeeds and the other fails, the docked one
    // stays, and a later call makes only the missing one.
    return CreatePanel(m_pWindow, m_pHost, &m_pDocked, &SyncPlayProgressDlg::Sig_SyncPlayLocate,
                       this, &SyncPanels::Sig_SyncPlayLocate) &&
           CreatePanel(m_pWindow, m_pHost, &m_pFullScreen,
                       &SyncPlayProgressFullScreenDlg::Sig_CancelSyncPlay, this,
                       &SyncPanels::Sig_CancelSyncPlay);
}

bool SyncPanels::DockedVisible() const
{
    return m_pDocked != nullptr && m_pDocked->isVisible();
}

void SyncPanels::HideAll()
{
    if (m_pDocked != nullptr)
        m_pDocked->hide();
    if (m_pFullScreen != nullptr)
        m_pFullScreen->hide();
}

void SyncPanels::ShowDocked(QPoint topLeft, int width)
{
    // The docked panel is a window of its own that hangs directly under the main window.
    m_pDocked->resize(width, m_pDocked->height());
    // The caller gives the place in screen coordinates, as for any top-level window.
    m_pDocked->move(topLeft);
    m_pFullScreen->hide();
    m_pDocked->show();
}

void SyncPanels::DockFullScreenPanel()
{
    if (m_pFullScreen == nullptr)
        return;
    // With this flag the panel is a child inside its parent instead of a top-level window. Qt
    // hides a widget whose flags change, but does nothing when they are already set, so the hide
    // below covers that case.
    m_pFullScreen->setWindowFlags(Qt::SubWindow);
    m_pFullScreen->hide();
}

void SyncPanels::SetSyncInfo(const std::vector<SyncRulerFile>& files, const FILE_INFO_SYNC* first,
                             const FILE_INFO_SYNC* second)
{
    // Given regardless of visibility, so a panel shown later already has its files.
    if (m_pDocked != nullptr)
        m_pDocked->SetSyncInfo(&files, first, second);
    if (m_pFullScreen != nullptr)
        m_pFullScreen->SetSyncInfo(&files, first, second);
}

void SyncPanels::ResetSyncInfo()
{
    if (m_pDocked != nullptr)
        m_pDocked->ResetSyncInfo();
    if (m_pFullScreen != nullptr)
        m_pFullScreen->ResetSyncInfo();
}

void SyncPanels::SetCurPlayTime(const KNTR4_SYSTEM_TIME* time)
{
    // A hidden panel misses these times and gets its next one only after it is shown.
    if (m_pDocked != nullptr && m_pDocked->isVisible())
        m_pDocked->SetCurPlayTime(time);
    if (m_pFullScreen != nullptr && m_pFullScreen->isVisible())
        m_pFullScreen->SetCurPlayTime(time);
}

void SyncPanels::DrawTimeRulers()
{
    if (m_pDocked != nullptr && m_pDocked->isVisible())
        m_pDocked->DrawTimeRuler();
    if (m_pFullScreen != nullptr && m_pFullScreen->isVisible())
        m_pFullScreen->DrawTimeRuler();
}

void SyncPanels::RetranslateUi()
{
    if (m_pDocked != nullptr)
        m_pDocked->RetranslateUi();
    if (m_pFullScreen != nullptr)
        m_pFullScreen->RetranslateUi();
}
