/*
 * Builds a small information box on CustomDialog and formats the version lines it shows. Init
 * creates the labels, hides the buttons the box does not need, fills in the texts and then
 * registers for skin changes, which the destructor ends. The three formatting functions are static
 * and depend only on their arguments, so they work without a dialog.
 */
#include "AboutDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "DialogSupport.h"
#include "Kinetra.h"

namespace {

constexpr int kSkinGroup = 2;
// The position in the list gives the month number, so the order matters.
const QStringList kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QLabel* NamedLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

QString AboutDlg::BuildDateDigits(const QString& compilerDate)
{
    // The compiler pads a one-digit day with a second space; skipping empty parts keeps "Jul  2
    // 2018" at three parts.
    const QStringList parts = compilerDate.split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 3 && parts.size() != 4)
        return QString();
    QString month = parts.front();
    // "Jul" is found at index 6 and becomes "07"; a name not in the list stays as it is.
    const int index = kMonths.indexOf(month);
    if (index >= 0)
        month = QString("%1").arg(index + 1, 2, 10, QChar('0'));
    // Day and year are counted from the end, so they are found with either three or four parts.
    QString day = parts.at(parts.size() - 2);
    if (day.size() == 1)
        day.prepend('0');
    return parts.back() + month + day;
}

QString AboutDlg::PlayerVersionLine(const QString& compilerDate)
{
    return "Mirovo, V7.4.1 Build" + BuildDateDigits(compilerDate);
}

QString AboutDlg::KinetraVersionLine(uint32_t version)
{
    return QString::asprintf("Kinetra.dll, V%d.%d.%d.%d", int(version >> 24 & 255),
                             int(version >> 16 & 255), int(version >> 8 & 255), int(version & 255));
}

AboutDlg::AboutDlg(QWidget* parent) : CustomDialog(parent) {}

AboutDlg::~AboutDlg()
{
    dialogs::StopFollowingSkin(this);
}

bool AboutDlg::Init()
{
    SetupUI(this);
    SetupUi(GetClientWidget());
    InitBkgs();
    ConnectSignals();
    RetranslateUi();
    // __DATE__ is fixed when this source file is compiled. The labels written here exist only
    // after SetupUi.
    m_pLabelPlayerVision->setText(PlayerVersionLine(QString::fromLatin1(__DATE__)));
    m_pLabelKinetraVision->setText(KinetraVersionLine(Kntr4_GetSdkVersion()));
    m_pLabelCompanyVision->setText(
        dialogs::Text("IDS_MainWnd_CompanyInfo", "Surveillance Video Suite"));
    return dialogs::FollowSkin(this);
}

void AboutDlg::SetupUi(QWidget* area)
{
    horizontalLayout = new QHBoxLayout(area);
    horizontalLayout->setObjectName("horizontalLayout");
    m_pLabelPlayerIcon = NamedLabel(area, "m_pLabelPlayerIcon");
    m_pLabelPlayerIcon->setFixedSize(64, 64);
    m_pInfoContainer = new QWidget(area);
    m_pInfoContainer->setObjectName("m_pInfoContainer");
    verticalLayout = new QVBoxLayout(m_pInfoContainer);
    verticalLayout->setObjectName("verticalLayout");
    m_pLabelPlayerVision = NamedLabel(m_pInfoContainer, "m_pLabelPlayerVision");
    m_pLabelKinetraVision = NamedLabel(m_pInfoContainer, "m_pLabelKinetraVision");
    m_pLabelCompanyVision = NamedLabel(m_pInfoContainer, "m_pLabelCompanyVision");
    verticalLayout->addWidget(m_pLabelPlayerVision);
    verticalLayout->addWidget(m_pLabelKinetraVision);
    verticalLayout->addWidget(m_pLabelCompanyVision);
    horizontalLayout->addWidget(m_pLabelPlayerIcon);
    horizontalLayout->addWidget(m_pInfoContainer);
}

// Hides the buttons for resizing, cancelling and applying, since the box has nothing to change.
bool AboutDlg::InitBkgs()
{
    CustomDialog::InitBkgs();
    m_pBtnMinimize->setVisible(false);
    m_pBtnMaximize->setVisible(false);
    m_pBtnBaseCancel->setVisible(false);
    m_pBtnBaseApply->setVisible(false);
    return true;
}

void AboutDlg::RetranslateUi()
{
    ReTranslateUI(this);
    // Sets the title only; the three information lines are written by Init.
    SetTitleText(dialogs::Text("IDS_Global_About", "About"));
}

void AboutDlg::UpdateSkin()
{
    CustomDialog::UpdateSkin();
    dialogs::ApplySkinStyleSheet(this, kSkinGroup);
}
