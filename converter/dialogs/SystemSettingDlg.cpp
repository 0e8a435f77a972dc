/*
 * Shows the converter's stored settings in widgets and writes them back on OK. InitDialog runs the
 * steps in their required order: build the widgets, connect them, load the configuration into
 * them, then set pictures and captions. Until OK, changes live in the widgets alone; ApplySettings
 * reads them from there, so leaving by Cancel needs no undo. The granularity has two views, a
 * slider and an edit, whose slots update each other without looping. The release step depends on
 * the order in which the Qt objects own one another.
 */
#include "SystemSettingDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "LanguageTables.h"
#include "LocalConfig.h"

namespace {

constexpr int kMinGranularity = 50;
constexpr int kMaxGranularity = 2047;

}  // namespace

SystemSettingDlg::SystemSettingDlg(QWidget* parent) : QuintarDialog(parent) {}

SystemSettingDlg::~SystemSettingDlg()
{
    // The language label and radio buttons have no parent, so this call is what frees them. The
    // other widgets leave the dialog's child list as they are deleted, and the base destructor
    // does not meet them again.
    ReleaseWidgets();
}

bool SystemSettingDlg::InitDialog()
{
    if (!SetupUI() || !ConnectSignals()) {
        // Setup may have stopped halfway; members not yet created are null, and deleting them does
        // nothing.
        ReleaseWidgets();
        return false;
    }
    // Loading comes after connecting on purpose: the slider's signal then brings the edit into the
    // slider's range.
    LoadSettings();
    return InitBkgs();
}

bool SystemSettingDlg::SetupUI()
{
    if (!SetupFrame())
        return false;
    setFixedSize(400, 200);
    m_pClientLayout->setContentsMargins(0, 25, 0, 0);
    m_pClientLayout->setSpacing(18);

    // The language choice is built and loaded but not placed: the dialog writes back the
    // language it found, and the main window's language command is the one that changes it.
    m_pLanguageRow = new QHBoxLayout;
    m_pClientLayout->addLayout(m_pLanguageRow);
    m_pLabelLanguage = new QLabel;
    m_pLabelLanguage->setFixedWidth(135);
    m_pLabelLanguage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Iterates by reference, so that the new pointers land in the member array.
    for (QRadioButton*& button : m_pRadioLanguage)
        button = new QRadioButton;

    m_pGranularityRow = new QHBoxLayout;
    m_pClientLayout->addLayout(m_pGranularityRow);
    m_pLabelGranularity = new QLabel(this);
    m_pLabelGranularity->setFixedWidth(130);
    m_pLabelGranularity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pSliderGranularity = new QSlider(Qt::Horizontal, this);
    m_pSliderGranularity->setMinimumWidth(130);
    m_pEditGranularity = new QLineEdit(this);
    m_pEditGranularity->setFixedWidth(30);
    m_pLabelUnit = new QLabel(this);
    m_pGranularityRow->setSpacing(0);
    m_pGranularityRow->addWidget(m_pLabelGranularity);
    m_pGranularityRow->addSpacing(15);
    m_pGranularityRow->addWidget(m_pSliderGranularity);
    m_pGranularityRow->addWidget(m_pEditGranularity);
    m_pGranularityRow->addSpacing(3);
    m_pGranularityRow->addWidget(m_pLabelUnit);
    m_pGranularityRow->addStretch();

    m_pFolderRow = new QHBoxLayout;
    m_pClientLayout->addLayout(m_pFolderRow);
    m_pLabelFolder = new QLabel(this);
    m_pLabelFolder->setFixedWidth(130);
    m_pLabelFolder->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pEditFolder = new QLineEdit(this);
    m_pBtnBrowse = new CSkinButton(this);
    m_pFolderRow->setSpacing(0);
    m_pFolderRow->addWidget(m_pLabelFolder);
    m_pFolderRow->addSpacing(17);
    m_pFolderRow->addWidget(m_pEditFolder);
    m_pFolderRow->addWidget(m_pBtnBrowse);
    m_pFolderRow->addStretch();

    // Done before the signals are connected: the range lifts the slider from 0 to 50, and no slot
    // should react to that.
    m_pSliderGranularity->setRange(kMinGranularity, kMaxGranularity);
    m_pSliderGranularity->setSingleStep(1);
    // Accepts digits alone, so a sign or a decimal point cannot be typed. The edit is the
    // validator's parent, which matters for the release order.
    m_pDigitValidator =
        new QRegularExpressionValidator(QRegularExpression("[0-9]+$"), m_pEditGranularity);
    m_pEditGranularity->setValidator(m_pDigitValidator);
    // The user changes the folder through the browse button, not by typing a path.
    m_pEditFolder->setReadOnly(true);

    m_pBtnOK = new CSkinButton(this);
    m_pBtnCancel = new CSkinButton(this);
    GetBottomHLayout()->addStretch();
    for (CSkinButton* button : {m_pBtnOK, m_pBtnCancel}) {
        button->setFixedSize(79, 24);
        GetBottomHLayout()->addWidget(button);
    }
    m_pClientLayout->addStretch();
    // Needs the labels and radio buttons created above. The captions of the skin buttons are set
    // later, in InitBkgs.
    ReTranslateUI();
    return true;
}

void SystemSettingDlg::ReTranslateUI()
{
    m_pLabelLanguage->setText(GetLanguageText("FMT_Language"));
    // The position is the language index, shared with the slot table in ConnectSignals and the
    // index passed to CheckLanguage. The null entry stands for English, whose name is not looked
    // up.
    const char* keys[kLanguageButtons] = {"FMT_Chinese",    nullptr,       "FMT_French",
                                          "FMT_Portuguese", "FMT_Spanish", "FMT_Italian"};
    for (int i = 0; i < kLanguageButtons; ++i)
        m_pRadioLanguage[i]->setText(keys[i] ? GetLanguageText(keys[i])
                                             : QStringLiteral("English"));
    m_pLabelGranularity->setText(GetLanguageText("FMT_DefaultGranularity"));
    m_pLabelUnit->setText(QStringLiteral("MB"));
    m_pLabelFolder->setText(GetLanguageText("FMT_DefaultOutput"));
}

bool SystemSettingDlg::ConnectSignals()
{
    CustomDialog::ConnectSignals();
    using Slot = void (SystemSettingDlg::*)();
    const Slot languageSlots[kLanguageButtons] = {
        &SystemSettingDlg::OnRadioChineseClicked, &SystemSettingDlg::OnRadioEnglishClicked,
        &SystemSettingDlg::OnRadioFrenchClicked,  &SystemSettingDlg::OnRadioPortugueseClicked,
        &SystemSettingDlg::OnRadioSpanishClicked, &SystemSettingDlg::OnRadioItalianClicked};
    for (int i = 0; i < kLanguageButtons; ++i) {
        // clicked comes from the user and not from setChecked, so CheckLanguage can change the
        // buttons without calling these slots again.
        if (!connect(m_pRadioLanguage[i], &QRadioButton::clicked, this, languageSlots[i]))
            return false;
    }
    // textEdited is sent for typing but not for setText, so the slider's slot can write the edit
    // without the edit's slot answering. The chain stops at the first connection that fails, and
    // InitDialog then releases the widgets.
    return connect(m_pSliderGranularity, &QSlider::valueChanged, this,
                   &SystemSettingDlg::OnSliderGranularityChanged) &&
           connect(m_pEditGranularity, &QLineEdit::textEdited, this,
                   &SystemSettingDlg::OnEditGranularityChanged) &&
           connect(m_pBtnBrowse, &QPushButton::clicked, this,
                   &SystemSettingDlg::OnBtnSelOutputFolderClicked) &&
           connect(m_pBtnOK, &QPushButton::clicked, this, &SystemSettingDlg::OnBtnOKClicked) &&
           connect(m_pBtnCancel, &QPushButton::clicked, this,
                   &SystemSettingDlg::OnBtnCancelClicked);
}

// A control that is still null ends the work with false, which InitDialog passes on as its own
// result.
bool SystemSettingDlg::InitBkgs()
{
    CustomDialog::InitBkgs();
    SetIcon(QSize(16, 15), ":/Quintar/Resources/bendi/setting_logo.png");
    SetTitleText(GetLanguageText("FMT_SystemSet"));
    if (m_pEditFolder == nullptr)
        return false;
    m_pEditFolder->setFixedHeight(23);
    m_pEditFolder->setMinimumWidth(150);
    if (m_pBtnBrowse == nullptr)
        return false;
    m_pBtnBrowse->setFixedSize(30, 23);
    m_pBtnBrowse->SetBitmap(":/Quintar/Resources/realadd/file_search_btn.png", false, false);
    if (m_pBtnOK == nullptr)
        return false;
    m_pBtnOK->SetBitmap(":/Quintar/Resources/realadd/btns_1.png", false, false);
    SetButtonCaption(m_pBtnOK, GetLanguageText("FMT_OK"));
    if (m_pBtnCancel == nullptr)
        return false;
    m_pBtnCancel->SetBitmap(":/Quintar/Resources/realadd/btns_2.png", false, false);
    SetButtonCaption(m_pBtnCancel, GetLanguageText("FMT_Cancel"));
    return true;
}

// Children go before their owners, because an owner deleted first would take them along and leave
// dangling members to be deleted twice. OK and Cancel are not released here; as children of the
// dialog they are deleted with it.
void SystemSettingDlg::ReleaseWidgets()
{
    DeleteAndForget(m_pLabelLanguage);
    for (QRadioButton*& button : m_pRadioLanguage)
        DeleteAndForget(button);
    DeleteAndForget(m_pLanguageRow);
    DeleteAndForget(m_pLabelGranularity);
    DeleteAndForget(m_pSliderGranularity);
    // Has to precede the edit, its parent, whose destructor would otherwise delete it first.
    DeleteAndForget(m_pDigitValidator);
    DeleteAndForget(m_pEditGranularity);
    DeleteAndForget(m_pLabelUnit);
    DeleteAndForget(m_pGranularityRow);
    DeleteAndForget(m_pLabelFolder);
    DeleteAndForget(m_pEditFolder);
    DeleteAndForget(m_pBtnBrowse);
    DeleteAndForget(m_pFolderRow);
    // Comes last because the three rows are nested in this layout and would be deleted with it.
    ForgetClientLayout();
}

// Without a common parent the radio buttons do not exclude one another, so the others are
// unchecked here. An index outside 0..5 leaves them all unchecked.
void SystemSettingDlg::CheckLanguage(int index)
{
    for (int i = 0; i < kLanguageButtons; ++i) {
        if (m_pRadioLanguage[i] != nullptr)
            m_pRadioLanguage[i]->setChecked(i == index);
    }
}

void SystemSettingDlg::LoadSettings()
{
    LocalConfig* config = LocalConfig::GetInstance();
    // Without a configuration the members keep their defaults and the widgets are not filled.
    if (config == nullptr)
        return;
    m_nLanguage = config->GetLanguage();
    m_nGranularity = config->GetGranularity();
    m_strOutputDir = config->GetOutputDir();
    CheckLanguage(m_nLanguage);
    m_pEditGranularity->setText(QString::number(m_nGranularity));
    // The slider clamps to its range and its slot rewrites the edit: a stored 5000 moves it to
    // 2047, and the edit then shows 2047 as well.
    m_pSliderGranularity->setValue(m_nGranularity);
    m_pEditFolder->setText(m_strOutputDir);
}

void SystemSettingDlg::ApplySettings()
{
    if (m_pRadioLanguage[0] == nullptr || m_pEditGranularity == nullptr || m_pEditFolder == nullptr)
        return;
    // If no button is checked, m_nLanguage keeps the loaded index, so an unknown language is
    // written back as it was.
    for (int i = 0; i < kLanguageButtons; ++i) {
        if (m_pRadioLanguage[i]->isChecked()) {
            m_nLanguage = i;
            break;
        }
    }
    // Empty text converts to 0, so it is saved as 50, like a typed 7; 300 stays 300. Larger typed
    // numbers were already cut to 2047 by the edit's slot.
    m_nGranularity = std::max(kMinGranularity, m_pEditGranularity->text().toInt());
    m_strOutputDir = m_pEditFolder->text();
    LocalConfig* config = LocalConfig::GetInstance();
    if (config == nullptr)
        return;
    config->SetLanguage(m_nLanguage);
    config->SetOutputDir(m_strOutputDir);
    config->SetGranularity(m_nGranularity);
}

void SystemSettingDlg::OnBtnExitClicked()
{
    close();
}

void SystemSettingDlg::OnRadioChineseClicked()
{
    CheckLanguage(0);
}

void SystemSettingDlg::OnRadioEnglishClicked()
{
    CheckLanguage(1);
}

void SystemSettingDlg::OnRadioFrenchClicked()
{
    CheckLanguage(2);
}

void SystemSettingDlg::OnRadioPortugueseClicked()
{
    CheckLanguage(3);
}

void SystemSettingDlg::OnRadioSpanishClicked()
{
    CheckLanguage(4);
}

void SystemSettingDlg::OnRadioItalianClicked()
{
    CheckLanguage(5);
}

void SystemSettingDlg::OnSliderGranularityChanged()
{
    m_pEditGranularity->setText(QString::number(m_pSliderGranularity->value()));
}

// Typing 300 passes through 3 and 30, for which the slider rests at 50 while the edit keeps the
// digits, and ends with both at 300.
void SystemSettingDlg::OnEditGranularityChanged()
{
    const int typed = m_pEditGranularity->text().toInt();
    {
        // While the user types, the slider follows without rewriting the edit: otherwise the
        // first digit (always below the minimum) would be replaced by "50" mid-number.
        const QSignalBlocker blocker(m_pSliderGranularity);
        m_pSliderGranularity->setValue(typed);
    }
    // Too large a number cannot become valid by further digits, so it is replaced at once: 5000
    // turns into the slider's clamped 2047.
    if (typed > kMaxGranularity)
        m_pEditGranularity->setText(QString::number(m_pSliderGranularity->value()));
}

void SystemSettingDlg::OnBtnSelOutputFolderClicked()
{
    QString start = m_pEditFolder->text();
    // An empty setting starts the chooser in the working directory. A stored folder is created
    // first so that the chooser can open in it, and it remains even if the user cancels.
    if (start.isEmpty())
        start = QDir::currentPath();
    else
        QDir().mkpath(start);
    const QString folder = QFileDialog::getExistingDirectory(
        this, GetLanguageText("FMT_SelectFolderTip"), start,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // Cancelling the chooser returns an empty string, which keeps the previous folder.
    if (!folder.isEmpty())
        m_pEditFolder->setText(QDir::toNativeSeparators(folder));
}

void SystemSettingDlg::OnBtnOKClicked()
{
    // Saved before accept(), so a caller returning from exec() finds the new values in the
    // configuration.
    ApplySettings();
    accept();
}

void SystemSettingDlg::OnBtnCancelClicked()
{
    emit rejected();
    close();
}
