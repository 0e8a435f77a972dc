/*
 * Builds a fixed-size about box from two rows of labels and a Close button, fills in its texts and
 * pictures, and takes it down again. InitDialog runs the steps in order: widgets and texts, then
 * the click connection, then title and pictures; a failure in the first two releases what was
 * built. The Close button releases the widgets before the dialog closes, and the destructor runs
 * the same release.
 */
#include "AboutDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "LanguageTables.h"

namespace {

const char kVersion[] = "V4.2.0 Build";

}  // namespace

AboutDlg::AboutDlg(QWidget* parent) : QuintarDialog(parent) {}

AboutDlg::~AboutDlg()
{
    ReleaseWidgets();
}

bool AboutDlg::InitDialog()
{
    if (!SetupUI() || !ConnectSignals()) {
        ReleaseWidgets();
        return false;
    }
    return InitBkgs();
}

bool AboutDlg::SetupUI()
{
    if (!SetupFrame())
        return false;
    // With the client layout's side margins the second row takes 10 + 70 + 15 + 250 + 9 = 354 of
    // these 360 pixels, so a wider logo or text needs a wider dialog.
    setFixedSize(360, 200);
    if (m_pFirstRow == nullptr)
        m_pFirstRow = new QHBoxLayout;
    if (m_pLabelImage == nullptr)
        m_pLabelImage = new QLabel(this);
    if (m_pTextColumn == nullptr)
        m_pTextColumn = new QVBoxLayout;
    if (m_pLabelToolName == nullptr)
        m_pLabelToolName = new QLabel(this);
    if (m_pLabelVersion == nullptr)
        m_pLabelVersion = new QLabel(this);
    if (m_pSecondRow == nullptr)
        m_pSecondRow = new QHBoxLayout;
    if (m_pLabelTovIcon == nullptr)
        m_pLabelTovIcon = new QLabel(this);
    if (m_pLabelCompany == nullptr)
        m_pLabelCompany = new QLabel(this);
    if (m_pBtnClose == nullptr)
        m_pBtnClose = new CSkinButton(this);

    m_pClientLayout->setContentsMargins(10, 25, 9, 0);
    m_pClientLayout->setSpacing(15);
    m_pClientLayout->addLayout(m_pFirstRow);
    m_pLabelImage->setFixedSize(48, 48);
    m_pFirstRow->addWidget(m_pLabelImage);
    m_pFirstRow->addSpacing(20);
    m_pFirstRow->addLayout(m_pTextColumn);
    m_pFirstRow->addStretch();
    m_pTextColumn->addWidget(m_pLabelToolName);
    m_pTextColumn->addWidget(m_pLabelVersion);
    m_pClientLayout->addLayout(m_pSecondRow);
    m_pSecondRow->setSpacing(15);
    m_pLabelTovIcon->setFixedSize(70, 9);
    m_pLabelCompany->setFixedWidth(250);
    m_pLabelCompany->setWordWrap(true);
    m_pSecondRow->addWidget(m_pLabelTovIcon);
    m_pSecondRow->addWidget(m_pLabelCompany);
    m_pSecondRow->addStretch();
    m_pBtnClose->setFixedSize(79, 24);
    GetBottomHLayout()->addStretch();
    GetBottomHLayout()->addWidget(m_pBtnClose);
    m_pClientLayout->addStretch();
    // This comes last because ReTranslateUI uses the labels and the button without null checks.
    ReTranslateUI();
    return true;
}

void AboutDlg::ReTranslateUI()
{
    m_pLabelToolName->setText(GetLanguageText("FMT_ToolName"));
    // __DATE__ is the day this source was last compiled, so a build that does not recompile it
    // keeps the older date.
    m_pLabelVersion->setText(QString::fromLatin1(kVersion) +
                             FormatBuildDate(QString::fromLatin1(__DATE__)));
    m_pLabelCompany->setText(GetLanguageText("FMT_CompanyName"));
    m_pBtnClose->setText(GetLanguageText("FMT_Close"));
}

bool AboutDlg::ConnectSignals()
{
    CustomDialog::ConnectSignals();
    return static_cast<bool>(
        connect(m_pBtnClose, &QPushButton::clicked, this, &AboutDlg::OnBtnCloseClicked));
}

bool AboutDlg::InitBkgs()
{
    CustomDialog::InitBkgs();
    SetIcon(QSize(16, 16), ":/Quintar/Resources/head_about.png");
    SetTitleText(GetLanguageText("FMT_About"));
    if (m_pLabelImage == nullptr)
        return false;
    // The style sheet selects the label by this object name; changing one without the other loses
    // the picture.
    m_pLabelImage->setObjectName("LabelImage");
    m_pLabelImage->setStyleSheet("#LabelImage{image:url(:/Quintar/Resources/logo.png)}");
    if (m_pLabelTovIcon == nullptr)
        return false;
    m_pLabelTovIcon->setObjectName("LabelTovIcon");
    m_pLabelTovIcon->setStyleSheet("#LabelTovIcon{image:url(:/Quintar/Resources/tov_logo.png)}");
    if (m_pBtnClose == nullptr)
        return false;
    m_pBtnClose->SetBitmap(":/Quintar/Resources/realadd/btns_2.png", false, false);
    SetButtonCaption(m_pBtnClose, GetLanguageText("FMT_Close"));
    return true;
}

void AboutDlg::ReleaseWidgets()
{
    DeleteAndForget(m_pLabelImage);
    DeleteAndForget(m_pLabelToolName);
    DeleteAndForget(m_pLabelVersion);
    // A box layout deletes the layouts nested in it, so the text column goes before the row that
    // holds it; the other way round this pointer would be stale.
    DeleteAndForget(m_pTextColumn);
    DeleteAndForget(m_pFirstRow);
    DeleteAndForget(m_pLabelTovIcon);
    DeleteAndForget(m_pLabelCompany);
    DeleteAndForget(m_pSecondRow);
    // The button may be the sender of the click that runs this: it goes once the click returns.
    if (m_pBtnClose != nullptr) {
        // The deletion waits for the event loop, so hiding makes the button vanish together with
        // the rest.
        m_pBtnClose->hide();
        m_pBtnClose->deleteLater();
        m_pBtnClose = nullptr;
    }
    ForgetClientLayout();
}

void AboutDlg::OnBtnCloseClicked()
{
    ReleaseWidgets();
    close();
}

QString AboutDlg::FormatBuildDate(const QString& date)
{
    // Empty parts are kept, so the padding blank of "May  1 2018" yields four parts: "May", "",
    // "1", "2018".
    const QStringList parts = date.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (parts.size() != 3 && parts.size() != 4)
        return QString();
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString month = parts.front();
    for (int i = 0; i < 12; ++i) {
        if (month == QLatin1String(months[i])) {
            // May is at index 4 and becomes "05"; a name not in the table stays as it is.
            month = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            break;
        }
    }
    // Counted from the end, the day is found with or without the empty part: index 1 of three,
    // index 2 of four.
    QString day = parts.at(parts.size() - 2);
    if (day.size() == 1)
        day.prepend(QLatin1Char('0'));
    return parts.back() + month + day;
}
