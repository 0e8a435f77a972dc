/*
 * Builds the output settings rows and switches them between an empty, disabled state and the
 * values of one task. Reset fills the format list and the plain captions, while ShowTask selects
 * the task's format, joins captions with values and enables the controls. User actions leave as
 * signals, and the panel changes no task itself. Since the combo box also signals changes made by
 * code, both places that alter it block its signals first.
 */
#include "OutputPanel.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ElidedLabel.h"
#include "LanguageTables.h"
#include "OutputFormats.h"
#include "QuintarTips.h"
#include "TaskSummary.h"
#include "WidgetMakers.h"

namespace {

// Taken from the size of the task record's own path field, so the limit in AskOutputFolder follows
// that field when its size changes.
constexpr int kFolderPathLimit = sizeof(ITEM_INFO::szDstPath);

// The order of the information panel's rows, in which a summary holds its values.
enum InfoRow {
    ROW_VIDEO_TYPE,
    ROW_CODE_RATE,
    ROW_RESOLUTION,
    ROW_FRAME_RATE,
    ROW_AUDIO_TYPE,
    ROW_SAMPLE_RATE,
    ROW_BIT_RATE
};

// Ties one grid cell to its caption and its value. The two orders differ: cell 1 is the
// resolution, whose text is at index 2 of the summary, while cell 2 is the code rate at index 1.
struct GridCaption {
    const char* key;
    // Passed to TextOr along with the key, as the caption's built-in wording.
    const char* builtIn;
    int row;  // the InfoRow whose target text follows the caption
};

// The grid in its label order: video encoding, resolution, video bit rate, frame rate, then
// audio encoding, sample rate, audio bit rate.
const GridCaption kGrid[7] = {
    {"FMT_VideoCode", "视频编码：", ROW_VIDEO_TYPE},
    {"FMT_Resolution", "分辨率：", ROW_RESOLUTION},
    {"FMT_CodeRate", "码率：", ROW_CODE_RATE},
    {"FMT_FrameRate", "帧率：", ROW_FRAME_RATE},
    {"FMT_AudioCode", "音频编码：", ROW_AUDIO_TYPE},
    {"FMT_SampleRate", "采样率：", ROW_SAMPLE_RATE},
    {"FMT_BitRate", "比特率：", ROW_BIT_RATE},
};

}  // namespace

OutputPanel::OutputPanel(QWidget* body, QVBoxLayout* column, QWidget* host)
    : QObject(host), m_pHost(host)
{
    auto* lineTop = widget_makers::Label(body, "LabelLineTop");
    lineTop->setFixedHeight(1);
    m_pLabelOutSetting = widget_makers::Label(body, "LabelOutSetting");
    m_pBtnParaSetting = new QPushButton(body);
    m_pBtnParaSetting->setObjectName(QStringLiteral("BtnParaSetting"));
    m_pBtnParaSetting->setMinimumWidth(100);
    m_pBtnParaSetting->setFixedHeight(24);
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(m_pLabelOutSetting);
    titleRow->addStretch();
    titleRow->addWidget(m_pBtnParaSetting);

    m_pLabelTargetFormat = widget_makers::Label(body, "LabelTargetFormat");
    m_pComboOutFormat = new QComboBox(body);
    m_pComboOutFormat->setFixedSize(100, 24);
    auto* formatRow = new QHBoxLayout();
    formatRow->addWidget(m_pLabelTargetFormat);
    formatRow->addWidget(m_pComboOutFormat);
    formatRow->addStretch();

    // The labels' left margins part the columns. A long value ("Video Bitrate:Unknown") is
    // shortened with its whole text as tool tip instead of pushing the grid past the panel.
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(0);
    for (int i = 0; i < 7; ++i) {
        m_pParaLabels[i] = new ElidedLabel(Qt::ElideRight, body);
        // Cells 0 to 3 form the first grid row and cells 4 to 6 the second: cell 5 gives 5 / 4 = 1
        // and 5 % 4 = 1, so row 1, column 1. The object name changes at the same cell, which lets
        // a style sheet treat the two rows apart.
        m_pParaLabels[i]->setObjectName(QString::fromLatin1(i < 4 ? "ParaRow0" : "ParaRow1"));
        grid->addWidget(m_pParaLabels[i], i / 4, i % 4);
    }

    m_pLabelOutDir = widget_makers::Label(body, "LabelOutDir");
    m_pLabelOutDir->setAlignment(Qt::AlignCenter);
    m_pEditOutDir = new QLineEdit(body);
    m_pEditOutDir->setReadOnly(true);
    m_pEditOutDir->setFixedSize(200, 24);
    m_pBtnOutDir = new QPushButton(body);
    m_pBtnOutDir->setObjectName(QStringLiteral("BtnOutDir"));
    m_pBtnOutDir->setFixedSize(100, 24);
    auto* dirRow = new QHBoxLayout();
    dirRow->setSpacing(0);
    dirRow->addWidget(m_pLabelOutDir);
    dirRow->addWidget(m_pEditOutDir);
    dirRow->addWidget(m_pBtnOutDir);
    dirRow->addStretch();
    auto* lineBottom = widget_makers::Label(body, "LabelLineBottom");
    lineBottom->setFixedHeight(1);

    column->addWidget(lineTop);
    column->addLayout(titleRow);
    column->addLayout(formatRow);
    column->addLayout(grid);
    column->addLayout(dirRow);
    column->addWidget(lineBottom);
    // Runs after the widgets exist, because it writes to nearly all the controls created above.
    Reset();

    // currentIndexChanged fires for changes by code as well as by the user, so code that touches
    // the list has to block it to keep SigFormatChosen for real choices.
    connect(m_pComboOutFormat, &QComboBox::currentIndexChanged, this,
            &OutputPanel::SigFormatChosen);
    connect(m_pBtnParaSetting, &QPushButton::clicked, this, &OutputPanel::SigParaSettingClicked);
    connect(m_pBtnOutDir, &QPushButton::clicked, this, &OutputPanel::SigOutDirClicked);
}

// Looks the texts up again on each call, so it also brings the captions to the current language. A
// task shown before has to be shown again afterwards.
void OutputPanel::Reset()
{
    // Clearing the list moves the current index to -1 and the first added item moves it to 0;
    // unblocked, both would be reported as choices of a format.
    const QSignalBlocker block(m_pComboOutFormat);
    m_pComboOutFormat->clear();
    for (int i = 0; i < output_formats::kCount; ++i) {
        m_pComboOutFormat->addItem(QString::fromLatin1(output_formats::Name(i)));
    }
    m_pLabelOutSetting->setText(quintar_tips::TextOr("FMT_OutSetting", "输出设置"));
    m_pBtnParaSetting->setText(quintar_tips::TextOr("FMT_BtnParaSetting", "参数设置"));
    m_pLabelTargetFormat->setText(quintar_tips::TextOr("FMT_TargetFormat", "目标格式:"));
    m_pLabelOutDir->setText(quintar_tips::TextOr("FMT_LabOutDir", "保存路径:"));
    m_pBtnOutDir->setText(quintar_tips::TextOr("FMT_BtnOutDir", "浏览"));
    for (int i = 0; i < 7; ++i) {
        m_pParaLabels[i]->setText(GetLanguageText(QString::fromLatin1(kGrid[i].key)));
    }
    // Without a task there is nothing for these controls to edit; ShowTask turns them on again.
    m_pComboOutFormat->setEnabled(false);
    m_pBtnParaSetting->setEnabled(false);
    m_pBtnOutDir->setEnabled(false);
    m_pEditOutDir->clear();
}

// Goes through ShowFormat so that selecting the task's own format is not reported back as a new
// choice.
void OutputPanel::ShowTask(const TaskSummary& task)
{
    ShowFormat(task.targetFormatIndex);
    m_pEditOutDir->setText(task.outputPath);
    for (int i = 0; i < 7; ++i) {
        // The row stored with the caption picks the value, not the cell number. A missing value
        // reads as an empty string, which leaves the caption alone in the cell.
        m_pParaLabels[i]->setText(quintar_tips::TextOr(kGrid[i].key, kGrid[i].builtIn) +
                                  task.targetValues.value(kGrid[i].row));
    }
    m_pComboOutFormat->setEnabled(true);
    m_pBtnParaSetting->setEnabled(true);
    m_pBtnOutDir->setEnabled(true);
}

void OutputPanel::ShowFormat(int format)
{
    const QSignalBlocker block(m_pComboOutFormat);
    m_pComboOutFormat->setCurrentIndex(format);
}

QString OutputPanel::AskOutputFolder()
{
    // The edit field holds the output path of the task, and QFileInfo::path drops its last part:
    // for "/video/out.mp4" the dialog opens in "/video".
    const QString start =
        m_pEditOutDir->text().isEmpty() ? QDir::homePath() : m_pEditOutDir->text();
    const QString folder = QFileDialog::getExistingDirectory(
        m_pHost, GetLanguageText(QStringLiteral("FMT_SelectFolderTip")), QFileInfo(start).path(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A path as long as the limit is refused too. Cancelling gives an empty string already, so the
    // caller sees the same result in both cases. The shown path is not changed here.
    return folder.size() >= kFolderPathLimit ? QString() : folder;
}
