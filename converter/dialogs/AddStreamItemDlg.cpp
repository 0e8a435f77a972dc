/*
 * Builds the page where a device's connection is typed, tested and turned into one task record,
 * m_stItemInfo. InitDialog has to run first: it creates the session that the Test button uses and
 * the widgets that the other methods dereference. Test copies the form into the record and starts
 * a probe; the session's SigDetectFinished signal brings the answer to OnDetectFinished, which
 * stores the state and source parameters and refreshes the labels. CheckStreamInput then compares
 * the form with the copy kept at Test time, and GetStreamItemInfo, called after it has passed,
 * adds output path and package size and copies the record out.
 */
#include "AddStreamItemDlg.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "CustomMessageBox.h"
#include "DeviceFailure.h"
#include "DeviceStreamSession.h"
#include "LanguageTables.h"
#include "LocalConfig.h"
#include "Pamiro.h"
#include "StreamOutputNaming.h"

namespace {

// Both the slider's range and the clamps in CheckStreamInput and GetStreamItemInfo use these two
// limits, so a recorded package size stays between 50 and 2047 MB.
constexpr int kMinPackageMB = 50;
constexpr int kMaxPackageMB = 2047;
constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;
// Size of each of the two local buffers that receive the default login in ReTranslateUI; the
// device layer is told the same size.
constexpr int kLoginTextBytes = 128;
constexpr int kEditWidth = 120;
constexpr int kPromptHeight = 60;
constexpr int kPromptIconSize = 34;
constexpr int kPromptTextHeight = 30;
constexpr int kPathHeight = 23;
constexpr int kBrowseWidth = 30;
constexpr int kSizeEditWidth = 40;

const char* const kOnlineIcon = ":/Quintar/Resources/realstream/list_on.png";
const char* const kOfflineIcon = ":/Quintar/Resources/realstream/list_off.png";

QString Text(const char* key)
{
    return GetLanguageText(QString::fromLatin1(key));
}

QLabel* KeyLabel(QWidget* parent, const char* key)
{
    return new QLabel(Text(key), parent);
}

// The decimal number of a text, 0 for text that is not one.
int DecimalOf(const QString& text)
{
    // toInt also fails for a number beyond the range of int, so "99999999999" gives 0 just as
    // "abc" or an empty text does. Callers rely on this: 0 lies below both the lowest port and the
    // smallest package size.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace

AddStreamItemDlg::AddStreamItemDlg(QWidget* parent) : QWidget(parent) {}

AddStreamItemDlg::~AddStreamItemDlg()
{
    ReleaseWidgets();
    m_pSession.reset();
    // The password leaves no copy behind in this page.
    std::memset(&m_stItemInfo, 0, sizeof(m_stItemInfo));
}

bool AddStreamItemDlg::InitDialog()
{
    // The session outlives a failed build, and its signal is connected only when it is created. A
    // second InitDialog therefore does not connect the handler twice, which would handle each
    // answer twice.
    if (!m_pSession) {
        m_pSession.reset(new DeviceStreamSession);
        connect(m_pSession.get(), &DeviceStreamSession::SigDetectFinished, this,
                &AddStreamItemDlg::OnDetectFinished);
    }
    // The order matters: connecting and styling both dereference widgets made by SetupUI. The
    // first step to fail skips the rest, and the widgets made so far are deleted.
    if (!(SetupUI() && ConnectSignals() && InitStyleSheets())) {
        ReleaseWidgets();
        return false;
    }
    return true;
}

// ---- form -----------------------------------------------------------------------------------

bool AddStreamItemDlg::SetupUI()
{
    setFocusPolicy(Qt::StrongFocus);
    // Passing the page as parent installs this as its layout. The rows appear from top to bottom
    // in the order in which the Setup methods below add them.
    m_pMainVLayout = new QVBoxLayout(this);
    m_pMainVLayout->setContentsMargins(0, 0, 0, 0);
    SetupPromptBar();
    SetupDeviceGrid();
    SetupDeviceInfoBox();
    SetupPackageRow();
    SetupPathRow();
    // Runs last because it writes into widgets from nearly all of the rows built above.
    ReTranslateUI();
    return true;
}

void AddStreamItemDlg::SetupPromptBar()
{
    m_pPromptContainer = new QWidget(this);
    m_pPromptContainer->setFixedHeight(kPromptHeight);
    auto* outer = new QHBoxLayout(m_pPromptContainer);
    outer->setContentsMargins(13, 13, 13, 12);
    auto* inner = new QHBoxLayout;
    m_pLabelPromptIcon = new QLabel(m_pPromptContainer);
    m_pLabelPromptIcon->setFixedSize(kPromptIconSize, kPromptIconSize);
    m_pLabelPrompt = new QLabel(m_pPromptContainer);
    m_pLabelPrompt->setFixedHeight(kPromptTextHeight);
    inner->addWidget(m_pLabelPromptIcon);
    inner->addWidget(m_pLabelPrompt);
    outer->addLayout(inner);
    m_pMainVLayout->addWidget(m_pPromptContainer);
}

void AddStreamItemDlg::SetupDeviceGrid()
{
    // The grid holds two label and field pairs per row, in columns 0/1 and 3/4. Column 2 stays
    // empty, and its stretch of 2 against 1 for column 1 makes it the gap between the pairs.
    m_pDeviceGridLayout = new QGridLayout;
    m_pDeviceGridLayout->setSpacing(10);
    m_pDeviceGridLayout->setContentsMargins(15, 0, 25, 15);
    m_pDeviceGridLayout->setColumnStretch(1, 1);
    m_pDeviceGridLayout->setColumnStretch(2, 2);

    // Qt's default tab order follows the creation order of widgets, and nothing here changes it.
    // Creating the fields row by row lets Tab move from address to port, then channel, stream
    // type, user name, password and the Test button.
    m_pLabelIpAddress = KeyLabel(this, "FMT_Ipaddress");
    m_pEditIpAddress = new QLineEdit(this);
    m_pEditIpAddress->setMinimumWidth(kEditWidth);
    m_pEditIpAddress->setMaximumWidth(kEditWidth);
    m_pLabelPort = KeyLabel(this, "FMT_Port");
    m_pEditPort = new QLineEdit(this);
    m_pEditPort->setMaximumWidth(kEditWidth);
    m_pLabelChannel = KeyLabel(this, "FMT_Channel");
    m_pEditChannel = new QLineEdit(this);
    m_pEditChannel->setMinimumWidth(kEditWidth);
    m_pLabelStreamType = KeyLabel(this, "FMT_StreamType");
    m_pComboStreamType = new QComboBox(this);
    m_pComboStreamType->setMaximumWidth(kEditWidth);
    m_pLabelUsername = KeyLabel(this, "FMT_Username");
    m_pEditUsername = new QLineEdit(this);
    m_pEditUsername->setMinimumWidth(kEditWidth);
    m_pLabelPassword = KeyLabel(this, "FMT_Password");
    m_pEditPassword = new QLineEdit(this);
    m_pEditPassword->setMaximumWidth(kEditWidth);
    m_pEditPassword->setEchoMode(QLineEdit::Password);
    m_pBtnDetect = new CSkinButton(this);

    m_pDeviceGridLayout->addWidget(m_pLabelIpAddress, 0, 0);
    m_pDeviceGridLayout->addWidget(m_pEditIpAddress, 0, 1);
    m_pDeviceGridLayout->addWidget(m_pLabelPort, 0, 3);
    m_pDeviceGridLayout->addWidget(m_pEditPort, 0, 4);
    m_pDeviceGridLayout->addWidget(m_pLabelChannel, 1, 0);
    m_pDeviceGridLayout->addWidget(m_pEditChannel, 1, 1);
    m_pDeviceGridLayout->addWidget(m_pLabelStreamType, 1, 3);
    m_pDeviceGridLayout->addWidget(m_pComboStreamType, 1, 4);
    m_pDeviceGridLayout->addWidget(m_pLabelUsername, 2, 0);
    m_pDeviceGridLayout->addWidget(m_pEditUsername, 2, 1);
    m_pDeviceGridLayout->addWidget(m_pLabelPassword, 2, 3);
    m_pDeviceGridLayout->addWidget(m_pEditPassword, 2, 4);
    m_pDeviceGridLayout->addWidget(m_pBtnDetect, 3, 1);
    m_pMainVLayout->addLayout(m_pDeviceGridLayout);
    m_pMainVLayout->setAlignment(m_pDeviceGridLayout, Qt::AlignRight);
}

void AddStreamItemDlg::SetupDeviceInfoBox()
{
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(87, 0, 55, 0);
    // The labels are children of this container rather than of the page, so deleting the container
    // deletes them too, and its background lies behind all four rows.
    m_pDeviceInfoContainer = new QWidget(this);
    m_pDeviceInfoContainer->setBaseSize(304, 133);
    auto* rows = new QVBoxLayout(m_pDeviceInfoContainer);
    rows->setSpacing(10);

    // Every row is inset alike, so the four labels stand in one column.
    constexpr int kRowInset = 5;
    auto* stateRow = new QHBoxLayout;
    stateRow->setContentsMargins(kRowInset, kRowInset, kRowInset, kRowInset);
    m_pLabelState = KeyLabel(m_pDeviceInfoContainer, "FMT_State");
    m_pLabelStateIcon = new QLabel(m_pDeviceInfoContainer);
    m_pLabelStateText = new QLabel(m_pDeviceInfoContainer);
    stateRow->addWidget(m_pLabelState);
    stateRow->addStretch();
    stateRow->addWidget(m_pLabelStateIcon);
    stateRow->addWidget(m_pLabelStateText);
    stateRow->addStretch();
    rows->addLayout(stateRow);

    // The label pointers are taken by reference, so the lambda creates a row and stores its two
    // labels straight into the members passed in. The state row above is built by hand because it
    // has an icon as well.
    const auto valueRow = [&](const char* key, QLabel*& label, QLabel*& value) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(kRowInset, 0, kRowInset, 0);
        label = KeyLabel(m_pDeviceInfoContainer, key);
        value = new QLabel(m_pDeviceInfoContainer);
        row->addWidget(label);
        row->addWidget(value);
        rows->addLayout(row);
    };
    valueRow("FMT_SystemType", m_pLabelSystemType, m_pLabelSystemValue);
    valueRow("FMT_VideoType", m_pLabelVideoType, m_pLabelVideoValue);
    valueRow("FMT_AudioType", m_pLabelAudioType, m_pLabelAudioValue);
    outer->addWidget(m_pDeviceInfoContainer);
    m_pMainVLayout->addLayout(outer);
}

void AddStreamItemDlg::SetupPackageRow()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 0, 80, 12);
    m_pLabelGranularity = KeyLabel(this, "FMT_Granularity");
    m_pSliderGranularity = new QSlider(Qt::Horizontal, this);
    // QSlider itself limits setValue to this range; OnEditGranularityChanged depends on that to
    // correct a typed number.
    m_pSliderGranularity->setRange(kMinPackageMB, kMaxPackageMB);
    m_pSliderGranularity->setSingleStep(1);
    m_pEditGranularity = new QLineEdit(this);
    m_pEditGranularity->setMaximumWidth(kSizeEditWidth);
    // The validator lets only digits through but does not check the range, so 5000 can be typed
    // and is corrected later. It is a child of the edit and is deleted with it.
    m_pEditGranularity->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]+$")), m_pEditGranularity));
    m_pLabelUnit = new QLabel(QStringLiteral("MB"), this);
    row->addWidget(m_pLabelGranularity);
    row->addWidget(m_pSliderGranularity);
    row->addSpacing(12);
    row->addWidget(m_pEditGranularity);
    row->addWidget(m_pLabelUnit);
    m_pMainVLayout->addLayout(row);
}

void AddStreamItemDlg::SetupPathRow()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 0, 55, 12);
    row->setSpacing(0);
    m_pLabelOutputDir = KeyLabel(this, "FMT_OutputFolderColon");
    m_pEditOutputDir = new QLineEdit(this);
    // The folder cannot be typed: it comes from the configuration at first and afterwards from the
    // chooser in OnBtnTargetClicked.
    m_pEditOutputDir->setReadOnly(true);
    m_pEditOutputDir->setFixedHeight(kPathHeight);
    m_pBtnTarget = new CSkinButton(this);
    row->addWidget(m_pLabelOutputDir);
    row->addSpacing(10);
    row->addWidget(m_pEditOutputDir);
    row->addWidget(m_pBtnTarget);
    m_pMainVLayout->addLayout(row);
}

// Sets default values as well as translated texts, so it belongs to building the form. Calling it
// on a form in use would replace the address, port, channel, stream type, package size and folder
// that the user has entered.
void AddStreamItemDlg::ReTranslateUI()
{
    m_strSelectFolderTip = Text("FMT_SelectFolderTip");
    m_pLabelPrompt->setText(Text("FMT_AddStreamTip"));
    m_pEditIpAddress->setText(QStringLiteral("0.0.0.0"));
    m_pEditPort->setText(QStringLiteral("8000"));
    m_pEditChannel->setText(QStringLiteral("1"));
    m_pComboStreamType->clear();
    // The position in this list is what the record stores as nStreamType: 0 for the main stream, 1
    // for the sub stream. A reordering here would change what Test asks the device for.
    m_pComboStreamType->addItems({Text("FMT_MainStream"), Text("FMT_SubStream")});
    m_pComboStreamType->setCurrentIndex(0);
    // The offered login is the device layer's setting, never a value built into the program.
    char user[kLoginTextBytes] = {};
    char password[kLoginTextBytes] = {};
    // A result of 0 means that there is no login to offer; both edits then stay empty, and
    // CheckDeviceInput asks for them.
    if (PAMIRO_GetDefaultLogin(user, sizeof(user), password, sizeof(password)) != 0) {
        m_pEditUsername->setText(QString::fromUtf8(user));
        m_pEditPassword->setText(QString::fromUtf8(password));
    }
    std::memset(password, 0, sizeof(password));
    LocalConfig* config = LocalConfig::GetInstance();
    // Without a configuration the page starts with 50 MB and no folder. CheckStreamInput refuses
    // an empty folder, so the user then has to choose one.
    const int package = config != nullptr ? config->GetGranularity() : kMinPackageMB;
    // The slider's signal is not connected yet at this point, since ConnectSignals runs after
    // SetupUI. That is why the edit is filled separately on the next line.
    m_pSliderGranularity->setValue(package);
    m_pEditGranularity->setText(QString::number(package));
    m_pEditOutputDir->setText(config != nullptr ? config->GetOutputDir() : QString());
}

bool AddStreamItemDlg::ConnectSignals()
{
    // A connection converts to false when it could not be made, so the first failure ends the
    // chain and makes InitDialog release the form.
    return connect(m_pBtnDetect, &QPushButton::clicked, this,
                   &AddStreamItemDlg::OnBtnDetectClicked) &&
           connect(m_pBtnTarget, &QPushButton::clicked, this,
                   &AddStreamItemDlg::OnBtnTargetClicked) &&
           connect(m_pSliderGranularity, &QSlider::valueChanged, this,
                   &AddStreamItemDlg::OnSliderGranularityChanged) &&
           connect(m_pEditGranularity, &QLineEdit::editingFinished, this,
                   &AddStreamItemDlg::OnEditGranularityChanged);
}

bool AddStreamItemDlg::InitStyleSheets()
{
    if (m_pPromptContainer == nullptr || m_pLabelPromptIcon == nullptr ||
        m_pDeviceInfoContainer == nullptr || m_pBtnDetect == nullptr || m_pBtnTarget == nullptr) {
        return false;
    }
    // Names of the form's fields, for style sheets and for finding them.
    const std::pair<QWidget*, const char*> names[] = {
        {m_pEditIpAddress, "EditIpAddress"},
        {m_pEditPort, "EditPort"},
        {m_pEditChannel, "EditChannel"},
        {m_pComboStreamType, "ComboStreamType"},
        {m_pEditUsername, "EditUsername"},
        {m_pEditPassword, "EditPassword"},
        {m_pBtnDetect, "BtnDetect"},
        {m_pLabelStateText, "LabelStateText"},
        {m_pLabelSystemValue, "LabelSystemValue"},
        {m_pLabelVideoValue, "LabelVideoValue"},
        {m_pLabelAudioValue, "LabelAudioValue"},
        {m_pSliderGranularity, "SliderGranularity"},
        {m_pEditGranularity, "EditGranularity"},
        {m_pEditOutputDir, "EditOutputDir"},
    };
    // The list covers the widgets that the check at the top leaves out, so a field that was never
    // created also makes the build fail here.
    for (const auto& [widget, name] : names) {
        if (widget == nullptr) {
            return false;
        }
        widget->setObjectName(QString::fromLatin1(name));
    }
    m_pPromptContainer->setObjectName(QStringLiteral("PromptContainer"));
    // The selector matches by object name, so the name set above and the one in the style sheet
    // must stay the same text. It also keeps the colour to the container instead of passing it on
    // to its child labels.
    m_pPromptContainer->setStyleSheet(
        QStringLiteral("#PromptContainer{background-color:rgb(226,242,255);}"));
    m_pLabelPromptIcon->setObjectName(QStringLiteral("LabelPromptIcon"));
    m_pLabelPromptIcon->setStyleSheet(QStringLiteral(
        "#LabelPromptIcon{background-image: url(:/Quintar/Resources/realadd/sugguest.png);}"));
    m_pDeviceInfoContainer->setObjectName(QStringLiteral("DeviceInfoContainer"));
    m_pDeviceInfoContainer->setStyleSheet(
        QStringLiteral("#DeviceInfoContainer{background-color: rgb(243,243,243)}"));
    m_pBtnDetect->SetBitmap(QStringLiteral(":/Quintar/Resources/realadd/btns_1.png"), false, false);
    const QColor white(Qt::white);
    m_pBtnDetect->SetCenterWndText(Text("FMT_Detect"), font(), white, white, white, white);
    m_pBtnTarget->setFixedSize(kBrowseWidth, kPathHeight);
    m_pBtnTarget->SetBitmap(QStringLiteral(":/Quintar/Resources/realadd/file_search_btn.png"),
                            false, false);
    return true;
}

void AddStreamItemDlg::ReleaseWidgets()
{
    // Deleting the layout also deletes the layouts nested in it, the device grid included, but
    // none of the widgets they arrange. It also leaves the page free to take a new layout, since a
    // QWidget holds only one at a time.
    delete m_pMainVLayout;
    // Only direct children are listed, because each one deletes its own children. A recursive
    // search would also return the labels inside the two containers, and they would be deleted
    // twice.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    // Each pointer is cleared because this runs after a failed InitDialog and again in the
    // destructor, and InitStyleSheets tells by null that a widget is missing.
    m_pMainVLayout = nullptr;
    m_pPromptContainer = nullptr;
    m_pLabelPromptIcon = m_pLabelPrompt = nullptr;
    m_pDeviceGridLayout = nullptr;
    m_pLabelIpAddress = m_pLabelPort = m_pLabelChannel = m_pLabelStreamType = nullptr;
    m_pLabelUsername = m_pLabelPassword = nullptr;
    m_pEditIpAddress = m_pEditPort = m_pEditChannel = m_pEditUsername = m_pEditPassword = nullptr;
    m_pComboStreamType = nullptr;
    m_pBtnDetect = m_pBtnTarget = nullptr;
    m_pDeviceInfoContainer = nullptr;
    m_pLabelState = m_pLabelStateIcon = m_pLabelStateText = nullptr;
    m_pLabelSystemType = m_pLabelSystemValue = m_pLabelVideoType = m_pLabelVideoValue = nullptr;
    m_pLabelAudioType = m_pLabelAudioValue = nullptr;
    m_pLabelGranularity = m_pLabelUnit = m_pLabelOutputDir = nullptr;
    m_pSliderGranularity = nullptr;
    m_pEditGranularity = m_pEditOutputDir = nullptr;
}

// ---- Test -----------------------------------------------------------------------------------

void AddStreamItemDlg::OnBtnDetectClicked()
{
    // The record is left untouched while a probe runs: the copies below happen only when the
    // session is idle.
    if (m_pSession->IsBusy()) {
        return;
    }
    const QByteArray address = m_pEditIpAddress->text().toUtf8();
    const QByteArray user = m_pEditUsername->text().toUtf8();
    const QByteArray password = m_pEditPassword->text().toUtf8();
    // The chain stops at the first text that does not fit its field, so the fields after it are
    // not copied. Such a record is not handed to the session, because a false result leads to the
    // offline branch below.
    const bool fits =
        CopyRecordText(m_stItemInfo.szIpAddress, sizeof(m_stItemInfo.szIpAddress), address) &&
        CopyRecordText(m_stItemInfo.szUserName, sizeof(m_stItemInfo.szUserName), user) &&
        CopyRecordText(m_stItemInfo.szPassword, sizeof(m_stItemInfo.szPassword), password);
    m_stItemInfo.nPort = DecimalOf(m_pEditPort->text());
    m_stItemInfo.nChannel = DecimalOf(m_pEditChannel->text());
    m_stItemInfo.nStreamType = m_pComboStreamType->currentIndex();
    // An empty field ends the attempt here, before the tested form is replaced and before the
    // session is asked for anything.
    if (!DetectDevice()) {
        return;
    }
    // Taken before the outcome is known, so that an offline answer also belongs to this form. Next
    // can then say that the device is offline instead of asking for another test.
    m_testedForm = ConnectionForm();
    // A text too long for its field or a port no device has cannot reach a device: offline
    // at once rather than a login with a cut or wrapped value.
    if (!fits || m_stItemInfo.nPort < kMinPort || m_stItemInfo.nPort > kMaxPort) {
        // Takes the same path as an answer from the session, so state, labels and button are
        // updated in one place. A port text such as "abc" has become 0 and ends here.
        OnDetectFinished(DeviceProbe());
        return;
    }
    // Disabled before the probe starts, because OnDetectFinished enables it again. In the opposite
    // order, an answer delivered during BeginDetect would leave the button disabled for good.
    m_pBtnDetect->setEnabled(false);
    m_pSession->BeginDetect(m_stItemInfo);
}

// Contacts no device: it checks that the fields are filled and resets the flags for a new attempt.
// Clearing m_bDetected stops the result of an earlier test from counting while the new one is
// open.
bool AddStreamItemDlg::DetectDevice()
{
    if (!CheckDeviceInput()) {
        return false;
    }
    m_bTested = true;
    m_bDetected = false;
    return true;
}

// Turns the outcome into two separate facts, reachable (nState) and described (m_bDetected). For
// PROBE_NO_HEADER the state is STREAM_TASK_NOT_STARTED and m_bDetected is false: the page shows
// the device online with blank format fields and then gives the reason. Next uses the same pair to
// choose its tip.
void AddStreamItemDlg::OnDetectFinished(const DeviceProbe& probe)
{
    m_pBtnDetect->setEnabled(true);
    m_stItemInfo.nState = probe.nOutcome == DeviceProbe::PROBE_OFFLINE ? STREAM_TASK_CONVERT_ERROR
                                                                       : STREAM_TASK_NOT_STARTED;
    m_bDetected = probe.nOutcome == DeviceProbe::PROBE_DETECTED;
    // Source parameters and names are replaced only on a full detection. After any other outcome
    // the old values remain in the members, but ShowStreamMediaInfo hides them and
    // CheckStreamInput refuses the task.
    if (m_bDetected) {
        m_stItemInfo.stSrcPara = probe.stSource;
        m_strFormatName = probe.strFormatName;
        m_strVideoName = probe.strVideoName;
        m_strAudioName = probe.strAudioName;
    }
    ShowDeviceState();
    ShowStreamMediaInfo();
    // Logged in but without the stream's description: the device is online, the tip says why
    // the fields stay blank.
    if (probe.nOutcome == DeviceProbe::PROBE_NO_HEADER ||
        probe.nOutcome == DeviceProbe::PROBE_NO_STREAM) {
        const QString reason = DeviceFailureReason(*m_pSession);
        CustomMessageBox::MsgBox(
            this, Text("FMT_Tip"),
            reason.isEmpty() ? Text("FMT_DetectStreamMediaFailTip")
                             : Text("FMT_DetectStreamMediaFailTip") + QLatin1Char(' ') + reason,
            CustomMessageBox::MSGBOX_INFORMATION);
    }
}

void AddStreamItemDlg::ShowDeviceState()
{
    // The record's task state doubles as the online mark. OnDetectFinished sets only the two
    // states named here, so the default branch is not reached from there.
    switch (m_stItemInfo.nState) {
        case STREAM_TASK_NOT_STARTED:
            m_pLabelStateIcon->setPixmap(QPixmap(QString::fromLatin1(kOnlineIcon)));
            m_pLabelStateText->setText(Text("FMT_OnLine"));
            break;
        case STREAM_TASK_CONVERT_ERROR:
            m_pLabelStateIcon->setPixmap(QPixmap(QString::fromLatin1(kOfflineIcon)));
            m_pLabelStateText->setText(Text("FMT_OffLine"));
            break;
        default:
            m_pLabelStateIcon->setPixmap(QPixmap());
            break;
    }
}

void AddStreamItemDlg::ShowStreamMediaInfo()
{
    // Both conditions are tested on every refresh, so names kept from an earlier detection
    // disappear as soon as a later test fails.
    const bool show = m_stItemInfo.nState == STREAM_TASK_NOT_STARTED && m_bDetected;
    m_pLabelSystemValue->setText(show ? m_strFormatName : QString());
    m_pLabelVideoValue->setText(show ? m_strVideoName : QString());
    m_pLabelAudioValue->setText(show ? m_strAudioName : QString());
}

bool AddStreamItemDlg::CheckDeviceInput()
{
    // Fields are checked in this order and the first empty one ends the check, so the user sees
    // one tip at a time. Only emptiness counts here; whether the port is usable is decided in
    // OnBtnDetectClicked. The stream type needs no entry because ReTranslateUI preselects its
    // first choice.
    const struct {
        const QLineEdit* edit;
        const char* tip;
    } fields[] = {
        {m_pEditIpAddress, "FMT_IpAddressEmptyTip"}, {m_pEditPort, "FMT_PortEmptyTip"},
        {m_pEditChannel, "FMT_ChannelEmptyTip"},     {m_pEditUsername, "FMT_UsernameEmptyTip"},
        {m_pEditPassword, "FMT_PasswordEmptyTip"},
    };
    for (const auto& field : fields) {
        if (field.edit->text().isEmpty()) {
            ShowTip(field.tip);
            return false;
        }
    }
    return true;
}

QStringList AddStreamItemDlg::ConnectionForm() const
{
    // Holds the raw texts, so the comparison in CheckStreamInput is exact: "8000" changed to "8000
    // " counts as a new form although both read as the same number. Package size and folder are
    // left out, as they can change without another test.
    return {m_pEditIpAddress->text(), m_pEditPort->text(),
            m_pEditChannel->text(),   QString::number(m_pComboStreamType->currentIndex()),
            m_pEditUsername->text(),  m_pEditPassword->text()};
}

// ---- Next -----------------------------------------------------------------------------------

bool AddStreamItemDlg::CheckStreamInput()
{
    // The checks run from the form to the test result to the folder. The state and m_bDetected say
    // something about the present form only after the comparison below has passed.
    if (!CheckDeviceInput()) {
        return false;
    }
    // A probe still running, or a form changed since the last Test, has tested nothing yet.
    if (!m_bTested || m_pSession->IsBusy() || ConnectionForm() != m_testedForm) {
        ShowTip("FMT_NonDetectTip");
        return false;
    }
    if (m_stItemInfo.nState == STREAM_TASK_CONVERT_ERROR) {
        ShowTip("FMT_OfflineDeviceTip");
        return false;
    }
    // Reached when the device answered but its stream was not described, so the record has no
    // source parameters from this test.
    if (!m_bDetected) {
        ShowTip("FMT_DetectStreamMediaFailTip");
        return false;
    }
    const QString folder = m_pEditOutputDir->text();
    if (folder.isEmpty()) {
        ShowTip("FMT_TargetDirEmptyTip");
        return false;
    }
    // The address comes from the record, as it does in GetStreamItemInfo, so both methods pass the
    // same folder and address to the path builder.
    const QString output =
        StreamItemOutputPath(folder, QString::fromUtf8(m_stItemInfo.szIpAddress));
    // A trial buffer of the same size as the record's path field: a path that is too long is
    // refused here without touching the record. GetStreamItemInfo ignores the result of its own
    // copy and therefore needs this check to have passed.
    char field[sizeof(m_stItemInfo.szDstPath)];
    // mkpath also succeeds when the folder already exists. The output path is built from typed
    // address text, so it is checked to lie inside the chosen folder.
    if (!QDir().mkpath(folder) || !IsPathInsideFolder(output, folder) ||
        !CopyRecordText(field, sizeof(field), output.toUtf8())) {
        ShowTip("FMT_TargetDirCreateFailTip");
        return false;
    }
    // The size shown is the size recorded: the slider takes the edit's value as well.
    const int package =
        std::clamp(DecimalOf(m_pEditGranularity->text()), kMinPackageMB, kMaxPackageMB);
    // An empty edit reads as 0 and becomes 50, while 5000 becomes 2047. This comes after all the
    // checks, so a refused Next leaves the typed size as it was.
    m_pEditGranularity->setText(QString::number(package));
    m_pSliderGranularity->setValue(package);
    return true;
}

// Call it after CheckStreamInput has returned true; nothing is checked again here. That call has
// also brought the slider in line with the edit, which is why the size is read from the slider.
void AddStreamItemDlg::GetStreamItemInfo(STREAM_ITEM_INFO* info)
{
    if (info == nullptr) {
        return;
    }
    const QString output =
        StreamItemOutputPath(m_pEditOutputDir->text(), QString::fromUtf8(m_stItemInfo.szIpAddress));
    CopyRecordText(m_stItemInfo.szDstPath, sizeof(m_stItemInfo.szDstPath), output.toUtf8());
    m_stItemInfo.nPackageSize =
        std::clamp(m_pSliderGranularity->value(), kMinPackageMB, kMaxPackageMB);
    *info = m_stItemInfo;
}

// ---- package size and folder ----------------------------------------------------------------

void AddStreamItemDlg::OnSliderGranularityChanged()
{
    // Setting the text from code does not emit editingFinished, so the edit and the slider do not
    // trigger each other in a loop.
    m_pEditGranularity->setText(QString::number(m_pSliderGranularity->value()));
}

void AddStreamItemDlg::OnEditGranularityChanged()
{
    const int package = DecimalOf(m_pEditGranularity->text());
    // The slider limits the value and, if it moves, writes the limited number back through its own
    // signal: 3000 typed while it stands at 100 shows 2047.
    m_pSliderGranularity->setValue(package);
    if (package > kMaxPackageMB || package < kMinPackageMB) {
        // Needed when the slider does not move: with the slider already at 2047, typing 3000 emits
        // no valueChanged, and the edit would go on showing 3000.
        m_pEditGranularity->setText(QString::number(m_pSliderGranularity->value()));
    }
}

void AddStreamItemDlg::OnBtnTargetClicked()
{
    QString start = m_pEditOutputDir->text();
    if (start.isEmpty()) {
        start = QDir::currentPath();
    } else {
        // Creates the folder shown in the edit if it does not exist yet, so that the chooser has a
        // real folder to open in.
        QDir().mkpath(start);
    }
    const QString folder = QFileDialog::getExistingDirectory(
        this, m_strSelectFolderTip, start,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // Cancelling the chooser returns an empty string, and the folder chosen before stays.
    if (!folder.isEmpty()) {
        m_pEditOutputDir->setText(QDir::toNativeSeparators(folder));
    }
}

void AddStreamItemDlg::ShowTip(const char* key)
{
    CustomMessageBox::MsgBox(this, Text("FMT_Tip"), Text(key),
                             CustomMessageBox::MSGBOX_INFORMATION);
}
