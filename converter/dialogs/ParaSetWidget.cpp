/*
 * Lets the user choose the target parameters of a conversion and keeps them in m_stTargetPara
 * while the controls change. The lists depend on each other downwards: format, video codec, audio
 * codec, sample rate, audio bit rate; a change refills what lies below it. PositionControls goes
 * the other way and moves the controls to a stored record. Typed sizes and frame rates reach the
 * record in CheckInput, which CheckPara and GetTargetPara run first. InitDialog has to build and
 * connect the controls before the panel can be used.
 */
#include "ParaSetWidget.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "ConvertEngine.h"
#include "ConvertUtils.h"
#include "CopyList.h"
#include "CustomMessageBox.h"
#include "LanguageTables.h"

namespace {

constexpr int kLabelWidth = 160;
constexpr int kListHeight = 23;
// Left inset of the prompt box; the format row starts there too, clear of the page's edge.
constexpr int kPageInset = 13;
constexpr int kCopyListWidth = 150;
constexpr int kCopyItemHeight = 21;
// Default is row 0 and the five rates of para_tables::FrameRates() are rows 1 to 5, which puts
// Custom at 6. A longer or shorter rate list must move this number.
constexpr int kFrameRateCustomItem = 6;
constexpr int kLabelVisibleChars = 23;

// A list text read as a decimal integer; empty or non-numeric text gives 0.
int TextValue(const QComboBox* list)
{
    return list->currentText().toInt();
}

// Copies UTF-8 text into a fixed field, cut at a character boundary, always terminated.
void CopyLabel(const QString& text, char (&field)[256])
{
    QByteArray bytes = text.toUtf8();
    // One byte of the 256 is kept for the terminator, so at most 255 bytes of text fit.
    int length = std::min<int>(bytes.size(), sizeof(field) - 1);
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to that character's
    // first byte. With a three-byte character at bytes 254 to 256, length falls from 255 to 254
    // and the whole character is dropped. Text that fits skips the loop.
    while (length > 0 && length < bytes.size() && (bytes[length] & 0xC0) == 0x80)
        --length;
    std::memcpy(field, bytes.constData(), length);
    field[length] = '\0';
}

}  // namespace

// Zeroed records and choices of -1 keep later code from reading indeterminate values before the
// first fill.
ParaSetWidget::ParaSetWidget(QWidget* parent) : QWidget(parent)
{
    std::memset(&m_stTargetPara, 0, sizeof(m_stTargetPara));
    std::memset(&m_stSourcePara, 0, sizeof(m_stSourcePara));
    std::fill(std::begin(m_nVideoChoices), std::end(m_nVideoChoices), -1);
    std::fill(std::begin(m_nAudioChoices), std::end(m_nAudioChoices), -1);
    std::memset(m_recommend, 0, sizeof(m_recommend));
}

ParaSetWidget::~ParaSetWidget()
{
    // The controls go first, while the engine that their fill methods call still exists.
    ReleaseWidgets();
    delete m_pEngine;
}

// The order matters: the engine's tables are set up before the fills query it, and the signals are
// connected before RefreshControls, whose format fill relies on a slot to load the first
// recommendation. A failed build or connection releases the widgets, so a later call can build
// them again.
bool ParaSetWidget::InitDialog()
{
    if (m_pEngine == nullptr)
        m_pEngine = new ConvertEngine;
    m_pEngine->InitSupportTables();
    if (!SetupUI() || !ConnectSignals()) {
        ReleaseWidgets();
        return false;
    }
    if (!InitStyleSheets())
        return false;
    RefreshControls();
    return true;
}

// Writes the new label and list through the references into the Form fields and appends the row to
// m_pParamLayout, which has to exist by then. The returned layout lets SetupUI add further
// controls to the same row.
QHBoxLayout* ParaSetWidget::AddParamRow(QLabel*& label, QComboBox*& list)
{
    auto* row = new QHBoxLayout;
    label = new QLabel;
    list = new QComboBox;
    row->addWidget(label);
    row->addSpacing(12);
    row->addWidget(list);
    m_ui.m_pParamLayout->addLayout(row);
    return row;
}

bool ParaSetWidget::SetupUI()
{
    // An existing main layout means the controls are there; a second set would overwrite the
    // pointers to the first.
    if (m_ui.m_pMainLayout != nullptr)
        return true;
    Form& f = m_ui;
    f.m_pMainLayout = new QVBoxLayout;
    f.m_pContentLayout = new QVBoxLayout;
    f.m_pMainLayout->addLayout(f.m_pContentLayout);

    f.m_pPromptLayout = new QHBoxLayout;
    f.m_pPromptContainer = new QWidget;
    f.m_pPromptInnerLayout = new QHBoxLayout(f.m_pPromptContainer);
    f.m_pLabelPromptIcon = new QLabel;
    f.m_pLabelPrompt = new QLabel;
    f.m_pPromptInnerLayout->addSpacing(15);
    f.m_pPromptInnerLayout->addWidget(f.m_pLabelPromptIcon);
    f.m_pPromptInnerLayout->addSpacing(10);
    f.m_pPromptInnerLayout->addWidget(f.m_pLabelPrompt);
    f.m_pPromptLayout->addWidget(f.m_pPromptContainer);
    f.m_pContentLayout->addLayout(f.m_pPromptLayout);

    f.m_pFormatLayout = new QHBoxLayout;
    f.m_pLabelFormat = new QLabel;
    f.m_pComboFormat = new QComboBox;
    f.m_pBtnRestore = new QPushButton;
    f.m_pBtnCopy = new QPushButton;
    f.m_pFormatLayout->addWidget(f.m_pLabelFormat);
    f.m_pFormatLayout->addWidget(f.m_pComboFormat);
    f.m_pFormatLayout->addStretch();
    f.m_pFormatLayout->addWidget(f.m_pBtnRestore);
    f.m_pFormatLayout->addWidget(f.m_pBtnCopy);
    f.m_pContentLayout->addLayout(f.m_pFormatLayout);

    f.m_pLabelLine = new QLabel;
    f.m_pContentLayout->addWidget(f.m_pLabelLine);

    f.m_pParamLayout = new QVBoxLayout;
    f.m_pContentLayout->addLayout(f.m_pParamLayout);
    f.m_pBtnVideo = new QPushButton;
    f.m_pParamLayout->addWidget(f.m_pBtnVideo);
    m_ui.m_rowLayouts.push_back(AddParamRow(f.m_pLabelVideo, f.m_pComboVideo));

    QHBoxLayout* row = AddParamRow(f.m_pLabelResolution, f.m_pComboResolution);
    f.m_pLabelWidth = new QLabel;
    f.m_pEditWidth = new QLineEdit;
    f.m_pLabelHeight = new QLabel;
    f.m_pEditHeight = new QLineEdit;
    row->addWidget(f.m_pLabelWidth);
    row->addWidget(f.m_pEditWidth);
    row->addWidget(f.m_pLabelHeight);
    row->addWidget(f.m_pEditHeight);
    m_ui.m_rowLayouts.push_back(row);

    row = AddParamRow(f.m_pLabelCodeRate, f.m_pComboCodeRate);
    f.m_pLabelKbps = new QLabel;
    row->addWidget(f.m_pLabelKbps);
    m_ui.m_rowLayouts.push_back(row);

    row = AddParamRow(f.m_pLabelFrameRate, f.m_pComboFrameRate);
    f.m_pEditFrameRate = new QLineEdit;
    f.m_pLabelFps = new QLabel;
    row->addWidget(f.m_pEditFrameRate);
    row->addWidget(f.m_pLabelFps);
    m_ui.m_rowLayouts.push_back(row);

    f.m_pBtnAudio = new QPushButton;
    f.m_pParamLayout->addWidget(f.m_pBtnAudio);
    m_ui.m_rowLayouts.push_back(AddParamRow(f.m_pLabelAudio, f.m_pComboAudio));
    m_ui.m_rowLayouts.push_back(AddParamRow(f.m_pLabelTrack, f.m_pComboTrack));
    m_ui.m_rowLayouts.push_back(AddParamRow(f.m_pLabelSampleRate, f.m_pComboSampleRate));
    row = AddParamRow(f.m_pLabelBitRate, f.m_pComboBitRate);
    f.m_pLabelBps = new QLabel;
    row->addWidget(f.m_pLabelBps);
    m_ui.m_rowLayouts.push_back(row);
    // The stretch is added after the extra controls, so spare width collects at the right end of
    // each row.
    for (QHBoxLayout* r : m_ui.m_rowLayouts)
        r->addStretch();
    f.m_pParamLayout->addStretch();

    // The track choice has a single item; it stays out of sight.
    f.m_pLabelTrack->hide();
    f.m_pComboTrack->hide();

    // A child of the panel but in no layout, so it floats over the other controls and
    // OnBtnCopyClicked has to place it.
    f.m_pCopyList = new CopyList(this);
    f.m_pCopyList->setFocusPolicy(Qt::ClickFocus);
    f.m_pCopyList->hide();

    // Each validator is a child of its edit and is deleted with it.
    f.m_pEditWidth->setValidator(new QIntValidator(96, 3296, f.m_pEditWidth));
    f.m_pEditHeight->setValidator(new QIntValidator(64, 2480, f.m_pEditHeight));
    // Installing the layout makes the panel the parent of the widgets placed in it, which is why
    // ReleaseWidgets can find them as direct children.
    setLayout(f.m_pMainLayout);
    return true;
}

// The chain stops at the first connection that fails, and InitDialog then discards the controls.
// The slots take no index and read their list themselves, so other methods can also call them
// directly.
bool ParaSetWidget::ConnectSignals()
{
    const Form& f = m_ui;
    const auto changed = &QComboBox::currentIndexChanged;
    return connect(f.m_pComboFormat, changed, this, &ParaSetWidget::OnComBoxTargetFormatChanged) &&
           connect(f.m_pComboVideo, changed, this, &ParaSetWidget::OnComBoxVideoTypeChanged) &&
           connect(f.m_pComboAudio, changed, this, &ParaSetWidget::OnComBoxAudioTypeChanged) &&
           connect(f.m_pComboResolution, changed, this,
                   &ParaSetWidget::OnComBoxResolutionChanged) &&
           connect(f.m_pComboTrack, changed, this, &ParaSetWidget::OnComBoxTrackChanged) &&
           connect(f.m_pComboSampleRate, changed, this, &ParaSetWidget::OnComBoxSampleChanged) &&
           connect(f.m_pComboBitRate, changed, this, &ParaSetWidget::OnComBoxBitRateChanged) &&
           connect(f.m_pBtnRestore, &QPushButton::clicked, this,
                   &ParaSetWidget::OnBtnRenewRecommendClicked) &&
           connect(f.m_pComboFrameRate, changed, this, &ParaSetWidget::OnComBoxFrameRateChanged) &&
           connect(f.m_pComboCodeRate, changed, this, &ParaSetWidget::OnComBoxCodeRateChanged) &&
           connect(f.m_pBtnCopy, &QPushButton::clicked, this, &ParaSetWidget::OnBtnCopyClicked) &&
           connect(f.m_pCopyList, &QListWidget::itemClicked, this,
                   &ParaSetWidget::OnListCopyClicked);
}

bool ParaSetWidget::InitStyleSheets()
{
    Form& f = m_ui;
    if (f.m_pMainLayout == nullptr || f.m_pCopyList == nullptr)
        return false;
    f.m_pMainLayout->setContentsMargins(1, 1, 1, 1);
    f.m_pMainLayout->setSpacing(0);
    f.m_pContentLayout->setContentsMargins(0, 0, 0, 0);
    f.m_pContentLayout->setSpacing(0);

    f.m_pPromptLayout->setContentsMargins(kPageInset, 11, kPageInset, 12);
    f.m_pPromptContainer->setObjectName("PromptContainer");
    f.m_pPromptContainer->setFixedHeight(60);
    // The #name selector matches this one widget, so the background does not spread to the labels
    // inside it. The object name set above has to agree with the selector.
    f.m_pPromptContainer->setStyleSheet("#PromptContainer{background: rgb(226,242,255);}");
    f.m_pLabelPromptIcon->setObjectName("LabelPromptIcon");
    f.m_pLabelPromptIcon->setFixedSize(34, 34);
    f.m_pLabelPromptIcon->setStyleSheet(
        "#LabelPromptIcon{background-image: url(:/Quintar/Resources/realadd/sugguest.png);}");
    f.m_pLabelPrompt->setText(GetLanguageText("FMT_TypeSetTip"));
    f.m_pLabelPrompt->setWordWrap(true);
    f.m_pLabelPrompt->setFixedHeight(30);

    f.m_pFormatLayout->setContentsMargins(kPageInset, 9, 9, 10);
    f.m_pLabelFormat->setText(GetLanguageText("FMT_TargetFormat"));
    // At least as wide as its text in the font on screen, so no letter is cut off.
    f.m_pLabelFormat->setFixedWidth(std::max(85, f.m_pLabelFormat->sizeHint().width()));
    f.m_pLabelFormat->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    f.m_pLabelFormat->setFixedHeight(kListHeight);
    f.m_pLabelFormat->setMaximumWidth(58);
    f.m_pComboFormat->setFixedSize(90, kListHeight);
    f.m_pBtnRestore->setText(GetLanguageText("FMT_ParaRestore"));
    f.m_pBtnRestore->setIcon(QIcon(":/Quintar/Resources/realadd/huifu.png"));
    f.m_pBtnRestore->setFixedWidth(130);
    f.m_pBtnRestore->setMaximumWidth(110);
    f.m_pBtnRestore->setFixedHeight(kListHeight);
    f.m_pBtnCopy->setText(GetLanguageText("FMT_Copy"));
    f.m_pBtnCopy->setIcon(QIcon(":/Quintar/Resources/realadd/copy.png"));
    f.m_pBtnCopy->setMaximumWidth(100);
    f.m_pBtnCopy->setFixedHeight(kListHeight);

    f.m_pLabelLine->setObjectName("LabelLine");
    f.m_pLabelLine->setFixedHeight(1);
    f.m_pLabelLine->setStyleSheet("#LabelLine{background: rgb(197,197,197);}");

    f.m_pParamLayout->setSpacing(6);
    f.m_pParamLayout->setContentsMargins(0, 8, 0, 8);
    const struct {
        QPushButton* button;
        const char* name;
        const char* key;
    } headers[] = {{f.m_pBtnVideo, "BtnVideo", "FMT_VideoStream"},
                   {f.m_pBtnAudio, "BtnAudio", "FMT_AudioStream"}};
    // One table entry supplies both the object name and the style selector, so the two cannot
    // drift apart.
    for (const auto& h : headers) {
        h.button->setObjectName(h.name);
        h.button->setText(" " + GetLanguageText(h.key));
        h.button->setIcon(QIcon(":/Quintar/Resources/realadd/btns_8_sub.png"));
        h.button->setFixedSize(180, 30);
        h.button->setStyleSheet(QStringLiteral("#%1{background: rgb(255,255,255);border: "
                                               "0px;font: bold;}")
                                    .arg(h.name));
    }
    const struct {
        QLabel* label;
        QComboBox* list;
        const char* key;
    } rows[] = {{f.m_pLabelVideo, f.m_pComboVideo, "FMT_VideoCode"},
                {f.m_pLabelResolution, f.m_pComboResolution, "FMT_Resolution"},
                {f.m_pLabelCodeRate, f.m_pComboCodeRate, "FMT_CodeRate"},
                {f.m_pLabelFrameRate, f.m_pComboFrameRate, "FMT_FrameRate"},
                {f.m_pLabelAudio, f.m_pComboAudio, "FMT_AudioCode"},
                {f.m_pLabelTrack, f.m_pComboTrack, "FMT_Track"},
                {f.m_pLabelSampleRate, f.m_pComboSampleRate, "FMT_SampleRate"},
                {f.m_pLabelBitRate, f.m_pComboBitRate, "FMT_BitRate"}};
    for (const auto& r : rows) {
        r.label->setText(GetLanguageText(r.key));
        r.label->setFixedWidth(kLabelWidth);
        r.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // With a buddy set, an '&' shortcut in the label's text moves the focus to the list.
        r.label->setBuddy(r.list);
        r.list->setMinimumWidth(100);
        r.list->setFixedHeight(kListHeight);
    }
    f.m_pLabelWidth->setText(GetLanguageText("FMT_Width"));
    f.m_pLabelHeight->setText(GetLanguageText("FMT_Height"));
    f.m_pLabelFormat->setBuddy(f.m_pComboFormat);
    f.m_pLabelWidth->setBuddy(f.m_pEditWidth);
    f.m_pLabelHeight->setBuddy(f.m_pEditHeight);
    f.m_pLabelFps->setBuddy(f.m_pEditFrameRate);
    for (QLabel* small : {f.m_pLabelWidth, f.m_pLabelHeight})
        small->setMaximumWidth(40);
    for (QLineEdit* edit : {f.m_pEditWidth, f.m_pEditHeight}) {
        edit->setMaximumWidth(50);
        edit->setFixedHeight(kListHeight);
    }
    f.m_pEditFrameRate->setMaximumWidth(100);
    f.m_pEditFrameRate->setFixedHeight(kListHeight);
    f.m_pLabelKbps->setText("kbps");
    f.m_pLabelFps->setText("fps");
    f.m_pLabelBps->setText("bps");
    return true;
}

void ParaSetWidget::ReleaseWidgets()
{
    // Deleting the list also removes it from the panel's children, so the sweep below does not
    // meet it again.
    delete m_ui.m_pCopyList;
    m_ui.m_pCopyList = nullptr;
    // The layouts own no widgets: delete the widgets first, then the layout tree.
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
    delete m_ui.m_pMainLayout;
    // The null pointers of an empty Form are what SetupUI and the slots test for, so the panel can
    // be built again afterwards.
    m_ui = Form();
}

// The index is the format number and at the same time the row in the format list, and
// ApplyRecommendPara relies on both.
void ParaSetWidget::InitRecommendTable()
{
    for (int format = 0; format < PANEL_FORMAT_COUNT; ++format)
        m_recommend[format] = para_tables::RecommendRow(format);
}

void ParaSetWidget::RefreshControls()
{
    if (m_ui.m_pComboFormat == nullptr)
        return;
    // Must come before the format list: the first item added to an empty list becomes current and
    // emits the signal, and the slot then copies its values from m_recommend.
    InitRecommendTable();
    FillFormatList();
    RebuildBelowFormat();
}

// The audio list needs the video codec, the sample rates need the audio codec, and the audio bit
// rates need both codec and sample rate. In another order a list would be filled from the previous
// selection.
void ParaSetWidget::RebuildBelowFormat()
{
    FillVideoList();
    FillResolutionList();
    FillVideoBitRateList();
    FillFrameRateList();
    FillAudioList();
    FillTrackList();
    FillSampleRateList();
    FillAudioBitRateList();
}

// Copies the format's starting values and rebuilds the lists, which also puts the resolution,
// video bit rate and frame rate controls back to Default. The fills then store the codec's first
// sample rate and bit rate; for G711A these are 8000 and 64000, the same numbers as recommended.
void ParaSetWidget::ApplyRecommendPara()
{
    const int format = m_ui.m_pComboFormat->currentIndex();
    // An empty list has index -1, which must not reach m_recommend.
    if (format < 0 || format >= PANEL_FORMAT_COUNT)
        return;
    const RECOMMEND_PARA& row = m_recommend[format];
    m_stTargetPara.nFormat = row.nFormat;
    m_stTargetPara.nVideoType = row.nVideoType;
    m_stTargetPara.nAudioType = row.nAudioType;
    m_stTargetPara.nSampleRate = row.nSampleRate;
    m_stTargetPara.nAudioBitRate = row.nAudioBitRate;
    RebuildBelowFormat();
}

void ParaSetWidget::FillFormatList()
{
    m_ui.m_pComboFormat->clear();
    for (int format = 0; format < PANEL_FORMAT_COUNT; ++format) {
        const QString name = para_tables::FormatName(format);
        if (format == FORMAT_3GP || format == FORMAT_MOV)
            m_ui.m_pComboFormat->addItem(QIcon(":/Quintar/Resources/3gpp icon.png"), name);
        else
            m_ui.m_pComboFormat->addItem(name);
    }
    m_ui.m_pComboFormat->setCurrentIndex(m_stTargetPara.nFormat);
}

void ParaSetWidget::FillVideoList()
{
    QComboBox* list = m_ui.m_pComboVideo;
    // Without the blocker the first item added would run OnComBoxVideoTypeChanged, which would
    // store that codec over the one being looked up here.
    const QSignalBlocker blocker(list);
    list->clear();
    m_pEngine->SetTargetFormatIndex(m_stTargetPara.nFormat);
    int choices[VIDEO_INDEX_COUNT];
    int count = 0;
    m_pEngine->GetTargetVideoList(choices, &count);
    // Only the codecs the panel can name are offered, so list rows and choices stay aligned.
    std::fill(std::begin(m_nVideoChoices), std::end(m_nVideoChoices), -1);
    m_nVideoCount = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = para_tables::VideoName(choices[i]);
        if (name.isEmpty())
            continue;
        m_nVideoChoices[m_nVideoCount++] = choices[i];
        list->addItem(name);
        if (choices[i] == m_stTargetPara.nVideoType)
            list->setCurrentIndex(list->count() - 1);
    }
    double low = 0;
    double high = 0;
    para_tables::FrameRateRange(m_stTargetPara.nVideoType, &low, &high);
    // Uses the range of the codec held while the list is filled, such as 0.0625 to 60 for H264;
    // four decimals are just enough to type 0.0625. CheckInput tests the value again against the
    // codec selected by then.
    auto* validator = new QDoubleValidator(low, high, 4, m_ui.m_pEditFrameRate);
    // Rules out exponents such as 1e1.
    validator->setNotation(QDoubleValidator::StandardNotation);
    // setValidator does not delete the validator it replaces, so the old one is deleted here, once
    // the edit has let go of it. On the first call it is null, which delete accepts.
    const QValidator* previous = m_ui.m_pEditFrameRate->validator();
    m_ui.m_pEditFrameRate->setValidator(validator);
    delete previous;
}

void ParaSetWidget::FillResolutionList()
{
    QComboBox* list = m_ui.m_pComboResolution;
    list->clear();
    list->addItem(GetLanguageText("FMT_Default"));
    // The rows must keep the numbering of ResolutionPreset, because the slot looks the size up by
    // row and not by this text. Row 1 reads 1920x1080.
    for (int item = 1; item < para_tables::RESOLUTION_CUSTOM_ITEM; ++item) {
        int width = 0;
        int height = 0;
        para_tables::ResolutionPreset(item, &width, &height);
        list->addItem(QStringLiteral("%1x%2").arg(width).arg(height));
    }
    list->addItem(GetLanguageText("FMT_UserDefine"));
    list->setCurrentIndex(0);
    // Called directly, since setCurrentIndex emits nothing when the row is already 0.
    OnComBoxResolutionChanged();
}

void ParaSetWidget::FillVideoBitRateList()
{
    QComboBox* list = m_ui.m_pComboCodeRate;
    list->clear();
    list->addItem(GetLanguageText("FMT_Default"));
    // Default occupies row 0, so entry i of the table lands in row i + 1; PositionControls counts
    // on that shift.
    for (int rate : para_tables::VideoBitRates())
        list->addItem(QString::number(rate));
    m_stTargetPara.nVideoBitRate = 0;
}

void ParaSetWidget::FillFrameRateList()
{
    if (m_ui.m_pEditFrameRate == nullptr)
        return;
    QComboBox* list = m_ui.m_pComboFrameRate;
    list->clear();
    list->addItem(GetLanguageText("FMT_Default"));
    for (int rate : para_tables::FrameRates())
        list->addItem(QString::number(rate));
    list->addItem(GetLanguageText("FMT_UserDefine"));
    // Brings the edit in line with the Default row: hidden and holding 0, which CheckInput
    // accepts.
    OnComBoxFrameRateChanged();
}

// Keeps the codec in m_stTargetPara when the new list still has it and otherwise falls back to the
// first row. The list's signal is blocked, so callers must refill the track, sample rate and bit
// rate lists themselves.
void ParaSetWidget::FillAudioList()
{
    QComboBox* list = m_ui.m_pComboAudio;
    const QSignalBlocker blocker(list);
    list->clear();
    int choices[AUDIO_INDEX_COUNT];
    int count = 0;
    m_pEngine->GetTargetAudioList(m_stTargetPara.nVideoType, choices, &count);
    if (m_stSourcePara.nAudioType == AUDIO_INDEX_NONE) {
        // Nothing to carry: the only honest choice for a source without sound.
        choices[0] = AUDIO_INDEX_NONE;
        count = 1;
    }
    std::fill(std::begin(m_nAudioChoices), std::end(m_nAudioChoices), -1);
    m_nAudioCount = 0;
    int selected = -1;
    for (int i = 0; i < count; ++i) {
        const QString name = para_tables::AudioName(choices[i]);
        if (name.isEmpty())
            continue;
        // Compared after unnamed codecs are skipped, so `selected` is a row of the list and not a
        // position in the engine's answer.
        if (choices[i] == m_stTargetPara.nAudioType)
            selected = m_nAudioCount;
        m_nAudioChoices[m_nAudioCount++] = choices[i];
        list->addItem(name);
    }
    // With AAC and PCM on offer and G711A wanted, row 0 is selected and AAC stored. An empty list
    // stores AUDIO_INDEX_NONE and selects row -1.
    if (selected < 0) {
        selected = 0;
        m_stTargetPara.nAudioType = m_nAudioCount > 0 ? m_nAudioChoices[0] : AUDIO_INDEX_NONE;
    }
    list->setCurrentIndex(m_nAudioCount > 0 ? selected : -1);
}

void ParaSetWidget::FillTrackList()
{
    QComboBox* list = m_ui.m_pComboTrack;
    list->clear();
    list->addItem(QStringLiteral("Single Track"));
    list->setEnabled(m_stTargetPara.nAudioType != AUDIO_INDEX_NONE);
    // The channel value is the row number, so the single entry means 0.
    m_stTargetPara.nChannels = 0;
}

void ParaSetWidget::FillSampleRateList()
{
    QComboBox* list = m_ui.m_pComboSampleRate;
    list->clear();
    const std::vector<int> rates = para_tables::SampleRates(m_stTargetPara.nAudioType);
    for (int rate : rates)
        list->addItem(QString::number(rate));
    list->setEnabled(!rates.empty());
    // The lowest rate becomes the starting value: 8000 for AAC, 16000 for MP2. G723_1 has no
    // rates, so its list is empty and disabled and 0 is stored.
    m_stTargetPara.nSampleRate = rates.empty() ? 0 : rates.front();
    FillAudioBitRateList();
}

void ParaSetWidget::FillAudioBitRateList()
{
    QComboBox* list = m_ui.m_pComboBitRate;
    list->clear();
    const std::vector<int> rates =
        para_tables::AudioBitRates(m_stTargetPara.nAudioType, m_stTargetPara.nSampleRate);
    for (int rate : rates)
        list->addItem(QString::number(rate));
    // PCM has sample rates but no bit rates, so for PCM this list is empty and disabled and 0 is
    // stored.
    list->setEnabled(para_tables::HasAudioBitRates(m_stTargetPara.nAudioType));
    m_stTargetPara.nAudioBitRate = rates.empty() ? 0 : rates.front();
}

// Puts everything below the audio codec back to its first entry and reads the values from the
// lists, so record and screen agree. For AAC this selects 8000 Hz, offers 16000 and 32000 bit/s
// and stores 16000. A codec without rates ends with 0 for both values.
void ParaSetWidget::RefillAudioDetails()
{
    FillTrackList();
    FillSampleRateList();
    m_ui.m_pComboSampleRate->setCurrentIndex(m_ui.m_pComboSampleRate->count() > 0 ? 0 : -1);
    m_stTargetPara.nSampleRate = TextValue(m_ui.m_pComboSampleRate);
    FillAudioBitRateList();
    m_ui.m_pComboBitRate->setCurrentIndex(m_ui.m_pComboBitRate->count() > 0 ? 0 : -1);
    m_stTargetPara.nAudioBitRate = TextValue(m_ui.m_pComboBitRate);
}

void ParaSetWidget::OnComBoxTargetFormatChanged()
{
    // Clearing the list reports row -1, which is ignored so that it does not start a rebuild.
    if (m_ui.m_pComboFormat != nullptr && m_ui.m_pComboFormat->currentIndex() >= 0)
        ApplyRecommendPara();
}

void ParaSetWidget::OnBtnRenewRecommendClicked()
{
    // Needed as a separate way in, because the format list emits no signal while its row stays the
    // same.
    ApplyRecommendPara();
}

void ParaSetWidget::OnComBoxVideoTypeChanged()
{
    if (m_ui.m_pComboVideo == nullptr || m_ui.m_pComboAudio == nullptr ||
        m_ui.m_pComboSampleRate == nullptr || m_ui.m_pComboBitRate == nullptr)
        return;
    const int row = m_ui.m_pComboVideo->currentIndex();
    // Slots beyond the counted choices hold -1 and must not be stored as a codec.
    if (row < 0 || row >= m_nVideoCount)
        return;
    m_stTargetPara.nVideoType = m_nVideoChoices[row];
    FillAudioList();
    // A new video codec starts its audio list at the first row, even when FillAudioList found the
    // previous audio codec in it.
    m_stTargetPara.nAudioType = m_nAudioCount > 0 ? m_nAudioChoices[0] : AUDIO_INDEX_NONE;
    {
        // Moving to row 0 could otherwise run OnComBoxAudioTypeChanged, and the details would be
        // refilled twice.
        const QSignalBlocker blocker(m_ui.m_pComboAudio);
        m_ui.m_pComboAudio->setCurrentIndex(m_nAudioCount > 0 ? 0 : -1);
    }
    RefillAudioDetails();
}

// Runs for the user's choice and for a move by PositionControls. Either way the rates return to
// their first entries, so stored rates have to be set after the codec.
void ParaSetWidget::OnComBoxAudioTypeChanged()
{
    if (m_ui.m_pComboSampleRate == nullptr || m_ui.m_pComboBitRate == nullptr)
        return;
    const int row = m_ui.m_pComboAudio->currentIndex();
    if (row < 0 || row >= m_nAudioCount)
        return;
    m_stTargetPara.nAudioType = m_nAudioChoices[row];
    RefillAudioDetails();
}

void ParaSetWidget::OnComBoxResolutionChanged()
{
    const Form& f = m_ui;
    if (f.m_pComboResolution == nullptr || f.m_pEditWidth == nullptr ||
        f.m_pEditHeight == nullptr || f.m_pLabelHeight == nullptr)
        return;
    const int item = f.m_pComboResolution->currentIndex();
    if (item < 0)
        return;
    m_nResolutionIndex = item;
    const bool custom = item == para_tables::RESOLUTION_CUSTOM_ITEM;
    for (QWidget* w :
         {static_cast<QWidget*>(f.m_pLabelWidth), static_cast<QWidget*>(f.m_pEditWidth),
          static_cast<QWidget*>(f.m_pLabelHeight), static_cast<QWidget*>(f.m_pEditHeight)})
        w->setVisible(custom);
    // For Custom the size in the record stays as it was until CheckInput reads the edits.
    if (custom)
        return;
    f.m_pEditWidth->clear();
    f.m_pEditHeight->clear();
    // Default yields 0 x 0, row 3 yields 704 x 576.
    para_tables::ResolutionPreset(item, &m_stTargetPara.nWidth, &m_stTargetPara.nHeight);
}

void ParaSetWidget::OnComBoxTrackChanged()
{
    // Clearing the list reports row -1, which must not become a channel value.
    if (m_ui.m_pComboTrack != nullptr)
        m_stTargetPara.nChannels = std::max(0, m_ui.m_pComboTrack->currentIndex());
}

// While the sample rate list is cleared its text is empty, so 0 is stored and no bit rates are
// found; the first rate added runs this again with a real value. Going from 8000 to 16000 Hz with
// AAC also offers 64000 bit/s, but the selection returns to 16000.
void ParaSetWidget::OnComBoxSampleChanged()
{
    if (m_ui.m_pComboSampleRate == nullptr || m_ui.m_pComboBitRate == nullptr)
        return;
    m_stTargetPara.nSampleRate = TextValue(m_ui.m_pComboSampleRate);
    FillAudioBitRateList();
    m_ui.m_pComboBitRate->setCurrentIndex(m_ui.m_pComboBitRate->count() > 0 ? 0 : -1);
    m_stTargetPara.nAudioBitRate = TextValue(m_ui.m_pComboBitRate);
}

void ParaSetWidget::OnComBoxBitRateChanged()
{
    if (m_ui.m_pComboBitRate != nullptr)
        m_stTargetPara.nAudioBitRate = TextValue(m_ui.m_pComboBitRate);
}

// The edit carries the frame rate that CheckInput reads, even while it is hidden: a preset such as
// 25 is copied into it, and Default becomes 0.
void ParaSetWidget::OnComBoxFrameRateChanged()
{
    QComboBox* list = m_ui.m_pComboFrameRate;
    QLineEdit* edit = m_ui.m_pEditFrameRate;
    if (list == nullptr || edit == nullptr)
        return;
    const QString text = list->currentText();
    // Rows are recognised by their translated text, so the language must be the one the list was
    // filled in. Custom keeps the last text as a starting value, for instance 25 after the row 25.
    if (text == GetLanguageText("FMT_UserDefine")) {
        edit->show();
        return;
    }
    edit->hide();
    edit->setText(text == GetLanguageText("FMT_Default") || text.isEmpty() ? QStringLiteral("0")
                                                                           : text);
}

void ParaSetWidget::OnComBoxCodeRateChanged()
{
    // A row whose text is not a number, as with Default, is stored as 0.
    if (m_ui.m_pComboCodeRate != nullptr)
        m_stTargetPara.nVideoBitRate = TextValue(m_ui.m_pComboCodeRate);
}

// Stores both records and moves no control, unlike SetModifyPara. The source record matters to
// FillAudioList and to the size test in CheckPara.
void ParaSetWidget::SetMediaPara(const MEDIA_PARA* source, const MEDIA_PARA* target)
{
    if (source == nullptr || target == nullptr)
        return;
    m_stSourcePara = *source;
    m_stTargetPara = *target;
}

void ParaSetWidget::SetModifyPara(const MEDIA_PARA* source, const MEDIA_PARA* target)
{
    if (source == nullptr || target == nullptr)
        return;
    // PositionControls needs a record that its slots do not touch, so it gets this copy and not
    // m_stTargetPara.
    const MEDIA_PARA stored = *target;
    m_stSourcePara = *source;
    m_stTargetPara = stored;
    PositionControls(stored);
}

// Moves the controls from the format downwards, in the order in which one choice refills the next.
// A move can run a slot that resets the values below it, so those are set only afterwards. `para`
// must not refer to m_stTargetPara, which the slots change.
void ParaSetWidget::PositionControls(const MEDIA_PARA& para)
{
    const Form& f = m_ui;
    if (f.m_pComboFormat == nullptr)
        return;
    // A different format runs ApplyRecommendPara and rebuilds the lists; the same format emits
    // nothing and leaves them as they are.
    if (para.nFormat >= 0 && para.nFormat < PANEL_FORMAT_COUNT)
        f.m_pComboFormat->setCurrentIndex(para.nFormat);

    m_stTargetPara.nVideoType = para.nVideoType;
    // Searched after the format is set, since that may have replaced the choices.
    const int* videoEnd = m_nVideoChoices + m_nVideoCount;
    const int* video =
        std::find(static_cast<const int*>(m_nVideoChoices), videoEnd, para.nVideoType);
    if (video != videoEnd)
        f.m_pComboVideo->setCurrentIndex(static_cast<int>(video - m_nVideoChoices));

    // Selecting the video codec may have rebuilt the audio choices, so their end is taken only
    // now.
    const int* audioEnd = m_nAudioChoices + m_nAudioCount;
    const int* audio =
        std::find(static_cast<const int*>(m_nAudioChoices), audioEnd, para.nAudioType);
    // A stored codec that is not offered gives row 0, and the record then takes that row's codec,
    // so list and record agree.
    const int audioRow = audio != audioEnd ? static_cast<int>(audio - m_nAudioChoices) : 0;
    m_stTargetPara.nAudioType = m_nAudioCount > 0 ? m_nAudioChoices[audioRow] : AUDIO_INDEX_NONE;
    f.m_pComboAudio->setCurrentIndex(m_nAudioCount > 0 ? audioRow : -1);

    // Custom holds unless something else fits: 1280 x 720 finds item 2, 800 x 600 stays at 7, and
    // a zero width or height means Default.
    int resolution = para_tables::RESOLUTION_CUSTOM_ITEM;
    if (para.nWidth == 0 || para.nHeight == 0)
        resolution = 0;
    for (int item = 1; item < para_tables::RESOLUTION_CUSTOM_ITEM && resolution != 0; ++item) {
        int width = 0;
        int height = 0;
        para_tables::ResolutionPreset(item, &width, &height);
        if (width == para.nWidth && height == para.nHeight)
            resolution = item;
    }
    if (resolution == para_tables::RESOLUTION_CUSTOM_ITEM) {
        // Set before the slot runs, which returns early for Custom and leaves this text alone; for
        // the other rows it clears both edits.
        f.m_pEditWidth->setText(QString::number(para.nWidth));
        f.m_pEditHeight->setText(QString::number(para.nHeight));
    }
    f.m_pComboResolution->setCurrentIndex(resolution);
    OnComBoxResolutionChanged();
    // The slot stores no size for Custom, so the stored one is put back here.
    m_stTargetPara.nWidth = para.nWidth;
    m_stTargetPara.nHeight = para.nHeight;

    const std::vector<int>& bitRates = para_tables::VideoBitRates();
    const auto bitRate = std::find(bitRates.begin(), bitRates.end(), para.nVideoBitRate);
    // 2048 is found at index 8 and selects row 9. A rate the list lacks, such as 3000, selects
    // Default and is stored as 0.
    f.m_pComboCodeRate->setCurrentIndex(
        bitRate != bitRates.end() ? static_cast<int>(bitRate - bitRates.begin()) + 1 : 0);
    m_stTargetPara.nVideoBitRate = bitRate != bitRates.end() ? para.nVideoBitRate : 0;

    const std::vector<int>& frameRates = para_tables::FrameRates();
    // Custom is assumed first: 0 changes it to Default, 25 matches the fifth rate and gives row 5,
    // and 12.5 stays at 6.
    int frameItem = kFrameRateCustomItem;
    if (para.fFrameRate == 0.0f)
        frameItem = 0;
    for (size_t i = 0; i < frameRates.size() && frameItem == kFrameRateCustomItem; ++i) {
        if (para.fFrameRate == static_cast<float>(frameRates[i]))
            frameItem = static_cast<int>(i) + 1;
    }
    f.m_pComboFrameRate->setCurrentIndex(frameItem);
    OnComBoxFrameRateChanged();
    // CheckInput reads the rate back from the edit, so the text has to carry it; six significant
    // digits keep 0.0625 intact.
    if (frameItem == kFrameRateCustomItem)
        f.m_pEditFrameRate->setText(QString::number(para.fFrameRate, 'g', 6));
    m_stTargetPara.fFrameRate = para.fFrameRate;

    m_stTargetPara.nSampleRate = para.nSampleRate;
    // Selecting the sample rate rebuilds the audio bit rates, so it comes before the bit rate is
    // looked up. With AAC, 64000 bit/s is missing at 8000 Hz but is the third row at 44100 Hz.
    const int sampleItem = f.m_pComboSampleRate->findText(QString::number(para.nSampleRate));
    if (sampleItem >= 0)
        f.m_pComboSampleRate->setCurrentIndex(sampleItem);

    // The stored audio bit rate and track are kept when the lists still offer them, so editing a
    // task never changes them behind the user's back.
    const int bitRateItem = f.m_pComboBitRate->findText(QString::number(para.nAudioBitRate));
    if (bitRateItem >= 0) {
        f.m_pComboBitRate->setCurrentIndex(bitRateItem);
        m_stTargetPara.nAudioBitRate = para.nAudioBitRate;
    }
    if (para.nChannels >= 0 && para.nChannels < f.m_pComboTrack->count()) {
        f.m_pComboTrack->setCurrentIndex(para.nChannels);
        m_stTargetPara.nChannels = para.nChannels;
    }
}

void ParaSetWidget::ShowTip(const char* key)
{
    CustomMessageBox::MsgBox(this, GetLanguageText("FMT_Tip"), GetLanguageText(key), 0);
}

// Reads the typed values into m_stTargetPara and stops with a tip at the first one it refuses. The
// edits have no slots of their own, so the record is not up to date until this has run.
bool ParaSetWidget::CheckInput()
{
    const Form& f = m_ui;
    if (f.m_pEditWidth == nullptr || f.m_pEditFrameRate == nullptr || f.m_pComboCodeRate == nullptr)
        return false;
    const QString frameText = f.m_pEditFrameRate->text();
    if (frameText.isEmpty()) {
        ShowTip("FMT_FramerateEmptyTip");
        return false;
    }
    // The edits count as on screen whenever they are not hidden, also while the panel itself is.
    if (!f.m_pEditWidth->isHidden() && !f.m_pEditHeight->isHidden()) {
        if (f.m_pEditWidth->text().isEmpty() || f.m_pEditHeight->text().isEmpty()) {
            ShowTip("FMT_ResolutionEmptyTip");
            return false;
        }
        m_stTargetPara.nWidth = f.m_pEditWidth->text().toInt();
        m_stTargetPara.nHeight = f.m_pEditHeight->text().toInt();
    }
    const float frameRate = frameText.toFloat();
    // 0 stands for Default and skips the range test, which it could not pass for any codec. With
    // MPEG2 the preset 15 is refused, because that range starts at 25.
    if (frameRate != 0.0f) {
        double low = 0;
        double high = 0;
        para_tables::FrameRateRange(m_stTargetPara.nVideoType, &low, &high);
        // The limits are exact as float values, so a typed 0.0625 or 60 still counts as inside.
        if (frameRate < low || frameRate > high) {
            ShowTip("FMT_FramerateError");
            return false;
        }
    }
    m_stTargetPara.fFrameRate = frameRate;
    return true;
}

bool ParaSetWidget::CheckPara(int mode)
{
    if (!CheckInput())
        return false;
    // Mode 1 accepts the input without comparing it to a source size.
    if (mode == 1)
        return true;
    // Neither side may exceed the source: 1280 x 720 is refused for a source of 704 x 576. Default
    // passes as 0 x 0, while a source size of 0 x 0 refuses every preset.
    if (m_stTargetPara.nWidth > m_stSourcePara.nWidth ||
        m_stTargetPara.nHeight > m_stSourcePara.nHeight) {
        ShowTip("FMT_ResolutionError");
        return false;
    }
    return true;
}

bool ParaSetWidget::GetTargetPara(const MEDIA_PARA* source, MEDIA_PARA* target)
{
    // `source` is only tested for null. `target` is written once the input has passed, so a false
    // result leaves it unchanged.
    if (source == nullptr || target == nullptr || !CheckInput())
        return false;
    *target = m_stTargetPara;
    return true;
}

bool ParaSetWidget::GetTargetPara(MEDIA_PARA* target)
{
    // The one pointer also serves as the source, which meets the null test.
    return GetTargetPara(target, target);
}

// Fills m_vecCopySources and the floating list in step, file tasks first and then streams, so a
// list row is the index of its parameters. The parameters are copied; a later change to a task
// shows up only after another call.
bool ParaSetWidget::SetExistingTasks(const std::vector<ITEM_INFO>* fileTasks,
                                     const std::vector<STREAM_ITEM_INFO>* streamTasks)
{
    const bool noFiles = fileTasks == nullptr || fileTasks->empty();
    const bool noStreams = streamTasks == nullptr || streamTasks->empty();
    if (m_ui.m_pBtnCopy == nullptr || m_ui.m_pCopyList == nullptr)
        return false;
    // False covers missing controls as well as no tasks; in the second case the copy button is
    // also disabled.
    if (noFiles && noStreams) {
        m_ui.m_pBtnCopy->setEnabled(false);
        return false;
    }
    m_ui.m_pBtnCopy->setEnabled(true);
    m_vecCopySources.clear();
    m_ui.m_pCopyList->clear();
    // Reused for each task: CopyLabel ends the new label with a terminator and stPara is replaced,
    // so nothing of the previous task shows through.
    COPY_SOURCE source{};
    for (size_t i = 0; !noFiles && i < fileTasks->size(); ++i) {
        const ITEM_INFO& task = (*fileTasks)[i];
        // qstrnlen ends the read after 256 bytes, even if the name has no terminator.
        CopyLabel(QString::fromUtf8(task.szSrcName, qstrnlen(task.szSrcName, 256)), source.szLabel);
        source.stPara = task.stDstPara;
        m_vecCopySources.push_back(source);
    }
    for (size_t i = 0; !noStreams && i < streamTasks->size(); ++i) {
        const STREAM_ITEM_INFO& task = (*streamTasks)[i];
        const QString address =
            QString::fromUtf8(task.szIpAddress, qstrnlen(task.szIpAddress, 128));
        CopyLabel(QStringLiteral("%1:%2 %3%4")
                      .arg(address)
                      .arg(task.nPort)
                      .arg(GetLanguageText("FMT_Channel"))
                      .arg(task.nChannel),
                  source.szLabel);
        source.stPara = task.stDstPara;
        m_vecCopySources.push_back(source);
    }
    for (size_t k = 0; k < m_vecCopySources.size(); ++k) {
        auto* item = new QListWidgetItem(
            TruncateWithEllipsis(m_vecCopySources[k].szLabel, kLabelVisibleChars));
        item->setSizeHint(QSize(kCopyListWidth, 20));
        // The row shows a shortened text, so the tooltip carries the label as stored.
        item->setToolTip(QString::fromUtf8(m_vecCopySources[k].szLabel));
        m_ui.m_pCopyList->insertItem(static_cast<int>(k), item);
    }
    // At 21 per row, four tasks give a height of 84; five would give 105 and are held at 80, where
    // the list scrolls.
    const int height = kCopyItemHeight * static_cast<int>(m_vecCopySources.size());
    m_ui.m_pCopyList->setFixedSize(kCopyListWidth, height > 85 ? 80 : height);
    return true;
}

void ParaSetWidget::OnBtnCopyClicked()
{
    CopyList* list = m_ui.m_pCopyList;
    if (list == nullptr || m_vecCopySources.empty() || list->isVisible())
        return;
    const QRect button = m_ui.m_pBtnCopy->geometry();
    // The button's geometry is relative to its parent, while the list is placed in the panel's
    // coordinates.
    const QPoint origin = m_ui.m_pBtnCopy->parentWidget()->mapTo(this, button.topLeft());
    // The right edges line up: a button at x 300 and 100 wide puts the list, 150 wide, at x 250,
    // directly below the button.
    list->move(origin.x() + button.width() - kCopyListWidth, origin.y() + button.height());
    list->show();
    list->raise();
    // CopyList hides itself on losing the focus, so it has to hold the focus first.
    list->setFocus();
}

void ParaSetWidget::OnListCopyClicked()
{
    CopyList* list = m_ui.m_pCopyList;
    const int row = list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_vecCopySources.size()))
        return;
    const MEDIA_PARA para = m_vecCopySources[static_cast<size_t>(row)].stPara;
    m_stTargetPara = para;
    PositionControls(para);
    list->hide();
    // Drops the selection, so the list opens with no row marked the next time.
    list->setCurrentRow(-1);
}

void ParaSetWidget::mousePressEvent(QMouseEvent* event)
{
    CopyList* list = m_ui.m_pCopyList;
    const bool button = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    // The press arrives here when it hits the panel itself or a child that ignores it. Its
    // position and the list's geometry are both in panel coordinates, so they can be compared
    // directly.
    if (list != nullptr && button && !list->geometry().contains(event->position().toPoint()))
        list->hide();
    QWidget::mousePressEvent(event);
}
