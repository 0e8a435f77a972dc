/*
 * Shows one watermark record as six rows of name and value, and regularly asks for a newer one. A
 * timer runs from Init to UnInit and emits a request only while the dialog is visible; records
 * come in through ShowWatermarkInfo, which has Decode turn the packed fields into texts. Init
 * builds the frame before the content, since the content goes into the frame's client widget, and
 * starts the timer once all labels exist.
 */
#include "CWatermarkDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QTimer>

#include "CSkinButton.h"
#include "DialogSupport.h"
#include "WatermarkInfo.h"

namespace {

constexpr int kSkinGroup = 6;
// Total length of a prefixed serial, letters and digits together.
constexpr int kSerialWidth = 9;

bool IsAsciiLetter(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Gives the letter prefix followed by the number padded with zeros, or the bare number when there
// is no prefix. The number is read as signed, so 0xFFFFFFFF shows as -1.
QString SerialText(const WatermarkInfo& info)
{
    const auto serial = static_cast<int32_t>(info.dwDeviceSN);
    QString prefix;
    // The prefix counts only with this marker and ends at the first byte that is not a letter.
    if (info.bySNPrefixMarker == 'X')
        for (uint8_t c : info.bySNPrefix) {
            if (!IsAsciiLetter(c))
                break;
            prefix += QChar(c);
        }
    if (prefix.isEmpty())
        return QString::number(serial);
    // Prefix "AB" and serial 1234 leave a width of 7 and give "AB0001234". A number longer than
    // the width is not cut.
    return prefix + QString::asprintf("%0*d", kSerialWidth - int(prefix.size()), serial);
}

}  // namespace

WatermarkTexts CWatermarkDlg::Decode(const WatermarkInfo& info)
{
    const uint32_t v = info.dwPackedTime;
    const uint8_t* mac = info.byMac;
    WatermarkTexts texts;
    texts.mac = QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                                  mac[4], mac[5]);
    texts.deviceSN = SerialText(info);
    texts.chan = QString::number(info.byChannel);
    // From the top bit down: 6 bits of years since 2000, 4 month, 5 day, 5 hour, 6 minute, 6
    // second. The values 24, 3, 15, 10, 20, 30 give "2024-03-15 10:20:30". Years reach 2063, and
    // fields are printed without a range check.
    texts.gTime =
        QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", (v >> 26) + 2000, (v >> 22) & 15,
                          (v >> 17) & 31, (v >> 12) & 31, (v >> 6) & 63, v & 63);
    texts.deviceInfo = QString::number(info.byDeviceInfo);
    texts.deviceType = QString::number(info.byDeviceType);
    return texts;
}

CWatermarkDlg::CWatermarkDlg(QWidget* parent) : CustomDialog(parent) {}

CWatermarkDlg::~CWatermarkDlg()
{
    UnInit();
}

bool CWatermarkDlg::Init()
{
    SetupUI(this);
    SetupUi(GetClientWidget());
    InitBkgs();
    ConnectSignals();
    RetranslateUi();
    if (!m_pTimer) {
        m_pTimer = new QTimer(this);
        if (!connect(m_pTimer, &QTimer::timeout, this, &CWatermarkDlg::On_WatermarkTimer))
            return false;
    }
    m_pTimer->start(kRefreshMs);
    return dialogs::FollowSkin(this);
}

bool CWatermarkDlg::UnInit()
{
    // Clearing the pointer lets the destructor call UnInit again, and lets a later Init create a
    // new timer.
    if (m_pTimer) {
        m_pTimer->stop();
        delete m_pTimer;
        m_pTimer = nullptr;
    }
    return dialogs::StopFollowingSkin(this);
}

void CWatermarkDlg::SetupUi(QWidget* area)
{
    gridLayout = new QGridLayout(area);
    gridLayout->setContentsMargins(30, 25, 30, 25);
    const std::pair<QLabel**, const char*> labels[] = {
        {&m_pLabelName_Mac, "m_pLabelName_Mac"},
        {&m_pLabelValue_Mac, "m_pLabelValue_Mac"},
        {&m_pLabelName_DeviceSN, "m_pLabelName_DeviceSN"},
        {&m_pLabelValue_DeviceSN, "m_pLabelValue_DeviceSN"},
        {&m_pLabelName_Chan, "m_pLabelName_Chan"},
        {&m_pLabelValue_Chan, "m_pLabelValue_Chan"},
        {&m_pLabelName_GTime, "m_pLabelName_GTime"},
        {&m_pLabelValue_GTime, "m_pLabelValue_GTime"},
        {&m_pLabelName_DeviceInfo, "m_pLabelName_DeviceInfo"},
        {&m_pLabelValue_DeviceInfo, "m_pLabelValue_DeviceInfo"},
        {&m_pLabelName_DeviceType, "m_pLabelName_DeviceType"},
        {&m_pLabelValue_DeviceType, "m_pLabelValue_DeviceType"},
    };
    // Names and values alternate in the table, so entry 5 lands in row 2, column 1.
    for (int i = 0; i < 12; ++i) {
        *labels[i].first = new QLabel(area);
        (*labels[i].first)->setObjectName(labels[i].second);
        gridLayout->addWidget(*labels[i].first, i / 2, i % 2);
    }
    m_pLabelName_Mac->setMinimumSize(120, 0);
    m_pLabelName_Mac->setMaximumWidth(120);
    m_pLabelName_Mac->setLineWidth(1);
}

bool CWatermarkDlg::InitBkgs()
{
    CustomDialog::InitBkgs();
    m_pModalBtnsContainer->setVisible(false);
    m_pBtnMinimize->setVisible(false);
    m_pBtnMaximize->setVisible(false);
    return true;
}

void CWatermarkDlg::RetranslateUi()
{
    ReTranslateUI(this);
    SetTitleText(dialogs::Text("IDS_Global_Watermark", "Watermark"));
    // The field names are the record's own and stay untranslated.
    m_pLabelName_Mac->setText("MAC");
    m_pLabelName_DeviceSN->setText("DeviceSN");
    m_pLabelName_Chan->setText("Chan");
    m_pLabelName_GTime->setText("GTime");
    m_pLabelName_DeviceInfo->setText("DeviceInfo");
    m_pLabelName_DeviceType->setText("DeviceType");
}

bool CWatermarkDlg::ShowWatermarkInfo(const WatermarkInfo* info)
{
    if (!info)
        return false;
    // A packed time of zero stands for no watermark and blanks all six values. A null pointer, by
    // contrast, leaves the previous texts standing.
    const WatermarkTexts texts = info->dwPackedTime == 0 ? WatermarkTexts() : Decode(*info);
    m_pLabelValue_Mac->setText(texts.mac);
    m_pLabelValue_DeviceSN->setText(texts.deviceSN);
    m_pLabelValue_Chan->setText(texts.chan);
    m_pLabelValue_GTime->setText(texts.gTime);
    m_pLabelValue_DeviceInfo->setText(texts.deviceInfo);
    m_pLabelValue_DeviceType->setText(texts.deviceType);
    return true;
}

bool CWatermarkDlg::On_WatermarkTimer()
{
    // The timer keeps running while the dialog is hidden; those ticks are dropped here.
    if (isVisible())
        emit Sig_WatermarkTimer();
    return true;
}

void CWatermarkDlg::UpdateSkin()
{
    CustomDialog::UpdateSkin();
    dialogs::ApplySkinStyleSheet(this, kSkinGroup);
}
