/*
 * Builds and paints one play list row and keeps its display in step with the file information it
 * holds. Setters store new data and then refresh through On_UpdateUI, which recomposes the labels,
 * their styles and the thumbnail from m_stFileInfo. Play progress takes a lighter path:
 * SetPlayProgress writes the time label itself and asks for a repaint, and paintEvent draws the
 * band. Colours, styles and image paths come from UpdateSkin and show once On_UpdateUI or the next
 * paint uses them.
 */
#include "CPlaylistItem.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>

#include "CPlayHelper.h"
#include "LanguageText.h"
#include "SkinManager.h"
#include "SkinStyleSheet.h"

namespace {

// Every skin lookup of the row uses this group; UpdateSkin picks the single resources by index
// within it.
constexpr int kSkinGroup = 13;

// Pads to at least two digits and never cuts: 5 gives "05", 123 stays "123".
QString TwoDigits(uint32_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The widgets must exist before RetranslateUi, because On_UpdateUI writes to the labels without
// checking them.
CPlaylistItem::CPlaylistItem(QWidget* parent) : QWidget(parent)
{
    SetupUi(this);
    RetranslateUi(this);
    connect(m_pBtnRemoveItem, &QPushButton::clicked, this, &CPlaylistItem::On_DeleteBtnClick);
    connect(this, &CPlaylistItem::Sig_UpdateUI, this, &CPlaylistItem::On_UpdateUI);
    // QWidget::update has several overloads, so the cast picks the one without arguments.
    connect(this, &CPlaylistItem::Sig_UpdatePlayProgress, this,
            static_cast<void (QWidget::*)()>(&QWidget::update));
    if (SkinManager* skin = SkinManager::GetInstance())
        skin->AddObserver(this);
}

// Takes the row out of the observer list it joined in the constructor, so that no skin change is
// sent to a deleted row.
CPlaylistItem::~CPlaylistItem()
{
    if (SkinManager* skin = SkinManager::PeekInstance())
        skin->DelObserver(this);
}

// Creates each widget only while its pointer is null, so a second call adds no duplicates. The
// thumbnail spans three grid rows, with name, time and size stacked beside it and the remove
// button at the right.
bool CPlaylistItem::SetupUi(QWidget* form)
{
    if (form == nullptr)
        return false;
    form->setObjectName("CPlaylistItem");
    form->resize(240, 75);
    form->setMinimumSize(0, 75);
    // 16777215 is Qt's own upper limit for widget sizes: the height is fixed at 75, the width
    // stays free.
    form->setMaximumSize(16777215, 75);
    if (gridLayout == nullptr) {
        gridLayout = new QGridLayout(form);
        gridLayout->setObjectName("gridLayout");
        gridLayout->setHorizontalSpacing(5);
        gridLayout->setVerticalSpacing(1);
        gridLayout->setContentsMargins(10, 10, 20, 10);
    }
    if (m_pLabFirstFrameClip == nullptr) {
        m_pLabFirstFrameClip = new QLabel(form);
        m_pLabFirstFrameClip->setObjectName("m_pLabFirstFrameClip");
        m_pLabFirstFrameClip->setFixedSize(70, 54);
        m_pLabFirstFrameClip->setAlignment(Qt::AlignCenter);
        gridLayout->addWidget(m_pLabFirstFrameClip, 0, 0, 3, 1);
    }
    if (m_pLabFileName == nullptr) {
        m_pLabFileName = new QLabel(form);
        m_pLabFileName->setObjectName("m_pLabFileName");
        // The fixed width keeps a long name from widening the row.
        m_pLabFileName->setFixedWidth(120);
        gridLayout->addWidget(m_pLabFileName, 0, 1, 1, 1);
    }
    if (m_pLabFileTime == nullptr) {
        m_pLabFileTime = new QLabel(form);
        m_pLabFileTime->setObjectName("m_pLabFileTime");
        gridLayout->addWidget(m_pLabFileTime, 1, 1, 1, 1);
    }
    if (m_pLabFileSize == nullptr) {
        m_pLabFileSize = new QLabel(form);
        m_pLabFileSize->setObjectName("m_pLabFileSize");
        gridLayout->addWidget(m_pLabFileSize, 2, 1, 1, 1);
    }
    if (m_pSpacer == nullptr) {
        m_pSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(m_pSpacer, 1, 2, 1, 1);
    }
    if (m_pBtnRemoveItem == nullptr) {
        m_pBtnRemoveItem = new QPushButton(form);
        m_pBtnRemoveItem->setObjectName("m_pBtnRemoveItem");
        m_pBtnRemoveItem->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_pBtnRemoveItem->setFixedSize(16, 16);
        // Hidden until enterEvent shows it.
        m_pBtnRemoveItem->hide();
        gridLayout->addWidget(m_pBtnRemoveItem, 1, 3, 1, 1);
    }
    return true;
}

bool CPlaylistItem::RetranslateUi(QWidget*)
{
    return On_UpdateUI();
}

bool CPlaylistItem::SetFileInfo(const Item_FileInfo* info)
{
    if (info == nullptr)
        return false;
    // CopyInfoFrom leaves out the thumbnail and the progress, so a new picture has to come through
    // SetThumbnail.
    m_stFileInfo.CopyInfoFrom(*info);
    emit Sig_UpdateUI();
    return true;
}

bool CPlaylistItem::GetFileInfo(Item_FileInfo* info) const
{
    if (info == nullptr)
        return false;
    info->CopyInfoFrom(m_stFileInfo);
    return true;
}

// Null clears the picture here but is refused by the pixmap overload. A bare nullptr fits both
// overloads, so the caller must pass a typed pointer.
bool CPlaylistItem::SetThumbnail(QImage* image)
{
    if (image != nullptr)
        m_stFileInfo.imgThumbnail.swap(*image);
    else
        m_stFileInfo.imgThumbnail = QImage();
    emit Sig_UpdateUI();
    return true;
}

bool CPlaylistItem::SetThumbnail(QPixmap* pixmap)
{
    if (pixmap == nullptr)
        return false;
    m_stFileInfo.imgThumbnail = pixmap->toImage();
    emit Sig_UpdateUI();
    return true;
}

// Copies what On_UpdateUI composed last, so the caller gets the picture with its frame and marks
// painted in, not the raw image.
QPixmap* CPlaylistItem::GetThumbnail() const
{
    if (!m_pixThumb.isNull())
        return new QPixmap(m_pixThumb);
    if (!m_pixDefaultThumb.isNull())
        return new QPixmap(m_pixDefaultThumb);
    return nullptr;
}

// Writes two entries, begin then end, so `range` needs room for both; on false it is left
// untouched. Media type 2, a stream, is refused.
bool CPlaylistItem::GetGlobalTimeRange(KNTR4_SYSTEM_TIME* range) const
{
    if (range == nullptr || m_stFileInfo.bInvalid || m_stFileInfo.nMediaType == 2 ||
        !CPlayHelper::IsSystemTimeValid(&m_stFileInfo.stBeginTime) ||
        !CPlayHelper::IsSystemTimeValid(&m_stFileInfo.stEndTime))
        return false;
    range[0] = m_stFileInfo.stBeginTime;
    range[1] = m_stFileInfo.stEndTime;
    return true;
}

// Refreshes at once because the key decides which image MakeThumbnail paints on an encrypted row
// without a picture.
bool CPlaylistItem::SetDecryptKey(QString key)
{
    m_stFileInfo.strKey = key;
    On_UpdateUI();
    return true;
}

bool CPlaylistItem::SetPlayProgress(const PlayProgressInfo* progress)
{
    if (progress == nullptr)
        return false;
    m_stPlayProgress.nPlayedTime = progress->nPlayedTime;
    m_stPlayProgress.nTotalTime = progress->nTotalTime;
    // A played time of 0 counts as no progress, and the label falls back to the plain duration.
    // With 30 of 120 seconds played it reads "00:00:30/00:02:00".
    m_stPlayProgress.bShowProgress = progress->nPlayedTime != 0;
    m_pLabFileTime->setText(m_stPlayProgress.bShowProgress
                                ? DurationText(m_stPlayProgress.nPlayedTime) + "/" +
                                      DurationText(m_stPlayProgress.nTotalTime)
                                : DurationText(m_stFileInfo.nDuration));
    emit Sig_UpdatePlayProgress();
    return true;
}

// The row only borrows the item, to ask in paintEvent whether it is selected; the item must
// outlive that use.
bool CPlaylistItem::SetListItem(QListWidgetItem* item)
{
    m_pListItem = item;
    return true;
}

// Uses the largest unit that fits, in steps of 1024: 1536 gives "1.50 KB". Rounding comes after
// the unit is chosen, so 1048575 shows as "1024.00 KB". Size 0 gives an empty text.
QString CPlaylistItem::FileSizeText(uint64_t size)
{
    constexpr uint64_t kKB = 1024;
    constexpr uint64_t kMB = kKB * 1024;
    constexpr uint64_t kGB = kMB * 1024;
    const double bytes = static_cast<double>(size);
    if (size == 0)
        return QString();
    if (size >= kGB)
        return QString::number(bytes / kGB, 'f', 2) + " GB";
    if (size >= kMB)
        return QString::number(bytes / kMB, 'f', 2) + " MB";
    if (size >= kKB)
        return QString::number(bytes / kKB, 'f', 2) + " KB";
    return QString::number(size) + " B";
}

// 3725 seconds give "01:02:05". Hours are not wrapped into days, so 360000 gives "100:00:00".
QString CPlaylistItem::DurationText(uint32_t seconds)
{
    return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds % 3600 / 60) + ":" +
           TwoDigits(seconds % 60);
}

bool CPlaylistItem::On_UpdateUI()
{
    // A stream's URL is shown whole, but never with its password.
    const QString name = m_stFileInfo.nMediaType == 2
                             ? QUrl(m_stFileInfo.strPath).toDisplayString(QUrl::RemovePassword)
                             : CPlayHelper::GetFileNameFormPath(m_stFileInfo.strPath);
    CPlayHelper::SetTextLabelElidedText(m_pLabFileName, name);
    setToolTip(name);
    // While progress is shown, the time label belongs to SetPlayProgress, and a refresh must not
    // overwrite it.
    if (!m_stPlayProgress.bShowProgress)
        m_pLabFileTime->setText(DurationText(m_stFileInfo.nDuration));
    m_pLabFileSize->setText(FileSizeText(m_stFileInfo.nFileSize));
    const bool invalid = m_stFileInfo.bInvalid;
    m_pLabFileName->setStyleSheet(invalid ? m_strNameInvalidQss : m_strNameQss);
    m_pLabFileTime->setStyleSheet(invalid ? m_strInfoInvalidQss : m_strInfoQss);
    m_pLabFileSize->setStyleSheet(invalid ? m_strInfoInvalidQss : m_strInfoQss);
    if (m_pixDefaultThumb.isNull() && !m_strDefaultThumbPath.isEmpty())
        m_pixDefaultThumb.load(m_strDefaultThumbPath);
    m_pixThumb = MakeThumbnail();
    m_pLabFirstFrameClip->setPixmap(m_pixThumb);
    return true;
}

// Cases are tried in order: the invalid mark wins over any picture, then a picture in its frame,
// then the default image, marked if the file is encrypted. Painting on `thumb` detaches it, so
// m_pixDefaultThumb stays unmarked.
QPixmap CPlaylistItem::MakeThumbnail()
{
    QPixmap thumb = m_pixDefaultThumb;
    if (m_stFileInfo.bInvalid) {
        const QString text = LanguageText("IDS_Global_Invalid", "Invalid");
        // QPainter cannot paint on a null pixmap, so without a default image the text is left out.
        if (!thumb.isNull()) {
            QPainter painter(&thumb);
            painter.setPen(m_clrInvalidText);
            painter.drawText(thumb.rect(), Qt::AlignCenter, text);
        }
        return thumb;
    }
    if (!m_stFileInfo.imgThumbnail.isNull()) {
        thumb = QPixmap(m_strThumbFramePath);
        if (thumb.isNull()) {
            thumb = QPixmap(70, 54);  // a skin without the frame still shows the picture
            thumb.fill(Qt::black);
        }
        QPainter painter(&thumb);
        // Scales the picture to 64 x 48, whatever its own proportions.
        painter.drawImage(QRect(2, 2, 64, 48), m_stFileInfo.imgThumbnail);
        if (m_stFileInfo.bEncrypted)
            painter.drawPixmap(QRect(1, 1, 60, 50), QPixmap(m_strEncryptImagePath));
        return thumb;
    }
    if (m_stFileInfo.bEncrypted && !thumb.isNull()) {
        QPainter painter(&thumb);
        // Without a picture, the image tells whether a key has been entered for the file.
        painter.drawPixmap(
            0, 0,
            QPixmap(m_stFileInfo.strKey.isEmpty() ? m_strNoKeyImagePath : m_strEncryptImagePath));
    }
    return thumb;
}

bool CPlaylistItem::On_DeleteBtnClick()
{
    // Hidden first, so the button is already gone whatever the receivers of the signal do with the
    // row.
    m_pBtnRemoveItem->hide();
    emit Sig_DeleteHoverItem(this);
    return true;
}

void CPlaylistItem::enterEvent(QEnterEvent*)
{
    m_pBtnRemoveItem->show();
}

void CPlaylistItem::leaveEvent(QEvent*)
{
    m_pBtnRemoveItem->hide();
}

void CPlaylistItem::paintEvent(QPaintEvent* event)
{
    const bool selected = m_pListItem != nullptr && m_pListItem->isSelected();
    const uint32_t played = m_stPlayProgress.nPlayedTime;
    const uint32_t total = m_stPlayProgress.nTotalTime;
    // No band without a total, which would also divide by zero, nor when the played time exceeds
    // the total, which would draw past the row.
    if (total == 0 || played > total) {
        QWidget::paintEvent(event);
        return;
    }
    QRect band = rect();
    band.setTop(2);
    band.setBottom(rect().bottom() - 5);
    QPainter painter(this);
    painter.fillRect(band, selected ? m_clrBandSelected : m_clrBand);
    // Multiplies in 64 bits before dividing, since width times seconds can exceed 32 bits. A band
    // 240 wide with 30 of 120 seconds played is filled for 60 pixels.
    const uint64_t width = static_cast<uint64_t>(band.width()) * played / total;
    band.setWidth(static_cast<int>(width));
    painter.fillRect(band, selected ? m_clrProgressSelected : m_clrProgress);
}

// Without a skin the earlier values stay. The colour indexes are not in field order: 9 and 10 are
// the normal band and progress, 11 and 12 the selected ones.
void CPlaylistItem::UpdateSkin()
{
    SkinManager* skin = ApplySkinStyleSheet(this, kSkinGroup);
    if (skin == nullptr)
        return;
    m_strDefaultThumbPath = skin->GetOtherResPath(kSkinGroup, 0);
    m_strThumbFramePath = skin->GetOtherResPath(kSkinGroup, 1);
    m_strNoKeyImagePath = skin->GetOtherResPath(kSkinGroup, 2);
    m_strEncryptImagePath = skin->GetOtherResPath(kSkinGroup, 3);
    m_strNameQss = skin->GetResStyleSheet(kSkinGroup, 4);
    m_strNameInvalidQss = skin->GetResStyleSheet(kSkinGroup, 5);
    m_strInfoQss = skin->GetResStyleSheet(kSkinGroup, 6);
    m_strInfoInvalidQss = skin->GetResStyleSheet(kSkinGroup, 7);
    m_clrInvalidText = skin->GetResColor(kSkinGroup, 8);
    m_clrBand = skin->GetResColor(kSkinGroup, 9);
    m_clrBandSelected = skin->GetResColor(kSkinGroup, 11);
    m_clrProgress = skin->GetResColor(kSkinGroup, 10);
    m_clrProgressSelected = skin->GetResColor(kSkinGroup, 12);
    // The new styles and paths take effect only when the labels and thumbnail are rebuilt.
    On_UpdateUI();
}
