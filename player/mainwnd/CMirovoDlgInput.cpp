// The main window's own input: dragging the frameless window by its title bar, the hot keys, the
// mouse relay of the play area, handing dragged files and play-list rows on and opening what a
// drop lists, the search bar and the play-mode menu, and the fisheye PTZ commands.
#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "CCustomSlider.h"
#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlaylist.h"
#include "FileDrops.h"
#include "HotKeyCode.h"
#include "LanguageText.h"
#include "MainMenus.h"
#include "OpenInfo.h"
#include "PlayCommands.h"
#include "PlayListSearchBar.h"
#include "PlayState.h"
#include "PlaylistCtrlBar.h"
#include "PopupPlacement.h"
#include "SyncPanels.h"
#include "SyncPlayProgressFullScreenDlg.h"

namespace {
// Mapping the corner to the screen lets the result be compared with an event's globalPosition(),
// whichever widget received the event.
QRect ScreenRect(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}
}  // namespace

// HotKeySlotOf tries the slots in this order and the first match wins: if HOTKEY_STOP and
// HOTKEY_EXIT hold the same code, the key stops and never exits. A slot left out would never be
// matched.
const int CMirovoDlg::kHotKeyOrder[HOTKEY_COUNT] = {
    HOTKEY_OPEN_FILES,
    HOTKEY_OPEN_FOLDER,
    HOTKEY_OPEN_URL,
    HOTKEY_PLAY_OR_PAUSE,
    HOTKEY_STOP,
    HOTKEY_FRAME_FORWARD,
    HOTKEY_FRAME_BACKWARD,
    HOTKEY_FAST,
    HOTKEY_SLOW,
    HOTKEY_RESTORE_SPEED,
    HOTKEY_VOLUME_UP,
    HOTKEY_VOLUME_DOWN,
    HOTKEY_FISHEYE_EXPANSION,
    HOTKEY_GOTO_BEGIN,
    HOTKEY_GOTO_END,
    HOTKEY_CAP_PIC,
    HOTKEY_FULL_SCREEN,
    HOTKEY_REPEAT_AB,
    HOTKEY_EXIT,
};

// The dialog's own key handling would close the window on Escape; every key goes to the hot keys.
void CMirovoDlg::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    On_KeyPressEvent(event);
}

// Runs the command bound to the key. A key bound to nothing still gives true; false comes back for
// a null event, or for the fisheye key while there is no play area.
bool CMirovoDlg::On_KeyPressEvent(QKeyEvent* event)
{
    if (event == nullptr)
        return false;
    // Checked before the hot-key table, so a command bound to Escape can only run outside full
    // screen.
    if (event->key() == Qt::Key_Escape && m_bFullScreen) {
        On_FullScreen();
        return true;
    }
    const int slot = HotKeySlotOf(event);
    if (slot >= 0) {
        switch (slot) {
            case HOTKEY_OPEN_FILES:
                On_OpenFiles();
                break;
            case HOTKEY_OPEN_FOLDER:
                On_OpenFolder();
                break;
            case HOTKEY_OPEN_URL:
                On_OpenURL();
                break;
            case HOTKEY_PLAY_OR_PAUSE:
                On_PlayOrPause();
                break;
            case HOTKEY_STOP:
                On_Stop();
                break;
            case HOTKEY_FRAME_FORWARD:
                On_FrameForward();
                break;
            case HOTKEY_FRAME_BACKWARD:
                On_FrameBackward();
                break;
            case HOTKEY_FAST:
                On_Fast();
                break;
            case HOTKEY_SLOW:
                On_Slow();
                break;
            case HOTKEY_RESTORE_SPEED:
                m_pPlayCommands->RestoreCommonSpeed();
                break;
            case HOTKEY_VOLUME_UP:
                SetVolume(VolumeStepUp(m_nVolume));
                break;
            case HOTKEY_VOLUME_DOWN:
                SetVolume(VolumeStepDown(m_nVolume));
                break;
            case HOTKEY_FISHEYE_EXPANSION: {
                if (m_pDlgShow == nullptr)
                    return false;
                const int sel = m_pDlgShow->GetSelWndIndex();
                // On_OpenFEC is skipped when the selected window is active with media type 2, the
                // type On_OpenURL gives its streams. The key still counts as handled.
                if (!(playstate::IsActive(m_pDlgShow->GetWndPlayState(sel)) &&
                      m_pDlgShow->GetWndMediaType(sel) == 2))
                    On_OpenFEC();
                break;
            }
            case HOTKEY_GOTO_BEGIN:
                m_pPlayCommands->GoToBegin();
                break;
            case HOTKEY_GOTO_END:
                m_pPlayCommands->GoToEnd();
                break;
            case HOTKEY_CAP_PIC:
                On_CapPic();
                break;
            case HOTKEY_FULL_SCREEN:
                // Without a visible play area the key is swallowed and nothing changes.
                if (m_pDlgShow != nullptr && m_pDlgShow->isVisible())
                    On_FullScreen();
                break;
            case HOTKEY_REPEAT_AB:
                On_ABRepeat();
                break;
            case HOTKEY_EXIT:
                On_Exit();
                break;
            default:
                break;
        }
    }
    return true;
}

// Gives the slot whose configured code equals the event's code, or -1 when none does. It runs
// nothing, so eventFilter can use it to decide whether to take a key.
int CMirovoDlg::HotKeySlotOf(const QKeyEvent* event) const
{
    const int code = HotKeyCode(event);
    const int* keys = m_config.setting.HotKeys;
    for (const int slot : kHotKeyOrder) {
        // Zero marks a slot with no key; without the first test an event whose code came out as 0
        // would trigger the first unassigned slot.
        if (keys[slot] != 0 && keys[slot] == code)
            return slot;
    }
    return -1;
}

bool CMirovoDlg::IsHotKeyTarget(const QObject* watched) const
{
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // Text-entry widgets are turned down before their window is looked at, so a letter bound to a
    // command can still be typed in them.
    if (widget == nullptr || qobject_cast<const QLineEdit*>(widget) != nullptr ||
        qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
        qobject_cast<const QTextEdit*>(widget) != nullptr ||
        qobject_cast<const QPlainTextEdit*>(widget) != nullptr)
        return false;
    // The main window and the parts of it that stand alone in full screen; a dialog or menu of
    // its own keeps its keys.
    const QWidget* window = widget->window();
    // window() returns the nearest ancestor that is a window, so the parts listed here match by
    // pointer only while they are top-level; docked in the main window, their children already
    // yield `this`.
    return window == this || window == m_pDlgShow || window == m_pStatusBarContainer ||
           window == m_pCtrlBarContainer || window == m_pSyncPanels->FullScreenPanel() ||
           window == m_pPlaylistCtrlBar;
}

// The hot keys act wherever the focus is inside the main window (the play list, a button, a bar
// that slid in over full screen), except in a text field, where the keys are the text's.
bool CMirovoDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !IsHotKeyTarget(watched))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Only a key that will act is taken. The rest go on to the focused widget, so the arrow keys
    // still move through the play list unless a command is bound to them.
    if (!(key->key() == Qt::Key_Escape && m_bFullScreen) && HotKeySlotOf(key) < 0)
        return QDialog::eventFilter(watched, event);
    key->accept();
    On_KeyPressEvent(key);
    // True ends delivery here; otherwise the key could travel up to keyPressEvent and run its
    // command a second time.
    return true;
}

// ---- the frameless window's title bar
// ------------------------------------------------------------

void CMirovoDlg::mousePressEvent(QMouseEvent* event)
{
    // A drag begins only inside the title bar and never while maximized; mouseMoveEvent relies on
    // the flag set here, so a press elsewhere cannot move the window.
    if (event->button() == Qt::LeftButton && !m_bMaximized && !m_bTitleBarDragging &&
        m_pTitleBarContainer != nullptr &&
        ScreenRect(m_pTitleBarContainer).contains(event->globalPosition().toPoint())) {
        // The grab point relative to the window's corner stays fixed during the drag. Pressing at
        // (500, 310) with the window at (400, 300) stores (100, 10); moving the mouse to (520,
        // 330) then puts the window at (420, 320).
        m_ptDragOffset = event->globalPosition().toPoint() - geometry().topLeft();
        m_bTitleBarDragging = true;
    }
    On_DlgShowMousePressEvent(event);
    update();
}

void CMirovoDlg::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() tells what is held down; button() is always NoButton in a move event.
    if ((event->buttons() & Qt::LeftButton) && !m_bMaximized && m_bTitleBarDragging)
        move(event->globalPosition().toPoint() - m_ptDragOffset);
    On_DlgShowMouseMoveEvent(event);
}

void CMirovoDlg::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing any button ends the drag, not just the left one.
    if (m_bTitleBarDragging) {
        m_bTitleBarDragging = false;
        // A window whose top went above the screen could no longer be grabbed.
        if (geometry().top() < AvailableGeometry().top())
            move(x(), AvailableGeometry().top() + 1);
    }
    setCursor(Qt::ArrowCursor);
    QDialog::mouseReleaseEvent(event);
}

void CMirovoDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler is not called, because it would forward to mousePressEvent and start a drag
    // on the second click.
    if (event->button() == Qt::LeftButton && m_pTitleBarContainer != nullptr &&
        ScreenRect(m_pTitleBarContainer).contains(event->globalPosition().toPoint()))
        On_ShowMaximized();
}

// Opens the play area's context menu for a right click inside it. The test uses screen
// coordinates, so the event may come from any widget; a null event is tolerated and the result is
// true in each case.
bool CMirovoDlg::On_DlgShowMousePressEvent(QMouseEvent* event)
{
    if (event != nullptr && event->button() == Qt::RightButton && m_pDlgShow != nullptr &&
        m_pDlgShow->isVisible() &&
        ScreenRect(m_pDlgShow).contains(event->globalPosition().toPoint()))
        ShowPlayWndRightMenu();
    update();
    return true;
}

bool CMirovoDlg::On_DlgShowMouseMoveEvent(QMouseEvent* /*event*/)
{
    return true;
}

// ---- dragging and dropping files ----------------------------------------------------------------

void CMirovoDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // The drop helper decides whether the data is acceptable. After an ignored enter Qt sends this
    // widget no moves and no drop for that drag. Positions arrive relative to this window and are
    // handed on in screen coordinates.
    if (m_pDrops != nullptr &&
        m_pDrops->Enter(event->mimeData(), mapToGlobal(event->position().toPoint())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMirovoDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_pDrops != nullptr)
        m_pDrops->Move(event->mimeData(), mapToGlobal(event->position().toPoint()));
}

void CMirovoDlg::dragLeaveEvent(QDragLeaveEvent* /*event*/)
{
    if (m_pDrops != nullptr)
        m_pDrops->Leave();
}

bool CMirovoDlg::On_ShowAutoExpandWnd(int count, bool over)
{
    return m_pDrops != nullptr && m_pDrops->ShowHint(count, over);
}

void CMirovoDlg::dropEvent(QDropEvent* event)
{
    if (m_pDrops == nullptr || m_pDlgShow == nullptr)
        return;
    const QPoint global = mapToGlobal(event->position().toPoint());
    std::vector<OpenInfo> added = m_pDrops->Drop(event->mimeData(), global);
    // One entry opens in the window under the cursor, or in the selected one if dropped outside
    // the play area. Several fill windows from 0 upwards: six entries with four windows open the
    // first four, leave window 3 selected and do not open the other two. An empty result opens
    // nothing.
    if (added.size() == 1) {
        // The selection has to move first, since GetSelWndIndex below picks the target.
        if (ScreenRect(m_pDlgShow).contains(global))
            m_pDlgShow->ChangeSelWndByGlobalPos(global);
        OpenInWindow(m_pDlgShow->GetSelWndIndex(), &added.front());
    } else {
        const int windows = m_pDlgShow->GetPlayWndNum();
        for (int i = 0; i < windows && i < static_cast<int>(added.size()); ++i) {
            m_pDlgShow->On_ChangeSelWnd(i);
            OpenInWindow(i, &added[i]);
        }
    }
}

// ---- the play-list panel ------------------------------------------------------------------------

bool CMirovoDlg::On_ShowSearchBar()
{
    // Toggles the search bar and redraws the one-pixel line under the list to match.
    if (m_pPlayListSearchBar == nullptr || m_pBtnSearch == nullptr)
        return false;
    const QColor rule(19, 22, 24);
    // A pixmap of zero width is null and cannot be painted on, hence at least 1.
    const int width = std::max(m_pPlayListSearchBar->width(), 1);
    QPixmap line(width, 1);
    line.fill(rule);
    // isHidden() reports the bar's own state, so the toggle works even while a parent is not on
    // screen.
    if (m_pPlayListSearchBar->isHidden()) {
        m_pPlayListSearchBar->show();
        m_pBtnSearch->setDown(true);
        // The painter lives only in this block, so it has finished with the pixmap before the
        // label takes it.
        QPainter painter(&line);
        // The highlight sits below the button at the right end: with a width of 300 and a button
        // of 40 it starts at 261, and its last pixel is clipped.
        const int left = width - m_pBtnSearch->width() + 1;
        painter.fillRect(left, 0, m_pBtnSearch->width(), 1, QColor(82, 99, 107));
    } else {
        m_pPlayListSearchBar->hide();
        m_pBtnSearch->setDown(false);
        // Closing the bar asks for the full list again, so that a search does not outlast the
        // field it was typed in.
        if (m_pPlaylist != nullptr)
            m_pPlaylist->On_SearchShowAllFiles();
    }
    m_pLabelListBottomBorder->setPixmap(line);
    return true;
}

bool CMirovoDlg::On_ShowPlayModeMenu()
{
    if (m_pBtnPlayMode == nullptr || m_pMainMenus == nullptr)
        return false;
    // The menu opens at the button's lower left corner and is given the current mode and whether
    // synchronized play is on; without a play area that counts as off.
    m_pMainMenus->ShowPlayMode(
        popupplacement::ScreenPoint(m_pBtnPlayMode, QPoint(0, m_pBtnPlayMode->height())),
        m_nPlayMode, m_pDlgShow != nullptr && m_pDlgShow->IsSyncPlay());
    return true;
}

// ---- fisheye PTZ --------------------------------------------------------------------------------
