// The player's play list: up to 200 local files and network streams, one row each (CPlaylistItem).
// Local files are examined by the list's own worker (GetThumbThread), whose results fill the rows.
// Opens a row on double-click, drags rows out as URLs, takes dropped files, filters its rows by
// name or recorder time, and answers the main window's questions about a path. GUI thread only.
#pragma once

#include <QListWidget>
#include <QMap>
#include <QMutex>
#include <QPixmap>

#include "GetThumbThread.h"
#include "IObserverBase.h"
#include "ItemFileInfo.h"
#include "OpenInfo.h"

class CPlaylistItem;

class CPlaylist : public QListWidget, public IObserverBase {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 200;

    explicit CPlaylist(QWidget* parent = nullptr);
    ~CPlaylist() override;

    bool AddFile(OpenInfo* info);
    bool AddNetStream(OpenInfo* info);
    bool AddItem(Item_FileInfo* info);
    QListWidgetItem* FindItemByPath(QString path) const;
    int FindRowByPath(QString path) const;
    bool GetOpenInfoByRow(int row, OpenInfo* out) const;
    bool GetOpenInfoByItem(QListWidgetItem* item, OpenInfo* out) const;
    bool GetEncryptFlag(QString path, bool* encrypted) const;
    bool SetDecryptKey(QString path, QString key);
    // A new copy of the row's thumbnail, owned by the caller; null without a row.
    QPixmap* GetThumbnail(QString path) const;
    bool MarkInvalidFile(QString path, bool invalid);
    bool GetGlobalTimeRange(QString path, KNTR4_SYSTEM_TIME range[2]);
    bool UpdatePlayProgress(QMap<QString, PlayProgressInfo>& progress);
    bool DeleteItems(QList<QListWidgetItem*> items);
    bool DeleteRow(int row);
    bool RemoveItem(QListWidgetItem* item);
    bool ClearPlaylist();
    bool UpdateItemsUI();

    CPlaylistItem* RowWidget(QListWidgetItem* item) const;
    GetThumbThread& ThumbThread() { return m_thumbThread; }

    // The name search's pieces, exposed for the search tables.
    static QString NormalizeKeyword(QString keyword);
    static bool MatchKeyword(const QString& name, const QString& word);
    static int FindPattern(const QString& text, const QString& pattern, int from);

    void UpdateSkin() override;

signals:
    void Sig_OpenFileInSelectedWnd(OpenInfo* info);
    void Sig_ListRButtonDown(QPoint globalPos);
    void Sig_CloseFile(QString path);

public slots:
    bool On_ItemDoubleClick(QListWidgetItem* item);
    void On_UpdateThumbnail(QString path, QImage image, Item_FileInfo* info);
    bool On_FileInfoUpdate();
    bool On_DeleteHoverItem(CPlaylistItem* row);
    bool On_SearchByFileName(QString keyword);
    bool On_SearchByGlobalTime(KNTR4_SYSTEM_TIME* time);
    bool On_SearchShowAllFiles();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool StartDrag();
    void ShowRow(int row, bool shown);
    // Whether the path names a network medium rather than a local file.
    static bool IsStreamPath(const QString& path);

    QPoint m_ptPressPos;
    QPixmap m_pixDrag;
    CPlaylistItem* m_wndDragTemplate = nullptr;
    GetThumbThread m_thumbThread;
    QMutex m_mtxThumbUpdate;
    QString m_strDragOneImage;
    QString m_strDragManyImage;
};
