// One row of the play list: thumbnail, name, duration or play progress, size, and a remove button
// shown while the mouse is over the row. The row holds the row's file information; the play list
// reads and writes it through the row. A progress band is painted behind a row that has progress.
// GUI thread only.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include "IObserverBase.h"
#include "ItemFileInfo.h"

class QGridLayout;
class QLabel;
class QListWidgetItem;
class QPushButton;
class QSpacerItem;

class CPlaylistItem : public QWidget, public IObserverBase {
    Q_OBJECT
public:
    explicit CPlaylistItem(QWidget* parent = nullptr);
    ~CPlaylistItem() override;

    bool SetupUi(QWidget* form);
    bool RetranslateUi(QWidget* form = nullptr);

    bool SetFileInfo(const Item_FileInfo* info);
    bool GetFileInfo(Item_FileInfo* info) const;
    // Swaps the row's thumbnail with `image` (null clears it).
    bool SetThumbnail(QImage* image);
    bool SetThumbnail(QPixmap* pixmap);
    // A new copy of the shown image (else of the default image, else null); the caller owns it.
    QPixmap* GetThumbnail() const;
    QString GetFilePath() const { return m_stFileInfo.strPath; }
    // Begin and end recorder time of a valid local file whose two times are valid.
    bool GetGlobalTimeRange(KNTR4_SYSTEM_TIME* range) const;
    QString GetDecryptKey() const { return m_stFileInfo.strKey; }
    bool SetDecryptKey(QString key);
    bool IsEncrypted() const { return m_stFileInfo.bEncrypted; }
    bool IsEncryptKnown() const { return m_stFileInfo.bEncryptChecked; }
    bool SetPlayProgress(const PlayProgressInfo* progress);
    bool SetListItem(QListWidgetItem* item);

    // The texts the row shows for a size in bytes and a time in seconds.
    static QString FileSizeText(uint64_t size);
    static QString DurationText(uint32_t seconds);

    void UpdateSkin() override;

signals:
    void Sig_DeleteHoverItem(CPlaylistItem* row);
    void Sig_UpdateUI();
    void Sig_UpdatePlayProgress();

public slots:
    bool On_UpdateUI();
    bool On_DeleteBtnClick();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap MakeThumbnail();

    Item_FileInfo m_stFileInfo;
    QPixmap m_pixDefaultThumb;
    QPixmap m_pixThumb;
    PlayProgressInfo m_stPlayProgress;
    QListWidgetItem* m_pListItem = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* m_pLabFileSize = nullptr;
    QSpacerItem* m_pSpacer = nullptr;
    QLabel* m_pLabFirstFrameClip = nullptr;
    QLabel* m_pLabFileName = nullptr;
    QLabel* m_pLabFileTime = nullptr;
    QPushButton* m_pBtnRemoveItem = nullptr;
    QString m_strDefaultThumbPath;
    QString m_strThumbFramePath;
    QString m_strNoKeyImagePath;
    QString m_strEncryptImagePath;
    QString m_strNameQss;
    QString m_strNameInvalidQss;
    QString m_strInfoQss;
    QString m_strInfoInvalidQss;
    QColor m_clrInvalidText;
    QColor m_clrBand;
    QColor m_clrProgress;
    QColor m_clrBandSelected;
    QColor m_clrProgressSelected;
};
