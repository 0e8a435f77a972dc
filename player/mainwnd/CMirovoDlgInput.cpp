// The main window's own input: dragging the frameless window by its title bar, the hot keys, the
// mouse relay of the play area, dropping files and play-list rows (with the hint that offers a
// larger layout), the search bar and the play-mode menu, and the fisheye PTZ commands.
#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QUrl>

#include "AutoExpandWnd.h"
#include "CCustomSlider.h"
#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "HotKeyCode.h"
#include "LanguageText.h"
#include "MainMenus.h"
#include "NonModalMessageBox.h"
#include "OpenInfo.h"
#include "PlayListSearchBar.h"
#include "PlaylistCtrlBar.h"
#include "SyncPanels.h"
#include "SyncPlayProgressFullScreenDlg.h"

namespace {
constexpr int kMaxVolume = 200;
constexpr int kSliderMaxVolume = 100;

// The layout a drop of `count` files is offered.
int ExpandLayoutFor(int count)
{
    if (count > 9)
        return 16;
    return count >= 5 ? 9 : 4;
}

QRect ScreenRect(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}
}  // namespace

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

int CMirovoDlg::VolumeStepUp(int volume)
{
    if (volume >= 91 && volume <= 99)
        return 100;
    return std::min(volume + 10, kMaxVolume);
}

int CMirovoDlg::VolumeStepDown(int volume)
{
    if (volume >= 101 && volume <= 109)
        return 100;
    return std::max(volume - 10, 0);
}

bool CMirovoDlg::SetVolume(int volume)
{
    if (m_pDlgShow == nullptr || volume < 0 || volume > kMaxVolume ||
        !m_pDlgShow->SetWndVolume(m_pDlgShow->GetSelWndIndex(), true, volume, true))
        return false;
    {
        // The slider ends at 100; its own change must not pull an amplified volume back.
        const QSignalBlocker quiet(m_pSliderSound);
        m_pSliderSound->setValue(std::min(volume, kSliderMaxVolume));
    }
    return FollowVolume(volume);
}

bool CMirovoDlg::FollowVolume(int volume)
{
    // The mute button has its own picture above 100, so crossing 100 re-skins it like un-muting.
    const bool restyle = m_bMute || (volume > kSliderMaxVolume) != (m_nVolume > kSliderMaxVolume);
    m_bMute = false;
    m_nVolume = volume;
    m_pSliderSound->setToolTip(
        QString("%1: %2%").arg(LanguageText("IDS_Global_SoundVolume", "Volume")).arg(volume));
    if (restyle)
        On_UpdateCtrlsState();
    return true;
}

// The dialog's own key handling would close the window on Escape; every key goes to the hot keys.
void CMirovoDlg::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    On_KeyPressEvent(event);
}

bool CMirovoDlg::On_KeyPressEvent(QKeyEvent* event)
{
    if (event == nullptr)
        return false;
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
                On_RestoreCommonSpeed();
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
                if (!(IsActiveState(m_pDlgShow->GetWndPlayState(sel)) &&
                      m_pDlgShow->GetWndMediaType(sel) == 2))
                    On_OpenFEC();
                break;
            }
            case HOTKEY_GOTO_BEGIN:
                On_GoToBegin();
                break;
            case HOTKEY_GOTO_END:
                On_GoToEnd();
                break;
            case HOTKEY_CAP_PIC:
                On_CapPic();
                break;
            case HOTKEY_FULL_SCREEN:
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

int CMirovoDlg::HotKeySlotOf(const QKeyEvent* event) const
{
    const int code = HotKeyCode(event);
    const int* keys = m_config.setting.HotKeys;
    for (const int slot : kHotKeyOrder) {
        if (keys[slot] != 0 && keys[slot] == code)
            return slot;
    }
    return -1;
}

bool CMirovoDlg::IsHotKeyTarget(const QObject* watched) const
{
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (widget == nullptr || qobject_cast<const QLineEdit*>(widget) != nullptr ||
        qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
        qobject_cast<const QTextEdit*>(widget) != nullptr ||
        qobject_cast<const QPlainTextEdit*>(widget) != nullptr)
        return false;
    // The main window and the parts of it that stand alone in full screen; a dialog or menu of
    // its own keeps its keys.
    const QWidget* window = widget->window();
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
    if (!(key->key() == Qt::Key_Escape && m_bFullScreen) && HotKeySlotOf(key) < 0)
        return QDialog::eventFilter(watched, event);
    key->accept();
    On_KeyPressEvent(key);
    return true;
}

// ---- the frameless window's title bar
// ------------------------------------------------------------

void CMirovoDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_bMaximized && !m_bTitleBarDragging &&
        m_pTitleBarContainer != nullptr &&
        ScreenRect(m_pTitleBarContainer).contains(event->globalPosition().toPoint())) {
        m_ptDragOffset = event->globalPosition().toPoint() - geometry().topLeft();
        m_bTitleBarDragging = true;
    }
    On_DlgShowMousePressEvent(event);
    update();
}

void CMirovoDlg::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && !m_bMaximized && m_bTitleBarDragging)
        move(event->globalPosition().toPoint() - m_ptDragOffset);
    On_DlgShowMouseMoveEvent(event);
}

void CMirovoDlg::mouseReleaseEvent(QMouseEvent* event)
{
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
    if (event->button() == Qt::LeftButton && m_pTitleBarContainer != nullptr &&
        ScreenRect(m_pTitleBarContainer).contains(event->globalPosition().toPoint()))
        On_ShowMaximized();
}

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

int CMirovoDlg::CountDroppableUrls(const QMimeData* data) const
{
    int count = 0;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()
                ? QFileInfo(url.toLocalFile()).isFile()
                : m_pPlaylist != nullptr && m_pPlaylist->FindRowByPath(url.toString()) >= 0)
            ++count;
    }
    return count;
}

void CMirovoDlg::dragEnterEvent(QDragEnterEvent* event)
{
    const QPoint global = mapToGlobal(event->position().toPoint());
    if ((m_pDlgShow != nullptr && m_pDlgShow->IsSyncPlay()) ||
        (m_pPlaylist != nullptr && ScreenRect(m_pPlaylist).contains(global)) ||
        !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    const int count = CountDroppableUrls(event->mimeData());
    if (m_pDlgShow != nullptr && m_pDlgShow->isVisible() && count > m_pDlgShow->GetPlayWndNum() &&
        m_pDlgShow->GetPlayWndNum() != kMaxPlayWnds)
        emit Sig_ShowAutoExpandWnd(count, false);
    event->acceptProposedAction();
}

void CMirovoDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    const int count = CountDroppableUrls(event->mimeData());
    if (m_pAutoExpandWnd != nullptr && m_pAutoExpandWnd->isVisible()) {
        const QPoint global = mapToGlobal(event->position().toPoint());
        emit Sig_ShowAutoExpandWnd(count, m_pAutoExpandWnd->frameGeometry().contains(global));
    }
}

void CMirovoDlg::dragLeaveEvent(QDragLeaveEvent* /*event*/)
{
    if (m_pAutoExpandWnd != nullptr)
        m_pAutoExpandWnd->hide();
}

bool CMirovoDlg::On_ShowAutoExpandWnd(int count, bool over)
{
    if (m_pAutoExpandWnd == nullptr) {
        m_pAutoExpandWnd = new AutoExpandWnd(this);
        m_pAutoExpandWnd->Init();
    }
    if (m_pDlgShow == nullptr)
        return false;
    const QPoint inArea((m_pDlgShow->width() - m_pAutoExpandWnd->width()) / 2,
                        m_pDlgShow->height() - m_pAutoExpandWnd->height() - 2);
    m_pAutoExpandWnd->move(m_pDlgShow->mapToGlobal(inArea));
    m_pAutoExpandWnd->show();
    m_pAutoExpandWnd->SetExpandMode(ExpandLayoutFor(count), over);
    return false;
}

void CMirovoDlg::dropEvent(QDropEvent* event)
{
    if (m_pPlaylist == nullptr || m_pDlgShow == nullptr || !event->mimeData()->hasUrls())
        return;
    const QPoint global = mapToGlobal(event->position().toPoint());
    std::vector<OpenInfo> records;
    bool someNew = false;
    for (const QUrl& url : event->mimeData()->urls()) {
        OpenInfo info;
        const QString text = url.isLocalFile() ? url.toLocalFile() : url.toString();
        const int row = m_pPlaylist->FindRowByPath(text);
        if (url.isLocalFile()) {
            const QFileInfo file(text);
            const bool media = CPlayHelper::CheckFile(text);
            if (file.isDir() || (!media && file.isSymLink()))
                continue;
            if (row >= 0 && m_pPlaylist->GetOpenInfoByRow(row, &info)) {
                if (!media)
                    info.nMediaType = 0;
            } else {
                info.nMediaType = media ? 1 : 0;
                someNew = true;
            }
        } else if (row < 0 || !m_pPlaylist->GetOpenInfoByRow(row, &info)) {
            continue;
        }
        info.strPath = text;
        records.push_back(info);
    }

    const int layout = m_pDlgShow->GetPlayWndNum();
    const int n = static_cast<int>(records.size());
    if (m_pAutoExpandWnd != nullptr && m_pAutoExpandWnd->isVisible() && n > layout &&
        layout != kMaxPlayWnds && m_pAutoExpandWnd->frameGeometry().contains(global) && n >= 2)
        m_pDlgShow->SetPlayWndNum(ExpandLayoutFor(n));

    std::vector<OpenInfo*> added;
    for (OpenInfo& info : records) {
        if (m_pPlaylist->count() >= kMaxPlaylistRows && someNew) {
            NonModalMessageBox::MsgBox(
                this, LanguageText("IDS_Global_Information", "Information"),
                LanguageText("IDS_MainWnd_PlaylistIsMax", "Playlist is Maximum, can not add!"));
            break;
        }
        if (info.nMediaType == 2)
            m_pPlaylist->AddNetStream(&info);
        else
            m_pPlaylist->AddFile(&info);
        added.push_back(&info);
    }

    if (added.size() == 1) {
        if (ScreenRect(m_pDlgShow).contains(global))
            m_pDlgShow->ChangeSelWndByGlobalPos(global);
        OpenInWindow(m_pDlgShow->GetSelWndIndex(), added.front());
    } else {
        const int windows = m_pDlgShow->GetPlayWndNum();
        for (int i = 0; i < windows && i < static_cast<int>(added.size()); ++i) {
            m_pDlgShow->On_ChangeSelWnd(i);
            OpenInWindow(i, added[i]);
        }
    }
    if (m_pAutoExpandWnd != nullptr)
        m_pAutoExpandWnd->hide();
}

// ---- the play-list panel ------------------------------------------------------------------------

bool CMirovoDlg::On_ShowSearchBar()
{
    if (m_pPlayListSearchBar == nullptr || m_pBtnSearch == nullptr)
        return false;
    const QColor rule(19, 22, 24);
    const int width = std::max(m_pPlayListSearchBar->width(), 1);
    QPixmap line(width, 1);
    line.fill(rule);
    if (m_pPlayListSearchBar->isHidden()) {
        m_pPlayListSearchBar->show();
        m_pBtnSearch->setDown(true);
        QPainter painter(&line);
        const int left = width - m_pBtnSearch->width() + 1;
        painter.fillRect(left, 0, m_pBtnSearch->width(), 1, QColor(82, 99, 107));
    } else {
        m_pPlayListSearchBar->hide();
        m_pBtnSearch->setDown(false);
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
    m_pMainMenus->ShowPlayMode(m_pBtnPlayMode->mapToGlobal(QPoint(0, m_pBtnPlayMode->height())),
                               m_nPlayMode, m_pDlgShow != nullptr && m_pDlgShow->IsSyncPlay());
    return true;
}

// ---- fisheye PTZ --------------------------------------------------------------------------------
