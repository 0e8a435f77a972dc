// The media information panel, the output panel's summary, and the window's style sheets.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "CSkinButton.h"
#include "ConvertUtils.h"
#include "FileConvertProcess.h"
#include "FileCvtTableWidget.h"
#include "LanguageTables.h"
#include "LocalConfig.h"
#include "MediaValueText.h"
#include "QuintarDlg.h"
#include "QuintarStyle.h"
#include "StreamCvtTableWidget.h"

namespace {

// The limit counts bytes of the local 8-bit encoding, not characters, so a path in characters that
// take two or three bytes each is cut after fewer of them than a Latin one.
constexpr int kShownPathBytes = 25;

// The order of the information block's rows and of their texts.
enum InfoRow {
    // These values index m_pInfoValues, m_pInfoCaptions, kCaptionKeys and the lists of value
    // texts, so a row moved here has to move in all of them.
    ROW_VIDEO_TYPE,
    ROW_CODE_RATE,
    ROW_RESOLUTION,
    ROW_FRAME_RATE,
    ROW_AUDIO_TYPE,
    ROW_SAMPLE_RATE,
    ROW_BIT_RATE
};

// builtIn is UTF-8 text that stands in when the language table gives an empty string for key.
struct GridCaption {
    const char* key;
    const char* builtIn;
    int row;  // the InfoRow whose target text follows the caption
};

// The output panel's grid in its label order: video encoding, resolution, video bit rate,
// frame rate, then audio encoding, sample rate, audio bit rate.
const GridCaption kGrid[7] = {
    {"FMT_VideoCode", "视频编码：", ROW_VIDEO_TYPE},
    {"FMT_Resolution", "分辨率：", ROW_RESOLUTION},
    {"FMT_CodeRate", "码率：", ROW_CODE_RATE},
    {"FMT_FrameRate", "帧率：", ROW_FRAME_RATE},
    {"FMT_AudioCode", "音频编码：", ROW_AUDIO_TYPE},
    {"FMT_SampleRate", "采样率：", ROW_SAMPLE_RATE},
    {"FMT_BitRate", "比特率：", ROW_BIT_RATE},
};

// Indexed by InfoRow, unlike kGrid with its own label order: the code rate is entry 1 here but
// entry 2 in the grid.
const char* const kCaptionKeys[7] = {"FMT_VideoType", "FMT_CodeRate",  "FMT_Resolution",
                                     "FMT_FrameRate", "FMT_AudioType", "FMT_SampleRate",
                                     "FMT_BitRate"};

// For display only: ShowMediaInfo keeps the uncut path in the label's tool tip.
QString Shortened(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return TruncateWithEllipsis(bytes.constData(), kShownPathBytes);
}

}  // namespace

// A row outside 0 to 6 gives null, so the result has to be tested before use.
QLabel* QuintarDlg::ValueLabel(int row) const
{
    return row >= 0 && row < 7 ? m_pInfoValues[row] : nullptr;
}

// Empties the information block only; the output panel is the task of ResetOutputPanel. With
// m_bMediaInfoShown false, the two view buttons just record the chosen view and rebuild nothing.
void QuintarDlg::ClearMediaInfo()
{
    m_pBtnResourceView->setText(QString());
    m_pBtnTargetView->setText(QString());
    m_pLabelFilePath->setText(QString());
    for (int i = 0; i < 7; ++i) {
        m_pInfoValues[i]->setText(QString());
        m_pInfoCaptions[i]->setText(QString());
    }
    m_bMediaInfoShown = false;
}

// Rebuilds the information block and the output panel from the record kept for the current tab,
// m_curFileItem or m_curStreamItem. The format and media values come from that record and not from
// the table, so code that changes a task must renew the record first, as WriteBackCurrentTask
// does.
void QuintarDlg::ShowMediaInfo()
{
    // Set before the early returns, so the arrow follows m_nInfoView even when no task is shown.
    // The rule selects by object name and works only while the label is named PointArrow.
    m_pLabelPointArrow->setStyleSheet(
        QStringLiteral("#PointArrow{background-image:url(%1);}")
            .arg(quintar_style::Image(m_nInfoView == 0 ? "infor/infor_line_left.png"
                                                       : "infor/infor_line_right.png")));
    // Clearing first means that each early return below leaves an empty block and
    // m_bMediaInfoShown false.
    ClearMediaInfo();
    const bool file = m_nCurTab == TAB_FILE;
    QString outputPath;
    QString sourceText;
    const MEDIA_PARA* source = nullptr;
    const MEDIA_PARA* target = nullptr;
    if (file) {
        if (m_pFileTable == nullptr) {
            return;
        }
        outputPath = m_pFileTable->GetCurrentOutputPath();
        // An empty table or an empty output path counts as no task: the output panel falls back to
        // bare captions and disabled controls.
        if (m_pFileTable->rowCount() == 0 || outputPath.isEmpty()) {
            ResetOutputPanel();
            return;
        }
        sourceText = QString::fromLocal8Bit(m_curFileItem.szSrcPath);
        source = &m_curFileItem.stSrcPara;
        target = &m_curFileItem.stDstPara;
    } else {
        if (m_pStreamTable == nullptr) {
            return;
        }
        if (m_pStreamTable->rowCount() == 0 || m_pStreamTable->currentRow() < 0) {
            ResetOutputPanel();
            return;
        }
        outputPath = QString::fromLocal8Bit(m_curStreamItem.szDstPath);
        // A stream has no source path, so its address, port and channel take that place; port 8000
        // and channel 1 make the text end in ":8000 Channel 1".
        sourceText = QStringLiteral("%1:%2 Channel %3")
                         .arg(QString::fromLocal8Bit(m_curStreamItem.szIpAddress))
                         .arg(m_curStreamItem.nPort)
                         .arg(m_curStreamItem.nChannel);
        source = &m_curStreamItem.stSrcPara;
        target = &m_curStreamItem.stDstPara;
    }
    for (int i = 0; i < 7; ++i) {
        m_pInfoCaptions[i]->setText(GetLanguageText(QString::fromLatin1(kCaptionKeys[i])));
    }
    m_pBtnResourceView->setText(m_pHelperProcess->GetTargetFormatName(source->nFormat));
    m_pBtnTargetView->setText(m_pHelperProcess->GetTargetFormatName(target->nFormat));

    const MediaNames names{[this](int i) { return m_pHelperProcess->GetTargetVideoName(i); },
                           [this](int i) { return m_pHelperProcess->GetTargetAudioName(i); },
                           GetLanguageText(QStringLiteral("FMT_Unknow"))};
    // Needed in both views, because the grid of the output panel shows the target values even
    // while the information block shows the source.
    const QStringList targetTexts = TargetValueTexts(*source, *target, names);
    const bool targetView = m_nInfoView != 0;
    const QString shownPath = targetView ? outputPath : sourceText;
    m_pLabelFilePath->setText(Shortened(shownPath));
    m_pLabelFilePath->setToolTip(shownPath);
    const QStringList shown = targetView ? targetTexts : SourceValueTexts(*source, names);
    for (int i = 0; i < 7; ++i) {
        // value(i) gives an empty string past the end of the list, so a short list leaves blank
        // rows instead of failing.
        m_pInfoValues[i]->setText(shown.value(i));
    }

    RestoreFormatCombo(target->nFormat);
    m_pEditOutDir->setText(outputPath);
    for (int i = 0; i < 7; ++i) {
        const QString caption = GetLanguageText(QString::fromLatin1(kGrid[i].key));
        // Label position and text index differ: label 1 is the resolution and takes
        // targetTexts[2], while label 2 is the video bit rate and takes targetTexts[1].
        m_pParaLabels[i]->setText(
            (caption.isEmpty() ? QString::fromUtf8(kGrid[i].builtIn) : caption) +
            targetTexts.value(kGrid[i].row));
    }
    m_bMediaInfoShown = true;
    // Reverses the disabling done by ResetOutputPanel, now that there is a task for these controls
    // to change.
    m_pComboOutFormat->setEnabled(true);
    m_pBtnParaSetting->setEnabled(true);
    m_pBtnOutDir->setEnabled(true);
}

// The title bar and both tables must exist before this runs; otherwise it returns false with
// nothing changed.
bool QuintarDlg::InitStyleSheets()
{
    if (m_pTitleBar == nullptr || m_pFileTable == nullptr || m_pStreamTable == nullptr) {
        return false;
    }
    setStyleSheet(quintar_style::WindowSheet(true));
    if (LocalConfig* config = LocalConfig::GetInstance()) {
        quintar_style::ApplyLanguageFonts(this, config->GetLanguage(), m_pActAbout);
    }
    m_pDialogContainer->setObjectName(QStringLiteral("DialogContainer"));
    m_pDialogSubContainer->setObjectName(QStringLiteral("DialogSubContainer"));
    m_pTitleBar->setObjectName(QStringLiteral("TitleBar"));
    // A plain QWidget subclass paints a background from a style sheet only with this attribute
    // set.
    m_pTitleBar->setAttribute(Qt::WA_StyledBackground, true);
    m_pTitleBar->setFixedHeight(30);
    m_pBtnMini->SetBitmap(quintar_style::Image("head/head_mini.png"), true, false);
    m_pBtnMainMenu->SetBitmap(quintar_style::Image("head/head_set.png"), true, false);
    m_pBtnExit->SetBitmap(quintar_style::Image("head/head_close.png"), true, false);
    m_pBtnLocalFile->setFixedSize(81, 26);
    m_pBtnRealStream->setFixedSize(81, 26);
    UpdateTabButtons();
    const std::pair<CSkinButton*, const char*> tools[] = {
        {m_pBtnAddFile, "bendi/bendiwenjian_add.png"},
        {m_pBtnAddStream, "realstream/shishiliu_add.png"},
        {m_pBtnUpItem, "bendi/bendiwenjian_up.png"},
        {m_pBtnDownItem, "bendi/bendiwenjian_down.png"},
        {m_pBtnModifyItem, "realstream/shishiliu_edit.png"},
        {m_pBtnDeleteItem, "realstream/shishiliu_remove.png"},
        {m_pBtnCleanFile, "bendi/bendiwenjian_empty.png"},
        {m_pBtnCleanStream, "realstream/shishiliu_empty.png"},
        {m_pBtnStopPlay, "bendi/bendiwenjian_video_stop.png"},
    };
    for (const auto& [button, image] : tools) {
        button->SetBitmap(quintar_style::Image(image), false, false);
    }
    // The casts give both tables one type, which the braced list needs to be iterated.
    for (QTableWidget* table :
         {static_cast<QTableWidget*>(m_pFileTable), static_cast<QTableWidget*>(m_pStreamTable)}) {
        table->horizontalHeader()->setFixedHeight(29);
        table->horizontalScrollBar()->setFixedHeight(14);
    }
    SetStartLook(m_pBtnStart, "realstream/convert_play_light.png", "FMT_Start");
    SetStartLook(m_pBtnStop, "realstream/convert_stop_light.png", "FMT_Stop");
    SetStartLook(m_pBtnStartStream, "realstream/convert_play_light.png", "FMT_Start");
    m_pLabelDivide->setFixedSize(1, 600);
    // With empty tables this call sets the arrow and, through ResetOutputPanel, fills the format
    // combo and the panel's captions. The ClearMediaInfo after it makes sure the window starts
    // with an empty information block.
    ShowMediaInfo();
    ClearMediaInfo();
    return true;
}
