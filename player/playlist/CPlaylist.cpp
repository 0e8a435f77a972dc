/*
 * Shows local files and network streams as rows of a list. A row's data is held by its
 * CPlaylistItem widget and not by the list item, so a lookup by path walks the rows and asks their
 * widgets. Local files are also queued to a worker thread, whose results come back by signal and
 * are copied into the rows with the same path; streams, marked by media type 2, are not queued.
 * Opening and closing a file are only announced by signals. Searches hide rows without removing
 * them, and the list is both a drag source and a drop target.
 */
#include "CPlaylist.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include "CPlayHelper.h"
#include "CPlaylistItem.h"
#include "SkinManager.h"
#include "SkinStyleSheet.h"

namespace {

constexpr int kSkinGroup = 14;
constexpr int kRowHeightHint = 70;
const QSize kDragImageSize(242, 69);

// One row under search with the text its keyword is matched against; the item pointer holds
// because a search removes no rows.
struct SearchEntry {
    QListWidgetItem* item = nullptr;
    QString name;
};

// `text` split at `separator`, empty parts skipped, joined again with one separator.
QStringList Parts(const QString& text, QChar separator)
{
    return text.split(separator, Qt::SkipEmptyParts);
}

// Paths are kept with '/' separators; one given with backslashes (as the recorders' tools write
// them) is looked up with '/' in their place.
QString NormalisedPath(QString path)
{
    return path.replace('\\', '/');
}

}  // namespace

CPlaylist::CPlaylist(QWidget* parent) : QListWidget(parent)
{
    setAcceptDrops(true);
    setDragEnabled(true);
    setMouseTracking(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragDropOverwriteMode(false);
    setDropIndicatorShown(false);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setMinimumWidth(250);
    setMaximumWidth(250);
    setObjectName("CPlaylist");
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // A row that is never put in the list: StartDrag fills it with a record and grabs its picture
    // for the drag image.
    m_wndDragTemplate = new CPlaylistItem(this);
    m_wndDragTemplate->hide();
    connect(this, &QListWidget::itemDoubleClicked, this, &CPlaylist::On_ItemDoubleClick);
    // The list lives in the GUI thread, so Qt queues a signal emitted on the worker and the slot
    // may touch the row widgets.
    connect(&m_thumbThread, &GetThumbThread::Sig_FileInfoReady, this,
            &CPlaylist::On_FileInfoUpdate);
    if (SkinManager* skin = SkinManager::GetInstance())
        skin->AddObserver(this);
}

CPlaylist::~CPlaylist()
{
    // Emits Sig_CloseFile for the rows it removes, so directly connected receivers are still
    // called while the list is being destroyed.
    ClearPlaylist();
    if (SkinManager* skin = SkinManager::PeekInstance())
        skin->DelObserver(this);
    m_thumbThread.Stop();
}

CPlaylistItem* CPlaylist::RowWidget(QListWidgetItem* item) const
{
    // Null for a null item as well as for one without a row widget, so callers can pass a failed
    // lookup straight in and test only the result.
    return item != nullptr ? qobject_cast<CPlaylistItem*>(itemWidget(item)) : nullptr;
}

bool CPlaylist::IsStreamPath(const QString& path)
{
    // Only the scheme decides: a local file name may well contain "rtsp:".
    const QString scheme = QUrl(path).scheme().toLower();
    return scheme == "rtsp" ||
           ((scheme == "http" || scheme == "https") && path.contains(".m3u8", Qt::CaseInsensitive));
}

// A path already listed counts as success, but the row keeps the key it has and nothing is queued.
// Streams are refused here and taken by AddNetStream.
bool CPlaylist::AddFile(OpenInfo* info)
{
    if (count() >= kMaxRows || info == nullptr || info->nMediaType == 2)
        return false;
    const QString path = NormalisedPath(info->strPath);
    if (path.isEmpty())
        return false;
    if (FindItemByPath(path) != nullptr)
        return true;
    Item_FileInfo record;
    record.strPath = path;
    record.strKey = info->strKey;
    if (!m_thumbThread.isRunning())
        m_thumbThread.start(QThread::InheritPriority);
    // Queued before the row exists, which is fine: the result is taken by a slot that runs from
    // the GUI thread's event loop, after this call has added the row.
    m_thumbThread.AddTask(path, info->strKey);
    return AddItem(&record);
}

bool CPlaylist::AddNetStream(OpenInfo* info)
{
    if (count() >= kMaxRows || info == nullptr || info->nMediaType != 2)
        return false;
    // The path is compared as given, without changing backslashes. For a stream already listed the
    // row keeps its old port and transmit mode.
    for (int row = 0; row < count(); ++row) {
        const CPlaylistItem* widget = RowWidget(item(row));
        if (widget != nullptr && widget->GetFilePath() == info->strPath)
            return true;
    }
    Item_FileInfo record;
    record.nMediaType = 2;
    record.strPath = info->strPath;
    record.nTransmitMode = info->nTransmitMode;
    record.nPort = info->nPort;
    return AddItem(&record);
}

bool CPlaylist::AddItem(Item_FileInfo* info)
{
    if (count() >= kMaxRows || info == nullptr || info->strPath.isEmpty())
        return false;
    auto* listItem = new QListWidgetItem(nullptr, 0);
    // The item has to be in the list before setItemWidget can attach a widget to it; from then on
    // the list owns both.
    addItem(listItem);
    auto* row = new CPlaylistItem(this);
    row->SetListItem(listItem);
    row->setAcceptDrops(true);
    setItemWidget(listItem, row);
    row->SetFileInfo(info);
    connect(row, &CPlaylistItem::Sig_DeleteHoverItem, this, &CPlaylist::On_DeleteHoverItem);
    listItem->setSizeHint(QSize(width(), kRowHeightHint));
    return true;
}

QListWidgetItem* CPlaylist::FindItemByPath(QString path) const
{
    const int row = FindRowByPath(path);
    return row >= 0 ? item(row) : nullptr;
}

// Gives the first row with this path, or -1. The comparison is case-sensitive, and "D:\rec\a.mp4"
// finds the row kept as "D:/rec/a.mp4".
int CPlaylist::FindRowByPath(QString path) const
{
    if (path.isEmpty())
        return -1;
    path = NormalisedPath(path);
    for (int row = 0; row < count(); ++row) {
        const CPlaylistItem* widget = RowWidget(item(row));
        if (widget != nullptr && widget->GetFilePath() == path)
            return row;
    }
    return -1;
}

bool CPlaylist::GetOpenInfoByRow(int row, OpenInfo* out) const
{
    if (row < 0 || row >= count())
        return false;
    return GetOpenInfoByItem(item(row), out);
}

// Copies the row's record into `out` field by field; on false `out` is left as it was.
bool CPlaylist::GetOpenInfoByItem(QListWidgetItem* listItem, OpenInfo* out) const
{
    const CPlaylistItem* widget = RowWidget(listItem);
    if (widget == nullptr || out == nullptr)
        return false;
    Item_FileInfo record;
    widget->GetFileInfo(&record);
    out->nMediaType = record.nMediaType;
    out->strPath = record.strPath;
    out->bEncrypted = record.bEncrypted;
    out->strKey = record.strKey;
    out->bEncryptChecked = record.bEncryptChecked;
    out->nTransmitMode = record.nTransmitMode;
    out->nPort = record.nPort;
    return true;
}

bool CPlaylist::GetEncryptFlag(QString path, bool* encrypted) const
{
    const int row = FindRowByPath(path);
    const CPlaylistItem* widget = row >= 0 ? RowWidget(item(row)) : nullptr;
    if (widget == nullptr || encrypted == nullptr)
        return false;
    *encrypted = widget->IsEncrypted();
    return true;
}

bool CPlaylist::SetDecryptKey(QString path, QString key)
{
    CPlaylistItem* widget = RowWidget(FindItemByPath(path));
    return widget != nullptr && widget->SetDecryptKey(key);
}

// The caller owns the returned pixmap: StartDrag deletes the one it gets from the same widget
// call.
QPixmap* CPlaylist::GetThumbnail(QString path) const
{
    const CPlaylistItem* widget = RowWidget(FindItemByPath(path));
    return widget != nullptr ? widget->GetThumbnail() : nullptr;
}

// Marks each row with this path, which has to be spelled as the row keeps it, since backslashes
// are not replaced here.
bool CPlaylist::MarkInvalidFile(QString path, bool invalid)
{
    if (path.isEmpty())
        return false;
    bool found = false;
    for (int row = 0; row < count(); ++row) {
        CPlaylistItem* widget = RowWidget(item(row));
        if (widget == nullptr || widget->GetFilePath() != path)
            continue;
        found = true;
        Item_FileInfo record;
        widget->GetFileInfo(&record);
        // A local file that is valid again is examined anew, ahead of the tasks already queued.
        if (!invalid && record.nMediaType != 2 && !IsStreamPath(path))
            m_thumbThread.AddTaskFront(path, record.strKey);
        // The record was read whole and is written back whole, so only this flag changes.
        record.bInvalid = invalid;
        widget->SetFileInfo(&record);
    }
    return found;
}

bool CPlaylist::GetGlobalTimeRange(QString path, KNTR4_SYSTEM_TIME range[2])
{
    CPlaylistItem* widget = RowWidget(FindItemByPath(path));
    if (widget == nullptr || range == nullptr)
        return false;
    if (widget->GetGlobalTimeRange(range))
        return true;
    // A file not examined yet goes first in the worker's queue; an examined one without a range
    // has none, and asking again (the slider tip asks on every mouse move) must not replay it.
    Item_FileInfo record;
    widget->GetFileInfo(&record);
    if (!record.bEncryptChecked && record.nMediaType != 2 && !IsStreamPath(record.strPath))
        m_thumbThread.AddTaskFront(record.strPath, record.strKey);
    return false;
}

bool CPlaylist::UpdatePlayProgress(QMap<QString, PlayProgressInfo>& progress)
{
    if (progress.isEmpty())
        return false;
    // A window that shows a file without a row must not hold up the progress of the others.
    bool all = true;
    for (auto it = progress.begin(); it != progress.end(); ++it) {
        CPlaylistItem* widget = RowWidget(FindItemByPath(it.key()));
        if (widget == nullptr) {
            all = false;
            continue;
        }
        widget->SetPlayProgress(&it.value());
    }
    return all;
}

bool CPlaylist::DeleteItems(QList<QListWidgetItem*> items)
{
    if (items.isEmpty())
        return false;
    for (QListWidgetItem* listItem : items)
        RemoveItem(listItem);
    return true;
}

bool CPlaylist::DeleteRow(int row)
{
    if (row < 0 || row >= count())
        return false;
    return RemoveItem(item(row));
}

// The order matters. The path is read while the widget is there, receivers of Sig_CloseFile still
// find the row in the list, and the queued task is dropped before the row goes. False when the
// item has no row widget.
bool CPlaylist::RemoveItem(QListWidgetItem* listItem)
{
    CPlaylistItem* widget = RowWidget(listItem);
    if (widget == nullptr)
        return false;
    const QString path = widget->GetFilePath();
    emit Sig_CloseFile(path);
    m_thumbThread.RemoveTask(path);
    // The row widget is deleted later and may still paint meanwhile: it must not read the item.
    widget->SetListItem(nullptr);
    removeItemWidget(listItem);
    // takeItem only hands the item over to the caller, so it is deleted here.
    delete takeItem(row(listItem));
    return true;
}

bool CPlaylist::ClearPlaylist()
{
    // Emptied first, so the worker takes up no more files whose rows are about to go.
    m_thumbThread.ClearTasks();
    // From the last row down, because a removal shifts the rows after it: going up, removing row 0
    // would make row 1 the new row 0 and the loop would skip it.
    for (int row = count() - 1; row >= 0; --row)
        DeleteRow(row);
    return true;
}

bool CPlaylist::UpdateItemsUI()
{
    for (int row = 0; row < count(); ++row) {
        if (CPlaylistItem* widget = RowWidget(item(row)))
            widget->RetranslateUi();
    }
    return true;
}

bool CPlaylist::On_ItemDoubleClick(QListWidgetItem* listItem)
{
    OpenInfo info;
    if (!GetOpenInfoByItem(listItem, &info))
        return false;
    // The pointer is to a local, so a receiver has to copy what it needs before it returns, over a
    // direct connection.
    emit Sig_OpenFileInSelectedWnd(&info);
    return true;
}

// Takes one result for each signal. When the row was deleted meanwhile no path matches, and the
// result is dropped with true all the same.
bool CPlaylist::On_FileInfoUpdate()
{
    Item_FileInfo result;
    QImage image;
    if (!m_thumbThread.TakeResult(&result, &image))
        return false;
    for (int row = 0; row < count(); ++row) {
        CPlaylistItem* widget = RowWidget(item(row));
        if (widget == nullptr || widget->GetFilePath() != result.strPath)
            continue;
        result.strKey = widget->GetDecryptKey();  // a key entered meanwhile survives
        widget->SetFileInfo(&result);
        // SetThumbnail takes a pointer to a non-const image, so each row gets a QImage of its own;
        // the pixels stay shared until one is written.
        QImage thumbnail = image;
        widget->SetThumbnail(&thumbnail);
    }
    return true;
}

// Unlike On_FileInfoUpdate it gets the picture and record from its caller, and writes the record
// as it is, key included. A null `info` changes the picture only. It touches widgets, so it
// belongs on the GUI thread.
void CPlaylist::On_UpdateThumbnail(QString path, QImage image, Item_FileInfo* info)
{
    if (path.isEmpty())
        return;
    QMutexLocker lock(&m_mtxThumbUpdate);
    for (int row = 0; row < count(); ++row) {
        CPlaylistItem* widget = RowWidget(item(row));
        if (widget == nullptr || widget->GetFilePath() != path)
            continue;
        if (info != nullptr)
            widget->SetFileInfo(info);
        QImage thumbnail = image;
        widget->SetThumbnail(&thumbnail);
    }
}

bool CPlaylist::On_DeleteHoverItem(CPlaylistItem* widget)
{
    if (widget == nullptr)
        return false;
    for (int row = 0; row < count(); ++row) {
        // The row sending the signal is the one removed; its widget outlives the call because the
        // list deletes it later. A widget that is no longer in the list changes nothing and still
        // gives true.
        if (RowWidget(item(row)) == widget)
            return RemoveItem(item(row));
    }
    return true;
}

// Hides the row widget along with its item. `row` has to be within the list, as the item is used
// unchecked.
void CPlaylist::ShowRow(int row, bool shown)
{
    QListWidgetItem* listItem = item(row);
    listItem->setHidden(!shown);
    if (CPlaylistItem* widget = RowWidget(listItem))
        widget->setVisible(shown);
}

bool CPlaylist::On_SearchByGlobalTime(KNTR4_SYSTEM_TIME* time)
{
    if (time == nullptr)
        return false;
    for (int row = 0; row < count(); ++row) {
        const CPlaylistItem* widget = RowWidget(item(row));
        if (widget == nullptr)
            continue;
        KNTR4_SYSTEM_TIME range[2];
        // Tests `time` against the start, then the end against `time`, hence the swapped
        // arguments. A row without a known range is hidden.
        const bool shown = widget->GetGlobalTimeRange(range) &&
                           !CPlayHelper::IsOneTimeEarly(time, &range[0]) &&
                           !CPlayHelper::IsOneTimeEarly(&range[1], time);
        ShowRow(row, shown);
    }
    return true;
}

// Reduces runs of blanks and stars to one and drops them at the ends: "a  b**c" becomes "a b*c",
// "*cam*" becomes "cam", and a keyword of stars alone becomes "*".
QString CPlaylist::NormalizeKeyword(QString keyword)
{
    if (keyword.isEmpty())
        return keyword;
    keyword = Parts(keyword, ' ').join(' ');
    if (keyword.isEmpty())
        return keyword;
    const QStringList stars = Parts(keyword, '*');
    return stars.isEmpty() ? QStringLiteral("*") : stars.join('*');
}

// Finds `pattern` in `text` at or after `from`, ignoring case, with '?' standing for any one
// character. Gives the index where the match starts, or -1.
int CPlaylist::FindPattern(const QString& text, const QString& pattern, int from)
{
    if (from < 0 || from >= text.size())
        return -1;
    int i = from;
    int j = 0;
    while (i < text.size() && j < pattern.size()) {
        const QChar p = pattern[j];
        const QChar t = text[i];
        if (p == '?' || t == p.toUpper() || t == p.toLower()) {
            ++i;
            ++j;
        } else {
            // Starts again one character after the failed start. For "ab" in "aab" the mismatch
            // comes at i = 1, j = 1, so i stays 1 and j returns to 0; the match then ends at i = 3
            // and the result is 3 - 2 = 1.
            i = i - j + 1;
            j = 0;
        }
    }
    return j == pattern.size() ? i - j : -1;
}

// True when the parts between the stars occur in the name in this order, with anything before,
// between and after them. A word without stars may stand anywhere in the name.
bool CPlaylist::MatchKeyword(const QString& name, const QString& word)
{
    if (name.isEmpty() || word.isEmpty())
        return false;
    if (!word.contains('*'))
        return FindPattern(name, word, 0) >= 0;
    int from = 0;
    for (const QString& part : Parts(word, '*')) {
        const int at = FindPattern(name, part, from);
        if (at < 0)
            return false;
        // The next part is sought behind this one, so parts cannot overlap: for "c*1" in "cam1",
        // "c" is found at 0 and "1" is sought from 1 and found at 3.
        from = at + static_cast<int>(part.size());
    }
    return true;
}

bool CPlaylist::On_SearchByFileName(QString keyword)
{
    // Names are kept with '/', so a keyword typed with backslashes is changed to match. An empty
    // one returns before a row is touched, leaving an earlier search's result on show.
    keyword = NormalizeKeyword(NormalisedPath(keyword));
    if (keyword.isEmpty())
        return false;
    std::vector<SearchEntry> entries;
    for (int row = 0; row < count(); ++row) {
        // Brings back rows an earlier search hid, as each search covers the whole list.
        ShowRow(row, true);
        Item_FileInfo record;
        const CPlaylistItem* widget = RowWidget(item(row));
        if (widget == nullptr || !widget->GetFileInfo(&record))
            continue;
        entries.push_back({item(row), record.nMediaType == 2
                                          ? record.strPath
                                          : CPlayHelper::GetFileNameFormPath(record.strPath)});
    }
    const QStringList words = Parts(keyword, ' ');
    if (words.isEmpty())
        return false;
    for (const SearchEntry& entry : entries) {
        // The words may come in any order but each has to match: "cam 01" shows "01_cam.mp4". A
        // lone star passes even an empty name, which MatchKeyword refuses.
        const bool match = std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return word == "*" || MatchKeyword(entry.name, word);
        });
        ShowRow(row(entry.item), match);
    }
    return true;
}

bool CPlaylist::On_SearchShowAllFiles()
{
    for (int row = 0; row < count(); ++row)
        ShowRow(row, true);
    return true;
}

void CPlaylist::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // mouseMoveEvent measures the drag distance from here.
        m_ptPressPos = event->pos();
        QAbstractItemView::mousePressEvent(event);
    } else if (event->button() == Qt::RightButton) {
        QListWidgetItem* under = itemAt(event->pos());
        // A right click on a selected row keeps a selection of several rows for the receiver of
        // the signal; on another row it selects that row alone first.
        if (under != nullptr && !under->isSelected())
            setCurrentItem(under, QItemSelectionModel::ClearAndSelect);
        emit Sig_ListRButtonDown(event->globalPosition().toPoint());
    }
}

void CPlaylist::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) &&
        (event->pos() - m_ptPressPos).manhattanLength() >= QApplication::startDragDistance())
        StartDrag();
    QListView::mouseMoveEvent(event);
}

bool CPlaylist::StartDrag()
{
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return false;
    // selectedItems gives no promised order, so the topmost row, whose picture the drag shows, is
    // searched for.
    int top = count();
    for (QListWidgetItem* listItem : selected)
        top = std::min(top, row(listItem));
    QPixmap rowImage;
    QList<QUrl> urls;
    for (QListWidgetItem* listItem : selected) {
        OpenInfo info;
        if (!GetOpenInfoByItem(listItem, &info))
            continue;
        CPlaylistItem* widget = RowWidget(listItem);
        if (row(listItem) == top) {
            Item_FileInfo record;
            widget->GetFileInfo(&record);
            m_wndDragTemplate->resize(kDragImageSize);
            m_wndDragTemplate->SetFileInfo(&record);
            rowImage = m_wndDragTemplate->grab(QRect(0, 0, widget->width(), widget->height()));
            // GetThumbnail hands over a pixmap to delete, and null when there is none; then the
            // drag picture has only the grabbed row.
            std::unique_ptr<QPixmap> thumbnail(widget->GetThumbnail());
            if (thumbnail) {
                QPainter painter(&rowImage);
                painter.drawPixmap(10, 10, *thumbnail);
            }
        }
        // A dragged stream URL never carries its password.
        urls.append(info.nMediaType == 2 ? QUrl(info.strPath).adjusted(QUrl::RemovePassword)
                                         : QUrl::fromLocalFile(info.strPath));
    }
    m_pixDrag = QPixmap(selected.size() == 1 ? m_strDragOneImage : m_strDragManyImage);
    // No skin image was set or it cannot be loaded: the row's picture is then drawn on a
    // transparent ground.
    if (m_pixDrag.isNull()) {
        m_pixDrag = QPixmap(kDragImageSize);
        m_pixDrag.fill(Qt::transparent);
    }
    {
        // The inner block ends the painter before the pixmap is handed to the drag.
        QPainter painter(&m_pixDrag);
        painter.drawPixmap(QRect(QPoint(0, 0), kDragImageSize), rowImage);
    }
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    auto* drag = new QDrag(this);
    // The drag takes ownership of the mime data, and Qt deletes the drag object itself once it is
    // over.
    drag->setMimeData(mime);
    drag->setPixmap(m_pixDrag);
    // Does not return until the drop or its cancelling; events are handled meanwhile. The target
    // is offered a link and nothing else, so the files are not to be moved.
    drag->exec(Qt::LinkAction);
    return true;
}

void CPlaylist::dragEnterEvent(QDragEnterEvent* event)
{
    // Rows dragged from this list are refused, so they cannot be dropped back on it.
    if (event->source() == this)
        event->ignore();
    else
        event->acceptProposedAction();
}

void CPlaylist::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this)
        event->ignore();
    else
        event->acceptProposedAction();
}

void CPlaylist::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl& url : urls) {
        OpenInfo info;
        // Empty for a URL that is not a local file, which AddFile then refuses, so dropped web
        // addresses add no row. Files beyond kMaxRows are refused in the same quiet way.
        info.strPath = url.toLocalFile();
        AddFile(&info);
    }
}

void CPlaylist::UpdateSkin()
{
    // Without a skin the former image paths stay. Only the paths are kept here; StartDrag loads
    // the images, so a new skin shows at the next drag.
    SkinManager* skin = ApplySkinStyleSheet(this, kSkinGroup);
    if (skin == nullptr)
        return;
    m_strDragOneImage = skin->GetOtherResPath(kSkinGroup, 0);
    m_strDragManyImage = skin->GetOtherResPath(kSkinGroup, 1);
}
