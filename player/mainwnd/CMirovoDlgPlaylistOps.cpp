// The main window's commands on the play list: delete the selected rows, clear the list, remove the
// rows whose files are gone, close the windows that show a path, show a file in the file manager,
// ask for the keys of encrypted rows, and the open menu under the open button.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlaylist.h"
#include "CPlaylistItem.h"
#include "CustomMessageBox.h"
#include "ItemFileInfo.h"
#include "LanguageText.h"
#include "MainMenus.h"
#include "OpenInfo.h"
#include "PlaylistMenus.h"
#include "PopupPlacement.h"

namespace {

// A row whose medium cannot be played any more: a file the worker examined and found unplayable,
// or a local file that is gone. Rows the worker has not examined yet are no verdict, and network
// streams always stay, reachable or not.
bool IsInvalidRow(const Item_FileInfo& row)
{
    if (row.nMediaType == 2)
        return false;
    return row.bInvalid || !QFile::exists(row.strPath);
}

// Asks the desktop's file manager to show `path` selected; without one, opens its folder.
void ShowInFileManager(const QString& path)
{
    const QUrl file = QUrl::fromLocalFile(path);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{file.toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace

bool CMirovoDlg::On_ShowPlaylistRightMenu(QPoint globalPos)
{
    return m_pPlaylistMenus != nullptr && m_pPlaylistMenus->ShowRightMenu(globalPos);
}

bool CMirovoDlg::On_ShowPlaylistDelMenu()
{
    return m_pPlaylistMenus != nullptr && m_pPlaylistMenus->ShowDelMenu(m_pBtnListDelete);
}

bool CMirovoDlg::On_DelSelFiles()
{
    if (m_pPlaylist == nullptr || m_pDlgShow == nullptr)
        return false;
    const QList<QListWidgetItem*> rows = m_pPlaylist->selectedItems();
    for (QListWidgetItem* row : rows) {
        OpenInfo info;
        if (m_pPlaylist->GetOpenInfoByItem(row, &info))
            On_CloseByFilePath(info.strPath);
    }
    m_pPlaylist->DeleteItems(rows);
    On_UpdateCtrlsState();
    return true;
}

bool CMirovoDlg::On_ClearPlaylist()
{
    if (m_pPlaylist == nullptr || m_pDlgShow == nullptr || m_pPlaylist->count() == 0)
        return false;
    const int answer = CustomMessageBox::MsgBox(
        this, LanguageText("IDS_Global_Information", "Information"),
        LanguageText("IDS_MainWnd_ConfirmClearPlaylist",
                     "List of files will be cleared, please confirm whether this operation?"),
        CustomMessageBox::MSGBOX_CONFIRM);
    if (answer != 1)
        return false;
    for (int row = 0; row < m_pPlaylist->count(); ++row) {
        OpenInfo info;
        if (m_pPlaylist->GetOpenInfoByRow(row, &info))
            On_CloseByFilePath(info.strPath);
    }
    m_pPlaylist->ClearPlaylist();
    On_UpdateCtrlsState();
    return true;
}

bool CMirovoDlg::On_ClearInvalidFiles()
{
    if (m_pPlaylist == nullptr || m_pDlgShow == nullptr)
        return false;
    QList<QListWidgetItem*> invalid;
    for (int row = 0; row < m_pPlaylist->count(); ++row) {
        const CPlaylistItem* widget = m_pPlaylist->RowWidget(m_pPlaylist->item(row));
        if (widget == nullptr)
            continue;
        Item_FileInfo info;
        widget->GetFileInfo(&info);
        if (IsInvalidRow(info))
            invalid.append(m_pPlaylist->FindItemByPath(info.strPath));
    }
    invalid.removeAll(nullptr);
    if (!invalid.isEmpty())
        m_pPlaylist->DeleteItems(invalid);
    return true;
}

bool CMirovoDlg::On_CloseByFilePath(QString path)
{
    if (m_pDlgShow == nullptr)
        return false;
    if (m_pDlgShow->IsSyncPlay()) {
        const QString native = QDir::toNativeSeparators(path);
        for (int i = 0; i < kMaxPlayWnds; ++i) {
            if (m_pDlgShow->GetWndFilePath(i) == native) {
                On_SyncPlay();
                break;
            }
        }
    }
    return m_pDlgShow->CloseByFilePath(path);
}

bool CMirovoDlg::On_OpenCurFileFolder()
{
    if (m_pPlaylist == nullptr || m_pDlgShow == nullptr)
        return false;
    const QList<QListWidgetItem*> rows = m_pPlaylist->selectedItems();
    OpenInfo info;
    if (rows.size() != 1 || !m_pPlaylist->GetOpenInfoByItem(rows.front(), &info))
        return false;
    ShowInFileManager(info.strPath);
    return true;
}

bool CMirovoDlg::On_ShowInputKeyDlg()
{
    if (m_pPlaylist == nullptr || m_pDlgShow == nullptr)
        return false;
    std::map<QString, QString> keys;
    for (QListWidgetItem* row : m_pPlaylist->selectedItems()) {
        OpenInfo info;
        if (m_pPlaylist->GetOpenInfoByItem(row, &info) && info.bEncrypted)
            keys.emplace(info.strPath, QString());
    }
    if (keys.empty() || !RequestDecryptKeys(&keys))
        return false;
    for (const auto& [path, key] : keys)
        m_pPlaylist->SetDecryptKey(path, key);
    return true;
}

bool CMirovoDlg::On_ShowOpenMenu_OpenBtn()
{
    if (m_pBtnOpenFiles == nullptr)
        return false;
    return On_PopOpenMenu(
        popupplacement::ScreenPoint(m_pBtnOpenFiles, QPoint(0, m_pBtnOpenFiles->height() + 1)));
}

bool CMirovoDlg::On_PopOpenMenu(QPoint pos)
{
    if (m_pMainMenus == nullptr)
        return false;
    m_pMainMenus->ShowOpen(pos, m_pDlgShow != nullptr && m_pDlgShow->IsSyncPlay());
    return true;
}
