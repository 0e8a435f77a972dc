/*
 * Decides what a drag over the main window offers and turns a drop into play-list records. Enter
 * counts the usable URLs and may bring up a hint under the play area, Move keeps a visible hint
 * current, and Leave hides it. Drop first collects its records, then widens the layout if the
 * cursor is on the visible hint, and only then adds the records to the play list. The hint window
 * is created on first use and reused after that.
 */
#include "FileDrops.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "AutoExpandWnd.h"
#include "CDlgShow.h"
#include "CPlayHelper.h"
#include "CPlaylist.h"
#include "LanguageText.h"
#include "NonModalMessageBox.h"

namespace {
// The layout a drop of `count` files is offered.
int ExpandLayoutFor(int count)
{
    // 5 to 9 files are offered 9 windows and fewer than 5 get 4; the offer ends at 16, so 20 files
    // still give 16.
    if (count > 9)
        return 16;
    return count >= 5 ? 9 : 4;
}
}  // namespace

FileDrops::FileDrops(QWidget* window, CDlgShow* area, CPlaylist* list, int maxRows, int maxWindows)
    : QObject(window),
      m_pWindow(window),
      m_pDlgShow(area),
      m_pPlaylist(list),
      m_nMaxRows(maxRows),
      m_nMaxWindows(maxWindows)
{
}

int FileDrops::CountDroppable(const QMimeData* data) const
{
    int count = 0;
    for (const QUrl& url : data->urls()) {
        // Folders do not count, because isFile is false for them; a URL that is not local counts
        // only if the play list already has it.
        if (url.isLocalFile()
                ? QFileInfo(url.toLocalFile()).isFile()
                : m_pPlaylist != nullptr && m_pPlaylist->FindRowByPath(url.toString()) >= 0)
            ++count;
    }
    return count;
}

bool FileDrops::HintShownAt(QPoint globalPos) const
{
    return m_pHint != nullptr && m_pHint->isVisible() &&
           m_pHint->frameGeometry().contains(globalPos);
}

bool FileDrops::Enter(const QMimeData* data, QPoint globalPos)
{
    if ((m_pDlgShow != nullptr && m_pDlgShow->IsSyncPlay()) ||
        (m_pPlaylist != nullptr &&
         m_pPlaylist->rect().contains(m_pPlaylist->mapFromGlobal(globalPos))) ||
        !data->hasUrls())
        return false;
    const int count = CountDroppable(data);
    // With 4 windows, 5 files bring up the hint and 4 do not; at m_nMaxWindows there is no larger
    // layout to offer.
    if (m_pDlgShow != nullptr && m_pDlgShow->isVisible() && count > m_pDlgShow->GetPlayWndNum() &&
        m_pDlgShow->GetPlayWndNum() != m_nMaxWindows)
        ShowHint(count, false);
    return true;
}

void FileDrops::Move(const QMimeData* data, QPoint globalPos)
{
    if (!data->hasUrls())
        return;
    const int count = CountDroppable(data);
    if (m_pHint != nullptr && m_pHint->isVisible())
        ShowHint(count, m_pHint->frameGeometry().contains(globalPos));
}

void FileDrops::Leave()
{
    if (m_pHint != nullptr)
        m_pHint->hide();
}

bool FileDrops::ShowHint(int count, bool over)
{
    if (m_pHint == nullptr) {
        m_pHint = new AutoExpandWnd(m_pWindow);
        m_pHint->Init();
    }
    if (m_pDlgShow == nullptr)
        return false;
    // For an 800 by 600 area and a 200 by 50 hint this gives (300, 548): centred, 2 pixels above
    // the bottom edge.
    const QPoint inArea((m_pDlgShow->width() - m_pHint->width()) / 2,
                        m_pDlgShow->height() - m_pHint->height() - 2);
    m_pHint->move(m_pDlgShow->mapToGlobal(inArea));
    m_pHint->show();
    m_pHint->SetExpandMode(ExpandLayoutFor(count), over);
    return false;
}

std::vector<OpenInfo> FileDrops::Drop(const QMimeData* data, QPoint globalPos)
{
    if (m_pPlaylist == nullptr || m_pDlgShow == nullptr || !data->hasUrls())
        return {};
    std::vector<OpenInfo> records;
    // Set once a local file has no usable row yet; only then can the row cap stop the drop.
    bool someNew = false;
    for (const QUrl& url : data->urls()) {
        OpenInfo info;
        const QString text = url.isLocalFile() ? url.toLocalFile() : url.toString();
        const int row = m_pPlaylist->FindRowByPath(text);
        if (url.isLocalFile()) {
            const QFileInfo file(text);
            const bool media = CPlayHelper::CheckFile(text);
            // A symbolic link passes only if CheckFile accepts it; folders are skipped outright.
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
    // This has to run before Leave, since HintShownAt needs a visible hint. Six records over 4
    // windows give 9; a single record never widens the layout.
    if (n > layout && layout != m_nMaxWindows && HintShownAt(globalPos) && n >= 2)
        m_pDlgShow->SetPlayWndNum(ExpandLayoutFor(n));

    std::vector<OpenInfo> added;
    for (OpenInfo& info : records) {
        // The cap is tested before each record, so the records added before it was reached are
        // still returned.
        if (m_pPlaylist->count() >= m_nMaxRows && someNew) {
            NonModalMessageBox::MsgBox(
                m_pWindow, LanguageText("IDS_Global_Information", "Information"),
                LanguageText("IDS_MainWnd_PlaylistIsMax", "Playlist is Maximum, can not add!"));
            break;
        }
        if (info.nMediaType == 2)
            m_pPlaylist->AddNetStream(&info);
        else
            m_pPlaylist->AddFile(&info);
        added.push_back(info);
    }
    Leave();
    return added;
}
