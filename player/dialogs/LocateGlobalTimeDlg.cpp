/*
 * Offers a date-time edit and emits the chosen time only after comparing it with a stored range.
 * Init runs the base layout, this dialog's widgets, the backgrounds, the signals and the texts in
 * that order, because InitBkgs and RetranslateUi refuse null widgets that earlier steps create.
 * SetTimeRange needs the edit too, so it comes after Init; it stores the two bounds that the range
 * labels and On_OK both read. On_OK either shows a refusal or emits the time and lets the base
 * class finish.
 */
#include "LocateGlobalTimeDlg.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>

#include "CPlayHelper.h"
#include "CSkinButton.h"
#include "DialogSupport.h"

namespace {

constexpr int kSkinGroup = 9;
const char* const kDisplayFormat = "yyyy/M/d HH:mm:ss";

// Changes its by-value copy, so the stored bound keeps its milliseconds: 10:00:05 with dwMs 400 is
// compared as 10:00:05.000.
KNTR4_SYSTEM_TIME WholeSeconds(KNTR4_SYSTEM_TIME time)
{
    time.dwMs = 0;
    return time;
}

// Pads with zeros, so 5 March 2024, 7:08:09 named "Begin" gives "Begin: 2024/03/05 07:08:09". The
// name is passed as UTF-8 because asprintf reads %s that way.
QString RangeText(const QString& name, const KNTR4_SYSTEM_TIME& time)
{
    return QString::asprintf("%s: %04d/%02d/%02d %02d:%02d:%02d", name.toUtf8().constData(),
                             time.dwYear, time.dwMon, time.dwDay, time.dwHour, time.dwMin,
                             time.dwSec);
}

}  // namespace

LocateGlobalTimeDlg::LocateGlobalTimeDlg(QWidget* parent) : CustomDialog(parent) {}

LocateGlobalTimeDlg::~LocateGlobalTimeDlg()
{
    UnInit();
}

bool LocateGlobalTimeDlg::Init()
{
    if (!SetupUI(this) || !SetupUi(GetClientWidget()) || !InitBkgs() || !ConnectSignals() ||
        !RetranslateUi())
        return false;
    return dialogs::FollowSkin(this);
}

bool LocateGlobalTimeDlg::UnInit()
{
    return dialogs::StopFollowingSkin(this);
}

bool LocateGlobalTimeDlg::SetupUi(QWidget* area)
{
    if (!area)
        return false;
    // Each object is created only while its pointer is null, so a repeated call keeps the existing
    // ones.
    if (!m_pClientGLayout) {
        m_pClientGLayout = new QGridLayout(area);
        m_pClientGLayout->setContentsMargins(10, 15, 10, 15);
    }
    if (!m_pLabelPleaseInput)
        m_pLabelPleaseInput = new QLabel(area);
    m_pLabelPleaseInput->setObjectName("m_pLabelPleaseInput");
    if (!m_pDateTimeEdit)
        m_pDateTimeEdit = new QDateTimeEdit(area);
    m_pDateTimeEdit->setObjectName("m_pDateTimeEdit");
    m_pDateTimeEdit->setCalendarPopup(true);
    m_pDateTimeEdit->setDisplayFormat(kDisplayFormat);
    if (!m_pLabelRangeBegin)
        m_pLabelRangeBegin = new QLabel(area);
    m_pLabelRangeBegin->setObjectName("m_pLabelRangeBegin");
    m_pLabelRangeBegin->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    if (!m_pLabelRangeEnd)
        m_pLabelRangeEnd = new QLabel(area);
    m_pLabelRangeEnd->setObjectName("m_pLabelRangeEnd");
    m_pLabelRangeEnd->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The prompt and the edit span both rows; the range labels share column 3, aligned to the
    // bottom and the top so that their lines meet in the middle.
    m_pClientGLayout->addWidget(m_pLabelPleaseInput, 0, 0, 2, 1);
    m_pClientGLayout->addWidget(m_pDateTimeEdit, 0, 1, 2, 1);
    m_pClientGLayout->addWidget(m_pLabelRangeBegin, 0, 3, 1, 1);
    m_pClientGLayout->addWidget(m_pLabelRangeEnd, 1, 3, 1, 1);
    return true;
}

bool LocateGlobalTimeDlg::InitBkgs()
{
    if (!m_pLabelIcon || !m_pBtnMinimize || !m_pBtnMaximize || !m_pBtnBaseApply || !m_pDateTimeEdit)
        return false;
    if (!CustomDialog::InitBkgs())
        return false;
    m_pLabelIcon->setVisible(false);
    m_pBtnMinimize->setVisible(false);
    m_pBtnMaximize->setVisible(false);
    m_pBtnBaseApply->setVisible(false);
    m_pDateTimeEdit->setDisplayFormat(kDisplayFormat);
    return true;
}

bool LocateGlobalTimeDlg::ConnectSignals()
{
    return CustomDialog::ConnectSignals();
}

bool LocateGlobalTimeDlg::SetTimeRange(const KNTR4_SYSTEM_TIME* begin, const KNTR4_SYSTEM_TIME* end)
{
    if (!begin || !end || !m_pDateTimeEdit)
        return false;
    m_stRangeBegin = *begin;
    m_stRangeEnd = *end;
    // QDateTimeEdit ignores an invalid date, so a begin with month or day 0 leaves the edit's date
    // as it was.
    m_pDateTimeEdit->setDate(QDate(begin->dwYear, begin->dwMon, begin->dwDay));
    m_pDateTimeEdit->setTime(QTime(begin->dwHour, begin->dwMin, begin->dwSec, 0));
    // The range labels get their text only there, so the bounds must be stored first.
    RetranslateUi();
    return true;
}

// During Init the bounds are still zero, so the begin label reads 0000/00/00 00:00:00 until
// SetTimeRange runs.
bool LocateGlobalTimeDlg::RetranslateUi()
{
    if (!m_pLabelRangeBegin || !m_pLabelRangeEnd || !m_pDateTimeEdit || !m_pLabelPleaseInput ||
        !m_pLabelTitle)
        return false;
    ReTranslateUI(this);
    SetTitleText(dialogs::Text("IDS_PlaySetDlg_GlobalTimeLocate", "Locate Global Time"));
    m_pLabelPleaseInput->setText(
        dialogs::Text("IDS_PlaySetDlg_Warn_InputTime", "Please set input time:"));
    m_pLabelRangeBegin->setText(
        RangeText(dialogs::Text("IDS_Global_Begin", "Begin"), m_stRangeBegin));
    m_pLabelRangeEnd->setText(RangeText(dialogs::Text("IDS_Global_End", "End"), m_stRangeEnd));
    return true;
}

bool LocateGlobalTimeDlg::On_OK()
{
    if (!m_pDateTimeEdit)
        return false;
    const QDate date = m_pDateTimeEdit->date();
    const QTime clock = m_pDateTimeEdit->time();
    KNTR4_SYSTEM_TIME time{};
    time.dwYear = date.year();
    time.dwMon = date.month();
    time.dwDay = date.day();
    time.dwHour = clock.hour();
    time.dwMin = clock.minute();
    time.dwSec = clock.second();
    // The edit has no milliseconds: bounds that carry some would refuse the begin it starts at.
    const KNTR4_SYSTEM_TIME begin = WholeSeconds(m_stRangeBegin);
    const KNTR4_SYSTEM_TIME end = WholeSeconds(m_stRangeEnd);
    // With bounds 10:00:00.500 and 10:00:20.300 the comparison uses 10:00:00 and 10:00:20, so
    // 10:00:21 is refused.
    if (CPlayHelper::IsOneTimeEarly(&time, &begin) || CPlayHelper::IsOneTimeEarly(&end, &time)) {
        dialogs::ShowRefusal(parentWidget(), "IDS_PlaySetDlg_Warn_InputValidTime",
                             "Please enter the time during the valid range.");
        return false;
    }
    // The pointer is to a local, so receivers need a direct connection and must copy what they
    // keep; a queued slot would read a dead record.
    emit Sig_PlayLocateByGlobalTime(&time);
    return CustomDialog::On_OK();
}

void LocateGlobalTimeDlg::UpdateSkin()
{
    CustomDialog::UpdateSkin();
    dialogs::ApplySkinStyleSheet(this, kSkinGroup);
}
