// Opening media: the open dialogs, the command line, play-list rows and URLs. Keys of encrypted
// files are asked for before anything opens, with one dialog for all of them. In modes 2 and 4 a
// file's end opens the next row that opens.
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include <memory>
#include <utility>

#include "CDlgShow.h"
#include "CGetDecryptKeyDlg.h"
#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "InputURLDlg.h"
#include "LanguageText.h"
#include "NonModalMessageBox.h"
#include "OpenFailureReason.h"
#include "OpenInfo.h"
#include "PictureDialogs.h"
#include "Refusal.h"

namespace {

// A local path as the play list keeps it: absolute and clean (no "." or ".." parts), so that rows
// stay valid from any working folder and one file given two ways is one row. A symbolic link keeps
// the name the user gave it. Addresses stay as they are.
QString StoredPath(const QString& path)
{
    if (path.contains("://"))
        return path;
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// Whether a key must be asked for before `info` opens; the row's encryption is known by then.
bool NeedsKey(const OpenInfo& info)
{
    return info.nMediaType != 2 && info.bEncrypted && info.strKey.isEmpty();
}

// Reads whether each local file of `records` is encrypted, where the row does not know yet. A
// file that cannot be probed is taken as plain: its open says what is wrong with it.
void ReadEncryption(std::vector<OpenInfo>& records)
{
    for (OpenInfo& record : records) {
        if (record.nMediaType == 2 || record.bEncryptChecked)
            continue;
        bool encrypted = false;
        record.bEncrypted = CPlayHelper::IsEncryption(record.strPath, &encrypted) && encrypted;
        record.bEncryptChecked = true;
    }
}

// Makes the row of `path` the play list's only selected row: Play after a Stop opens it again.
void SelectRow(CPlaylist* list, const QString& path)
{
    QListWidgetItem* row = list->FindItemByPath(path);
    if (row != nullptr)
        list->setCurrentItem(row, QItemSelectionModel::ClearAndSelect);
}
}  // namespace

bool CMirovoDlg::GetOpenFiles(QStringList& paths, int maxCount)
{
    if (m_strLastFileDir.isEmpty())
        m_strLastFileDir = QDir::currentPath();
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, LanguageText("IDS_Global_OpenFile", "Open File"), m_strLastFileDir,
        tr("ALL File (*.*);;Media File (*.mp4 *.avi)"));
    if (chosen.isEmpty())
        return false;
    for (const QString& path : chosen) {
        if (paths.size() >= maxCount)
            break;
        paths.append(path);
    }
    m_strLastFileDir = CPlayHelper::GetFolderFromPath(chosen.front());
    return true;
}

bool CMirovoDlg::GetFolderFiles(QStringList& paths, int maxCount)
{
    if (m_strLastFolder.isEmpty())
        m_strLastFolder = QDir::currentPath();
    const QString folder = QFileDialog::getExistingDirectory(
        this, LanguageText("IDS_Global_OpenFolder", "Open Folder"), m_strLastFolder,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return false;
    m_strLastFolder = QDir::toNativeSeparators(folder);
    if (!QDir(folder).exists())
        return false;
    paths.clear();
    QDirIterator it(folder, {"*"},
                    QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && paths.size() < maxCount)
        paths.append(it.next());
    return true;
}

bool CMirovoDlg::On_OpenFiles()
{
    if (m_pDlgShow->IsSyncPlay())
        return refusal::InSyncPlay(this);
    QStringList paths;
    if (!GetOpenFiles(paths, kMaxPlaylistRows + 1))
        return false;
    return AddFilesToPlaylist(paths);
}

bool CMirovoDlg::On_OpenFolder()
{
    if (m_pDlgShow->IsSyncPlay())
        return refusal::InSyncPlay(this);
    QStringList paths;
    if (!GetFolderFiles(paths, kMaxPlaylistRows + 1))
        return false;
    return AddFilesToPlaylist(paths);
}

bool CMirovoDlg::On_AddFiles()
{
    QStringList paths;
    if (!GetOpenFiles(paths, kMaxPlaylistRows + 1))
        return false;
    for (const QString& path : paths) {
        if (m_pPlaylist->count() >= kMaxPlaylistRows)
            return refusal::Tell(this, "IDS_MainWnd_PlaylistIsMax",
                                 "Playlist is Maximum, can not add!");
        OpenInfo info;
        info.strPath = path;
        m_pPlaylist->AddFile(&info);
    }
    return true;
}

bool CMirovoDlg::AddFilesToPlaylist(QStringList paths)
{
    if (paths.isEmpty() || m_pPlaylist == nullptr || m_pDlgShow == nullptr)
        return false;
    std::vector<OpenInfo> records;
    for (QString& path : paths)
        path = StoredPath(path);
    paths.removeDuplicates();
    for (const QString& path : paths) {
        if (m_pPlaylist->count() >= kMaxPlaylistRows && m_pPlaylist->FindRowByPath(path) < 0) {
            refusal::Tell(this, "IDS_MainWnd_PlaylistIsMax", "Playlist is Maximum, can not add!");
            break;
        }
        OpenInfo info;
        info.strPath = path;
        m_pPlaylist->AddFile(&info);
        const int row = m_pPlaylist->FindRowByPath(path);
        OpenInfo listed;
        if (row >= 0 && m_pPlaylist->GetOpenInfoByRow(row, &listed))
            records.push_back(listed);
    }
    if (paths.size() == 1) {
        if (!records.empty()) {
            SelectRow(m_pPlaylist, records.front().strPath);
            On_OpenFileInSelWnd(&records.front());
        }
        return true;
    }
    // Several paths open in windows 0, 1, ... as far as the layout has windows; the last of them
    // ends selected, and so does its row.
    const size_t windows = static_cast<size_t>(std::max(0, m_pDlgShow->GetPlayWndNum()));
    records.resize(std::min(records.size(), windows));
    if (!records.empty())
        SelectRow(m_pPlaylist, records.back().strPath);
    std::vector<int> indexes;
    for (size_t i = 0; i < records.size(); ++i)
        indexes.push_back(static_cast<int>(i));
    OpenWithKeys(std::move(records), std::move(indexes), true);
    return true;
}

void CMirovoDlg::OpenWithKeys(std::vector<OpenInfo> records, std::vector<int> windows, bool select)
{
    auto shared = std::make_shared<std::vector<OpenInfo>>(std::move(records));
    // A window opens what was asked of it last: an earlier request whose probe ends later
    // leaves it alone.
    std::vector<unsigned> requests;
    for (const int index : windows)
        requests.push_back(m_openRequests.Request(index));
    // Probing the files takes as long as opening them: it is done where the opens are.
    m_pDlgShow->Opener().Post(
        [shared] { ReadEncryption(*shared); },
        [this, shared, windows = std::move(windows), requests = std::move(requests), select] {
            if (!AskMissingKeys(*shared))
                return;
            for (size_t i = 0; i < shared->size(); ++i) {
                if (!m_openRequests.IsLatest(windows[i], requests[i]))
                    continue;
                if (select)
                    m_pDlgShow->On_ChangeSelWnd(windows[i]);
                OpenInWindow(windows[i], &(*shared)[i]);
            }
        });
}

bool CMirovoDlg::On_OpenURL()
{
    if (m_pDlgShow == nullptr)
        return false;
    if (m_pDlgShow->IsSyncPlay())
        return refusal::InSyncPlay(this);
    if (m_pPlaylist->count() >= kMaxPlaylistRows)
        return refusal::Tell(this, "IDS_MainWnd_PlaylistIsMax",
                             "Playlist is Maximum, can not add!");
    InputURLDlg dlg(this);
    dlg.Init();
    dlg.SetURLHistory(&m_config.urlRecords);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    OpenInfo info;
    info.nMediaType = 2;
    dlg.GetURLInfo(info.strPath, info.nTransmitMode, info.nPort);
    OpenInWindow(m_pDlgShow->GetSelWndIndex(), &info);
    m_pPlaylist->AddNetStream(&info);
    On_UpdateCtrlsState();
    return true;
}

bool CMirovoDlg::On_OpenFileInSelWnd(OpenInfo* info)
{
    if (m_pDlgShow == nullptr || info == nullptr)
        return false;
    if (m_pDlgShow->IsSyncPlay())
        return refusal::InSyncPlay(this);
    const int sel = m_pDlgShow->GetSelWndIndex();
    if (info->nMediaType == 2 || m_pPlaylist->FindRowByPath(info->strPath) < 0)
        return OpenInWindow(sel, info);
    OpenWithKeys({*info}, {sel}, false);
    return true;
}

bool CMirovoDlg::AskMissingKeys(std::vector<OpenInfo>& records)
{
    std::map<QString, QString> keys;
    for (const OpenInfo& record : records) {
        if (NeedsKey(record))
            keys[record.strPath] = QString();
    }
    if (keys.empty())
        return true;
    if (!RequestDecryptKeys(&keys))
        return false;
    for (OpenInfo& record : records) {
        const auto it = keys.find(record.strPath);
        if (it == keys.end())
            continue;
        record.strKey = it->second;
        m_pPlaylist->SetDecryptKey(record.strPath, it->second);
    }
    return true;
}

bool CMirovoDlg::RequestDecryptKeys(std::map<QString, QString>* keys)
{
    if (keys == nullptr || keys->empty())
        return false;
    CGetDecryptKeyDlg dlg(this);
    dlg.Init();
    dlg.SetFileKeyMap(*keys);
    dlg.resize(400, CGetDecryptKeyDlg::DialogHeight(static_cast<int>(keys->size())));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.GetFileKeyMap(*keys);
    return true;
}

int CMirovoDlg::SavedProgress(const QString& path) const
{
    for (const PlaylistFileConfig& rec : m_config.playlist) {
        if (rec.FilePath == path)
            return rec.FilePlayProgress;
    }
    return 0;
}

bool CMirovoDlg::OpenInWindow(int index, OpenInfo* info)
{
    return StartOpenInWindow(index, info, WindowOpenRequests::kTellFailure);
}

bool CMirovoDlg::TellOpenFailure(const QString& path)
{
    const OpenFailureReason reason = ReasonOpenFailed(path);
    NonModalMessageBox::MsgBox(
        this, LanguageText("IDS_Global_Information", "Information"),
        LanguageText(reason.key, reason.english) + "\n" + CPlayHelper::GetFileNameFormPath(path));
    return false;
}

bool CMirovoDlg::StartOpenInWindow(int index, OpenInfo* info, int onFailure,
                                   const QString& searchOrigin)
{
    if (m_pDlgShow == nullptr || m_pPlaylist == nullptr || index < 0 || index >= kMaxPlayWnds ||
        info == nullptr || m_pDlgShow->IsSyncPlay())
        return false;
    const QString replaced = m_pDlgShow->GetWndFilePath(index);
    if (!replaced.isEmpty()) {
        bool shownElsewhere = false;
        for (int i = 0; i < kMaxPlayWnds; ++i) {
            const int state = m_pDlgShow->GetWndPlayState(i);
            if (i != index && (state == 1 || state == 2) &&
                m_pDlgShow->GetWndFilePath(i) == replaced)
                shownElsewhere = true;
        }
        if (!shownElsewhere) {
            QMap<QString, PlayProgressInfo> progress;
            progress.insert(replaced, PlayProgressInfo());
            m_pPlaylist->UpdatePlayProgress(progress);
        }
    }
    info->bHardDecode = m_config.setting.SartHardDecodeEngine;
    // Kept before the open starts: a stream's open ends within the call.
    m_openRequests.Begin(index, {*info, onFailure, searchOrigin});
    if (m_pDlgShow->OpenInWnd(index, info))
        return true;
    if (m_openRequests.IsPending(index))
        On_WndOpenDone(index, false);
    return false;
}

bool CMirovoDlg::On_WndOpenDone(int index, bool opened)
{
    WindowOpenRequests::Open pending;
    if (!m_openRequests.Take(index, &pending))
        return false;
    const OpenInfo& info = pending.info;
    const bool selected = index == m_pDlgShow->GetSelWndIndex();
    if (!opened) {
        m_pPlaylist->MarkInvalidFile(info.strPath, true);
        if (selected)
            On_UpdateCtrlsState();
        // A stream says itself why it failed; a file's "Invalid" badge alone leaves the user
        // guessing.
        if (pending.onFailure == WindowOpenRequests::kTellFailure && info.nMediaType != 2)
            TellOpenFailure(info.strPath);
        if (pending.onFailure == WindowOpenRequests::kTryNextRow)
            OpenNextRowAfterEnd(index, pending.searchOrigin, info.strPath);
        return false;
    }
    m_pPlaylist->MarkInvalidFile(info.strPath, false);
    m_replayMemory.Forget(index);
    ReapplyWndSettings(index, m_pDlgShow->GetWndRenderPrivateData(index));
    if (info.nMediaType != 2 && m_config.setting.KeepPlayProgress) {
        const int seconds = SavedProgress(info.strPath);
        if (seconds > 0)
            m_pDlgShow->SetWndTimePos(index, seconds);
    }
    // Controls that depend on every window (synchronized play needs two) follow any window's
    // open, whichever order the opens end in.
    On_UpdateCtrlsState();
    if (selected)
        On_PlayerTimer();
    m_pPictureDialogs->ApplyColor();
    FollowPlayState();
    return StartPlayerTimer();
}

bool CMirovoDlg::StartPlayerTimer()
{
    if (m_pPlayerTimer == nullptr) {
        m_pPlayerTimer = new QTimer;
        connect(m_pPlayerTimer, &QTimer::timeout, this, &CMirovoDlg::On_PlayerTimer);
    }
    if (!m_pPlayerTimer->isActive())
        m_pPlayerTimer->start(kTimerIntervalMs);
    return true;
}

bool CMirovoDlg::ReapplyWndSettings(int index, int overlays)
{
    // Only the selected window is ever heard.
    const bool selected = index == m_pDlgShow->GetSelWndIndex();
    m_pDlgShow->SetWndVolume(index, selected && !m_bMute, m_nVolume, false);
    for (int bit : {1, 2, 4, 32, 8, 16})
        m_pDlgShow->SetWndRenderPrivateData(index, bit, (overlays & bit) != 0);
    return true;
}

bool CMirovoDlg::RestartWndPlay(int index)
{
    if (m_pDlgShow == nullptr || index < 0 || index >= kMaxPlayWnds || m_pDlgShow->IsSyncPlay())
        return false;
    m_pDlgShow->PlayWnd(index);
    // A stop resets the window's picture settings; those it had before StopWndPlay come back.
    const ReplayMemory::Settings kept = m_replayMemory.Take(index);
    ReapplyWndSettings(
        index, kept.overlays >= 0 ? kept.overlays : m_pDlgShow->GetWndRenderPrivateData(index));
    if (index == m_pDlgShow->GetSelWndIndex()) {
        const int angle = kept.rotation >= 0 ? kept.rotation : m_pDlgShow->GetRotateAngle();
        if (angle >= 0)
            m_pDlgShow->SetRotateAngle(angle);
        On_UpdateCtrlsState();
    }
    return true;
}

bool CMirovoDlg::StopWndPlay(int index)
{
    if (m_pDlgShow == nullptr || index < 0 || index >= kMaxPlayWnds || m_pDlgShow->IsSyncPlay())
        return false;
    const bool selected = index == m_pDlgShow->GetSelWndIndex();
    m_replayMemory.Keep(index, {m_pDlgShow->GetWndRenderPrivateData(index),
                                selected ? m_pDlgShow->GetRotateAngle() : -1});
    m_pDlgShow->StopWnd(index);
    if (selected)
        On_UpdateCtrlsState();
    return true;
}

bool CMirovoDlg::OpenNextRowAfterEnd(int index, const QString& origin, const QString& after)
{
    const int start = m_pPlaylist->FindRowByPath(origin);
    const int own = m_pPlaylist->FindRowByPath(after);
    const int rows = m_pPlaylist->count();
    // The search tries row after row; an unplayable one only gets its badge. A file's open ends
    // later, and its failure goes on from its row.
    for (int step = 1; start >= 0 && own >= 0 && step <= rows; ++step) {
        const int row = own + step;
        if (row >= rows && m_nPlayMode == 2)
            break;
        OpenInfo info;
        if (!m_pPlaylist->GetOpenInfoByRow(row % rows, &info) || info.nMediaType == 2)
            continue;
        // Looping, the row that ended is tried last and ends the search.
        if (row % rows == start)
            return StartOpenInWindow(index, &info, WindowOpenRequests::kSilent);
        if (StartOpenInWindow(index, &info, WindowOpenRequests::kTryNextRow, origin))
            return true;
    }
    // Looping the list, a window whose rows all fail to open stays at its end.
    if (m_nPlayMode == 2)
        StopWndPlay(index);
    return false;
}
