// The main window as a window: tabs, selection, command states, the context menu, the output
// panel's format and folder commands, the main menu, minimise and exit, and dragging.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QUrl>

#include "AboutDlg.h"
#include "CSkinButton.h"
#include "ConvertUtils.h"
#include "CustomMessageBox.h"
#include "DeviceStreamSession.h"
#include "FileCvtTableWidget.h"
#include "LanguageTables.h"
#include "LocalConfig.h"
#include "QuintarDlg.h"
#include "QuintarStyle.h"
#include "StreamCvtTableWidget.h"
#include "SystemSettingDlg.h"

namespace {

// The position is the format number itself: InitFormatAudioDefaults stores it as nFormat, and
// RestoreFormatCombo uses nFormat as the combo index. Reordering the names would therefore relabel
// the tasks' formats.
const char* const kFormatNames[QuintarDlg::kOutputFormatCount] = {
    "MPEG2-PS", "MPEG2-TS", "TOV", "MP4", "3GPP", "MOV", "AVI", "FLV"};

// Handed to WideToAnsi as the capacity of szDstPath, so it must not exceed that field's size in
// either record type.
constexpr int kOutputPathField = 256;

}  // namespace

// The stream preview is stopped before m_nCurTab changes, because StreamPreviewOn is false on the
// file tab and a running picture would be missed. Selecting the row again at the end refills the
// panel that was cleared.
void QuintarDlg::OnBtnSelLocalFileClicked()
{
    if (m_nCurTab != TAB_STREAM) {
        return;
    }
    if (StreamPreviewOn()) {
        StopStreamPreview();
    }
    ClearMediaInfo();
    m_nCurTab = TAB_FILE;
    UpdateTabButtons();
    UpdateTabLayout();
    // The file tab hides the countdown's controls, so a countdown left running could neither be
    // seen nor cancelled there.
    StopCountdown();
    OnTableFileItemClicked();
}

// The counterpart of OnBtnSelLocalFileClicked. The flag alone suffices here, as a file preview
// sets it within the start call and has no pending state.
void QuintarDlg::OnBtnSelRealStreamClicked()
{
    if (m_nCurTab != TAB_FILE) {
        return;
    }
    if (m_bPreviewPlaying) {
        StopFilePreview();
    }
    ClearMediaInfo();
    m_nCurTab = TAB_STREAM;
    UpdateTabButtons();
    UpdateTabLayout();
    OnTableStreamItemClicked();
}

// Copies the chosen row into m_curFileItem, which the preview and the media panel read. With no
// current row the old record stays, and ShowMediaInfo is left to decide whether there is anything
// to show.
void QuintarDlg::OnTableFileItemClicked()
{
    if (m_pFileTable == nullptr || m_nCurTab != TAB_FILE) {
        return;
    }
    const int row = m_pFileTable->currentRow();
    if (row >= 0 && row < m_pFileTable->rowCount()) {
        m_curFileItem = m_pFileTable->GetRowItem(row);
        // The running preview belongs to the row chosen before, so it ends here. This also holds
        // when the same row is clicked again.
        if (m_bPreviewPlaying) {
            StopFilePreview();
        }
    }
    UpdateCommandStates();
    ShowMediaInfo();
}

void QuintarDlg::OnTableStreamItemClicked()
{
    if (m_pStreamTable == nullptr || m_nCurTab != TAB_STREAM) {
        return;
    }
    if (m_pStreamTable->currentRow() >= 0) {
        std::vector<STREAM_ITEM_INFO> all;
        m_pStreamTable->GetAllItems(&all);
        const auto row = static_cast<size_t>(m_pStreamTable->currentRow());
        // The row comes from the widget and the list from GetAllItems, so the index is checked
        // before it is used.
        if (row < all.size()) {
            m_curStreamItem = all[row];
        }
        if (StreamPreviewOn()) {
            StopStreamPreview();
        }
    }
    UpdateCommandStates();
    ShowMediaInfo();
}

// Changes only the looks, by the current m_nCurTab; the visible tools and the table page are set
// by UpdateTabLayout.
void QuintarDlg::UpdateTabButtons()
{
    const bool file = m_nCurTab == TAB_FILE;
    m_pBtnLocalFile->setStyleSheet(quintar_style::TabSheet("BtnLocalFile", file));
    m_pBtnRealStream->setStyleSheet(quintar_style::TabSheet("BtnRealStream", !file));
    m_pBtnPlay->SetBitmap(
        quintar_style::Image(file ? "bendi/bendiwenjian_video_play.png" : "infor/video_play.png"),
        false, false);
}

void QuintarDlg::UpdateTabLayout()
{
    const bool file = m_nCurTab == TAB_FILE;
    m_pTableStack->setCurrentIndex(file ? 0 : 1);
    while (m_pToolLayout->count() > 0) {
        // Deletes the layout item, not the widget it holds: the buttons stay children of their
        // parent and can be added again below.
        delete m_pToolLayout->takeAt(0);
    }
    m_pToolLayout->addWidget(m_pBtnLocalFile);
    m_pToolLayout->addWidget(m_pBtnRealStream);
    m_pToolLayout->addStretch();
    const QList<QWidget*> fileTools = {m_pBtnAddFile,    m_pBtnUpItem,     m_pBtnDownItem,
                                       m_pBtnModifyItem, m_pBtnDeleteItem, m_pBtnCleanFile};
    const QList<QWidget*> streamTools = {m_pBtnAddStream, m_pBtnModifyItem, m_pBtnDeleteItem,
                                         m_pBtnCleanStream};
    // Both lists are hidden before one is shown. The modify and delete buttons are in both, so
    // hiding the other tab's tools after the showing would take them away again.
    for (QWidget* tool : fileTools + streamTools) {
        tool->hide();
    }
    bool first = true;
    for (QWidget* tool : file ? fileTools : streamTools) {
        // The gap goes before each tool except the first, so it separates the tools without adding
        // one after the stretch or at the end.
        if (!first) {
            m_pToolLayout->addSpacing(15);
        }
        first = false;
        m_pToolLayout->addWidget(tool);
        tool->show();
    }
    for (QWidget* widget : {static_cast<QWidget*>(m_pBtnStart), static_cast<QWidget*>(m_pBtnStop),
                            static_cast<QWidget*>(m_pSliderPlayProgress)}) {
        widget->setVisible(file);
    }
    // The countdown stops a stream conversion only: the file tab does not offer it.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_pBtnStartStream), static_cast<QWidget*>(m_pCheckConvertTime),
          static_cast<QWidget*>(m_pSpinConvertTime), static_cast<QWidget*>(m_pLabelConvertTime)}) {
        widget->setVisible(!file);
    }
    FillPreviewButtonRow();
}

// Refills the row under the picture for the current tab. Taking an item out of the layout does not
// hide its widget, hence the explicit visibility of the stop button and the time label at the end.
void QuintarDlg::FillPreviewButtonRow()
{
    const bool file = m_nCurTab == TAB_FILE;
    while (m_pPreviewButtonLayout->count() > 0) {
        delete m_pPreviewButtonLayout->takeAt(0);
    }
    // A live picture has no length: the stream tab offers play and stop on one button only.
    if (file) {
        m_pPreviewButtonLayout->addSpacing(15);
        m_pPreviewButtonLayout->addWidget(m_pBtnPlay);
        m_pPreviewButtonLayout->addSpacing(10);
        m_pPreviewButtonLayout->addWidget(m_pBtnStopPlay);
        m_pPreviewButtonLayout->addStretch();
        m_pPreviewButtonLayout->addWidget(m_pLabelPlayTime);
    } else {
        m_pPreviewButtonLayout->addStretch();
        m_pPreviewButtonLayout->addWidget(m_pBtnPlay);
        m_pPreviewButtonLayout->addStretch();
    }
    m_pBtnStopPlay->setVisible(file);
    m_pLabelPlayTime->setVisible(file);
}

// Gives the fully selected rows in ascending order; the sort is needed because the selection model
// promises no order.
QList<int> QuintarDlg::SelectedFileRows() const
{
    QList<int> rows;
    if (m_pFileTable == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : m_pFileTable->selectionModel()->selectedRows()) {
        rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Sets the buttons and menu actions from the row count and the current row of the visible table.
// UpdateTableMenu later refines the password action from the selection.
void QuintarDlg::UpdateCommandStates()
{
    if (m_pFileTable == nullptr || m_pStreamTable == nullptr) {
        return;
    }
    if (m_nCurTab == TAB_FILE) {
        const bool rows = m_pFileTable->rowCount() > 0;
        const int current = m_pFileTable->currentRow();
        for (QWidget* widget :
             {static_cast<QWidget*>(m_pBtnUpItem), static_cast<QWidget*>(m_pBtnDownItem),
              static_cast<QWidget*>(m_pBtnModifyItem), static_cast<QWidget*>(m_pBtnDeleteItem),
              static_cast<QWidget*>(m_pBtnCleanFile)}) {
            widget->setEnabled(rows);
        }
        for (QAction* action :
             {m_pActMenuModify, m_pActMenuInputPassword, m_pActMenuUp, m_pActMenuDown,
              m_pActMenuDelete, m_pActCleanAll, m_pActCleanFinished, m_pActMenuOpenFolder}) {
            action->setEnabled(rows);
        }
        // Runs after the general enabling, which would otherwise undo it. With a single row both
        // this test and the next hold, so neither up nor down is offered.
        if (current == 0) {
            m_pBtnUpItem->setEnabled(false);
            m_pActMenuUp->setEnabled(false);
        }
        if (current == m_pFileTable->rowCount() - 1) {
            m_pBtnDownItem->setEnabled(false);
            m_pActMenuDown->setEnabled(false);
        }
        return;
    }
    const bool rows = m_pStreamTable->rowCount() > 0;
    for (QWidget* widget :
         {static_cast<QWidget*>(m_pBtnModifyItem), static_cast<QWidget*>(m_pBtnDeleteItem),
          static_cast<QWidget*>(m_pBtnCleanStream)}) {
        widget->setEnabled(rows);
    }
    for (QAction* action :
         {m_pActMenuModify, m_pActMenuDelete, m_pActMenuClean, m_pActMenuOpenFolder}) {
        action->setEnabled(rows);
    }
    m_pActMenuInputPassword->setEnabled(true);
}

// Rebuilds the context menu each time it opens, since its entries depend on the tab and on how
// many rows are selected.
void QuintarDlg::UpdateTableMenu()
{
    // clear() deletes actions that the menu itself owns, such as its separators. The m_pAct
    // actions are added again and again, so they must belong to another object.
    m_pTableMenu->clear();
    if (m_nCurTab == TAB_STREAM) {
        m_pTableMenu->addAction(m_pActMenuAdd);
        for (QAction* action :
             {m_pActMenuModify, m_pActMenuDelete, m_pActMenuClean, m_pActMenuOpenFolder}) {
            m_pTableMenu->addSeparator();
            m_pTableMenu->addAction(action);
        }
        return;
    }
    const QList<int> rows = SelectedFileRows();
    // Starts false for an empty selection; otherwise a single row with nEncryptFlag 0 is enough to
    // make it false.
    bool allEncrypted = !rows.isEmpty();
    for (int row : rows) {
        allEncrypted = allEncrypted && m_pFileTable->GetRowItem(row).nEncryptFlag != 0;
    }
    m_pTableMenu->addAction(m_pActAddItem);
    m_pTableMenu->addSeparator();
    // Without a selected row only adding and the clean-up submenu make sense.
    if (rows.isEmpty()) {
        m_pTableMenu->addMenu(m_pCleanMenu);
        return;
    }
    m_pTableMenu->addAction(m_pActMenuInputPassword);
    // Overrides the state set by UpdateCommandStates, which looks at the row count only.
    m_pActMenuInputPassword->setEnabled(allEncrypted);
    m_pTableMenu->addSeparator();
    // With several rows only the password and delete commands are offered; changing, moving and
    // opening the folder are left to a single row.
    if (rows.size() > 1) {
        m_pTableMenu->addAction(m_pActMenuDelete);
        return;
    }
    for (QAction* action : {m_pActMenuModify, m_pActMenuUp, m_pActMenuDown, m_pActMenuDelete}) {
        m_pTableMenu->addAction(action);
        m_pTableMenu->addSeparator();
    }
    m_pTableMenu->addMenu(m_pCleanMenu);
    m_pTableMenu->addSeparator();
    m_pTableMenu->addAction(m_pActMenuOpenFolder);
}

void QuintarDlg::OnShowFileTableRightMenu()
{
    UpdateTableMenu();
    m_pTableMenu->popup(QCursor::pos());
}

void QuintarDlg::OnShowStreamTableRightMenu()
{
    // Both tables can share this path because UpdateTableMenu picks the entries by m_nCurTab.
    OnShowFileTableRightMenu();
}

// Fills the table that ApplyFormatPreset reads, so it has to run before a format can be chosen.
// The columns are format, video type, audio type, sample rate and audio bit rate.
void QuintarDlg::InitFormatAudioDefaults()
{
    for (int i = 0; i < kOutputFormatCount; ++i) {
        // The first three names, MPEG2-PS, MPEG2-TS and TOV, get G711A. Entry 1 becomes {1, H264,
        // G711A, 8000, 64000} and entry 3, MP4, becomes {3, H264, AAC, 8000, 16000}.
        const bool alaw = i <= 2;
        int* entry = m_formatAudioDefaults[i];
        entry[0] = i;
        entry[1] = VIDEO_INDEX_H264;
        entry[2] = alaw ? AUDIO_INDEX_G711A : AUDIO_INDEX_AAC;
        entry[3] = 8000;
        entry[4] = alaw ? 64000 : 16000;
    }
}

// Points at five integers inside the dialog, valid as long as the dialog lives. An unknown format
// gives null.
const int* QuintarDlg::FormatAudioDefaults(int format) const
{
    return format >= 0 && format < kOutputFormatCount ? m_formatAudioDefaults[format] : nullptr;
}

// Puts the output panel into its state without a task: fresh names and captions in the current
// language, no values and disabled controls. ShowMediaInfo enables them again.
void QuintarDlg::ResetOutputPanel()
{
    // Clearing the combo and adding the first name both change its current index. Unblocked, that
    // would be signalled like a choice by the user.
    const QSignalBlocker block(m_pComboOutFormat);
    m_pComboOutFormat->clear();
    for (const char* name : kFormatNames) {
        m_pComboOutFormat->addItem(QString::fromLatin1(name));
    }
    m_pLabelOutSetting->setText(TextOr("FMT_OutSetting", "输出设置"));
    m_pBtnParaSetting->setText(TextOr("FMT_BtnParaSetting", "参数设置"));
    m_pLabelTargetFormat->setText(TextOr("FMT_TargetFormat", "目标格式:"));
    m_pLabelOutDir->setText(TextOr("FMT_LabOutDir", "保存路径:"));
    m_pBtnOutDir->setText(TextOr("FMT_BtnOutDir", "浏览"));
    // The same order as the grid filled by ShowMediaInfo, because both write to m_pParaLabels by
    // position.
    static const char* const kGridKeys[7] = {"FMT_VideoCode", "FMT_Resolution", "FMT_CodeRate",
                                             "FMT_FrameRate", "FMT_AudioCode",  "FMT_SampleRate",
                                             "FMT_BitRate"};
    for (int i = 0; i < 7; ++i) {
        m_pParaLabels[i]->setText(GetLanguageText(QString::fromLatin1(kGridKeys[i])));
    }
    m_pComboOutFormat->setEnabled(false);
    m_pBtnParaSetting->setEnabled(false);
    m_pBtnOutDir->setEnabled(false);
    m_pEditOutDir->clear();
}

// Overwrites five fields and leaves the rest of para, such as the resolution, alone. The index is
// not checked here: the caller must keep it within 0 and kOutputFormatCount - 1.
void QuintarDlg::ApplyFormatPreset(MEDIA_PARA* para, int index) const
{
    const int* preset = m_formatAudioDefaults[index];
    para->nFormat = preset[0];
    para->nVideoType = preset[1];
    para->nAudioType = preset[2];
    para->nSampleRate = preset[3];
    para->nAudioBitRate = preset[4];
}

// Shows a format without signalling a change. Otherwise displaying a task could count as choosing
// a format and write the preset over its settings.
void QuintarDlg::RestoreFormatCombo(int format)
{
    const QSignalBlocker block(m_pComboOutFormat);
    m_pComboOutFormat->setCurrentIndex(format);
}

// A changed task goes back to "not started", in the row as well as in the record, since an earlier
// result no longer matches its settings. The caller's item is altered too.
void QuintarDlg::WriteBackFileItem(ITEM_INFO& item)
{
    m_pFileTable->SetRowState(m_pFileTable->currentRow(), FILE_TASK_NOT_STARTED);
    item.nState = FILE_TASK_NOT_STARTED;
    m_pFileTable->UpdateCurrentItem(item);
    m_curFileItem = item;
}

// Fills only the record of the current tab and leaves the other untouched. On the file tab it
// refuses when more than one row is selected, so one edit is never applied to an unclear target.
bool QuintarDlg::FetchCurrentTask(ITEM_INFO* fileItem, STREAM_ITEM_INFO* streamItem)
{
    if (m_nCurTab == TAB_FILE) {
        return SelectedFileRows().size() <= 1 && m_pFileTable->GetCurrentItemForModify(fileItem);
    }
    return m_pStreamTable->GetCurrentItemForModify(streamItem);
}

// Has to run on the same tab as the FetchCurrentTask before it, as the other record holds no task.
// The kept record is renewed before ShowMediaInfo, which reads from it.
void QuintarDlg::WriteBackCurrentTask(ITEM_INFO& fileItem, const STREAM_ITEM_INFO& streamItem)
{
    if (m_nCurTab == TAB_FILE) {
        WriteBackFileItem(fileItem);
    } else {
        m_pStreamTable->UpdateCurrentItem(streamItem);
        m_curStreamItem = streamItem;
    }
    ShowMediaInfo();
}

// builtIn may be null, in which case a missing text comes back as an empty string.
QString QuintarDlg::TextOr(const char* key, const char* builtIn)
{
    const QString text = GetLanguageText(QString::fromLatin1(key));
    return text.isEmpty() && builtIn != nullptr ? QString::fromUtf8(builtIn) : text;
}

void QuintarDlg::ShowTip(const char* key, const char* builtIn)
{
    CustomMessageBox::MsgBox(this, GetLanguageText(QStringLiteral("FMT_Tip")), TextOr(key, builtIn),
                             0);
}

void QuintarDlg::OnCombOutFormatIndexChanged(int index)
{
    // An index of -1 means that the combo has no current entry; it is rejected here, which also
    // guards the unchecked access in ApplyFormatPreset.
    if (m_pFileTable == nullptr || m_pStreamTable == nullptr || index < 0 ||
        index >= kOutputFormatCount) {
        return;
    }
    ITEM_INFO fileItem{};
    STREAM_ITEM_INFO streamItem{};
    if (!FetchCurrentTask(&fileItem, &streamItem)) {
        // The combo already shows the refused choice, so it is set back to the format that the
        // task still has.
        RestoreFormatCombo(m_nCurTab == TAB_FILE ? m_curFileItem.stDstPara.nFormat
                                                 : m_curStreamItem.stDstPara.nFormat);
        return;
    }
    ApplyFormatPreset(m_nCurTab == TAB_FILE ? &fileItem.stDstPara : &streamItem.stDstPara, index);
    WriteBackCurrentTask(fileItem, streamItem);
}

void QuintarDlg::OnBtnOutDirClicked()
{
    if (m_pFileTable == nullptr || m_pStreamTable == nullptr) {
        return;
    }
    ITEM_INFO fileItem{};
    STREAM_ITEM_INFO streamItem{};
    const bool file = m_nCurTab == TAB_FILE;
    if (!FetchCurrentTask(&fileItem, &streamItem)) {
        return;
    }
    const QString start =
        m_pEditOutDir->text().isEmpty() ? QDir::homePath() : m_pEditOutDir->text();
    // path() drops the last part, so with "D:/out/a.mp4" in the field the dialog opens in
    // "D:/out".
    const QString folder = QFileDialog::getExistingDirectory(
        this, GetLanguageText(QStringLiteral("FMT_SelectFolderTip")), QFileInfo(start).path(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled dialog returns an empty string and leaves the task as it was. The size counts
    // characters, while the final limit in bytes is tested by WideToAnsi below.
    if (folder.isEmpty() || folder.size() >= kOutputPathField) {
        return;
    }
    // Points into the local record, so a conversion that fails below does not touch the task
    // itself.
    char* field = file ? fileItem.szDstPath : streamItem.szDstPath;
    const QString name = GetFileName(QString::fromLocal8Bit(field));
    // Only the folder changes: "D:/out/a.mp4" with the folder "E:/new" becomes "E:/new/a.mp4".
    const QString path = QDir(folder).filePath(name);
    // A path that does not fit the record's field is refused rather than cut, so a task never
    // writes to a truncated place.
    if (!WideToAnsi(&path, field, kOutputPathField)) {
        ShowTip("FMT_PathTooLong", kPathTooLongText);
        return;
    }
    WriteBackCurrentTask(fileItem, streamItem);
}

void QuintarDlg::OnActionOpenTargetFolder()
{
    if (m_nCurTab == TAB_STREAM && m_pStreamTable != nullptr) {
        m_pStreamTable->OpenOutputFolder();
    } else if (m_pFileTable != nullptr) {
        m_pFileTable->OpenOutputFolder();
    }
}

void QuintarDlg::OnActionOpenSystemSetClicked()
{
    SystemSettingDlg dialog(this);
    dialog.InitDialog();
    LocalConfig* config = LocalConfig::GetInstance();
    if (config == nullptr) {
        return;
    }
    // Read before the dialog runs, because the comparison after it is the only sign that the
    // language was changed.
    const int before = config->GetLanguage();
    if (dialog.exec() != QDialog::Accepted || config->GetLanguage() == before) {
        return;
    }
    // The fonts and the window's own texts are renewed first, then the tables. ShowMediaInfo comes
    // last, as it builds its texts from the language table and the current task.
    quintar_style::ApplyLanguageFonts(this, config->GetLanguage(), m_pActAbout);
    RefreshLanguage();
    m_pFileTable->ReTranslateUI();
    m_pStreamTable->ReTranslateUI();
    ShowMediaInfo();
    if (!m_bMediaInfoShown) {
        ClearMediaInfo();
    }
}

void QuintarDlg::OnActionOpenManualClicked()
{
    // The file name comes from the language table, so the manual can differ by language; it is
    // looked for in the program's own folder.
    const QString path = QDir(QApplication::applicationDirPath())
                             .filePath(GetLanguageText(QStringLiteral("FMT_ManualName")));
    if (!QFileInfo::exists(path)) {
        ShowTip("FMT_NoFindManualTip");
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QuintarDlg::OnActionOpenAboutClicked()
{
    AboutDlg dialog(this);
    dialog.InitDialog();
    dialog.exec();
}

void QuintarDlg::OnMiniDialog()
{
    showMinimized();
}

void QuintarDlg::OnExitDialog()
{
    // Goes through close() so that closeEvent can still refuse the exit.
    close();
}

void QuintarDlg::closeEvent(QCloseEvent* event)
{
    // False from StopAllForExit keeps the window open: the event is ignored and the base class
    // never sees it.
    if (!StopAllForExit()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Starts a drag when the left button goes down on the title bar. The bar's rectangle is taken in
// screen coordinates to match the event's global position.
void QuintarDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_bDragging || m_pTitleBar == nullptr) {
        return;
    }
    const QRect bar(m_pTitleBar->mapToGlobal(QPoint(0, 0)), m_pTitleBar->size());
    const QPoint global = event->globalPosition().toPoint();
    if (bar.contains(global)) {
        // The offset from the window's corner to the cursor stays fixed during the drag. With the
        // window at (100, 50) and a press at (130, 60) it is (30, 10), so moving the cursor to
        // (230, 160) puts the window at (200, 150).
        m_ptDragOffset = global - normalGeometry().topLeft();
        m_bDragging = true;
    }
}

void QuintarDlg::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() is tested because button() names no button in a move event. m_bDragging leaves out
    // moves whose press was not on the title bar.
    if ((event->buttons() & Qt::LeftButton) && m_bDragging) {
        move(event->globalPosition().toPoint() - m_ptDragOffset);
    }
}

void QuintarDlg::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_bDragging) {
        return;
    }
    m_bDragging = false;
    // A window dropped above the screen's top edge is brought back to y = 1, so its title bar
    // stays within reach for the next drag.
    if (normalGeometry().top() < 0) {
        move(normalGeometry().x(), 1);
    }
}
