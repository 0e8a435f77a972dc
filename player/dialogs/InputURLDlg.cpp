#include "InputURLDlg.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

#include "DialogSupport.h"
#include "QComboBoxEx.h"
#include "QLineEditEx.h"
#include "StreamTrial.h"
#include "UrlHistory.h"

namespace {

constexpr int kSkinGroup = 10;
const char* const kGrey = "color: #989EA0;";
const char* const kDefaultExampleUrl = "rtsp://admin:86079@192.168.0.100:554/Stream/Channels/101";

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString(),
                 const char* style = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    if (style)
        label->setStyleSheet(style);
    return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, QSize size)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(size);
    // Enter opens what was typed (OK is the default); no other button takes Enter over.
    button->setAutoDefault(false);
    return button;
}

template <typename Field>
Field* FieldRow(QVBoxLayout* column, QWidget* parent, const char* layoutName, QLabel*& label,
                const char* labelName, const char* fieldName, int spacing)
{
    auto* row = new QHBoxLayout();
    row->setObjectName(layoutName);
    if (spacing >= 0)
        row->setSpacing(spacing);
    row->addStretch();
    label = NewLabel(parent, labelName);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label);
    auto* field = new Field(parent);
    field->setObjectName(fieldName);
    field->setMinimumSize(400, 24);
    field->setMaximumSize(420, 24);
    row->addWidget(field);
    row->addSpacing(36);
    column->addLayout(row);
    return field;
}

// The example with user, password and address underlined.
QString ExampleRichText(const QString& example)
{
    const QUrl url(example);
    if (!url.isValid() || url.host().isEmpty())
        return example.toHtmlEscaped();
    auto underlined = [](const QString& part) { return "<u>" + part.toHtmlEscaped() + "</u>"; };
    QString text = url.scheme() + "://";
    if (!url.userName().isEmpty())
        text += underlined(url.userName()) + ":" + underlined(url.password()) + "@";
    text += underlined(url.host());
    if (url.port() >= 0)
        text += ":" + QString::number(url.port());
    return text + url.path().toHtmlEscaped();
}

}  // namespace

QString InputURLDlg::ExampleUrl()
{
    return QSettings("Mirovo", "Player").value("OpenURL/ExampleURL", kDefaultExampleUrl).toString();
}

QString InputURLDlg::TrialErrorText(int result)
{
    switch (static_cast<uint32_t>(result)) {
        case 0:
            return QString();
        case 0x80000002u:
            return dialogs::Text("IDS_NetStream_ProtocolTypeUnSupport", "Protocol Type UnSupport");
        case 0x80000004u:
            return dialogs::Text("IDS_NetStream_ConnectTimeOut", "Connect Time Out");
        case 0x80000006u:
            return dialogs::Text("IDS_NetStream_AuthInfoError", "Auth Info Error");
        case 0x80000008u:
            return dialogs::Text("IDS_NetStream_ConnectRefused",
                                 "Connect Fail: the server refused the connection");
        case 0x80000009u:
            return dialogs::Text("IDS_NetStream_NotFound",
                                 "Connect Fail: no such server or stream");
        case 0x8000000Au:
            return dialogs::Text("IDS_NetStream_CertificateRefused",
                                 "Connect Fail: the server's certificate was refused");
        case 0x80000010u:
            return dialogs::Text("IDS_NetStream_PlugInLoadFail", "Plug-in Load Fail");
        default:
            return dialogs::Text("IDS_NetStream_ConnectFail", "Connect Fail");
    }
}

InputURLDlg::InputURLDlg(QWidget* parent) : CustomDialog(parent)
{
    m_pTrial = new StreamTrial(this);
    connect(m_pTrial, &StreamTrial::Sig_Finished, this, &InputURLDlg::On_TrialFinished);
}

InputURLDlg::~InputURLDlg()
{
    dialogs::StopFollowingSkin(this);
}

bool InputURLDlg::Init()
{
    SetupUi();
    ConnectSignals();
    RetranslateUi();
    m_ui.m_pLabelPort->setVisible(false);
    m_ui.m_pEditPort->setVisible(false);
    m_ui.m_pLabelBusy->setVisible(false);
    const bool skinned = dialogs::FollowSkin(this);
    m_ui.m_pComboURL->setFocus();
    return skinned;
}

void InputURLDlg::SetupUi()
{
    if (objectName().isEmpty())
        setObjectName("InputURLDlg");
    resize(532, 258);
    setMinimumSize(0, 0);
    setWindowTitle("Dialog");
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName("horizontalLayout_6");
    outer->setSpacing(0);
    outer->setContentsMargins(1, 1, 1, 1);
    m_ui.m_pBorderContainer = new QWidget(this);
    m_ui.m_pBorderContainer->setObjectName("m_pBorderContainer");
    m_ui.m_pBorderContainer->setStyleSheet("background: rgb(33,58,68);");
    outer->addWidget(m_ui.m_pBorderContainer);
    auto* frame = new QVBoxLayout(m_ui.m_pBorderContainer);
    frame->setObjectName("verticalLayout");
    frame->setSpacing(1);
    frame->setContentsMargins(0, 0, 0, 0);

    QWidget* border = m_ui.m_pBorderContainer;
    m_ui.m_pTitleBarContainer = new QWidget(border);
    m_ui.m_pTitleBarContainer->setObjectName("m_pTitleBarContainer");
    m_ui.m_pTitleBarContainer->setFixedHeight(30);
    m_ui.m_pTitleBarContainer->setStyleSheet("background: rgb(0, 45, 62);");
    auto* title = new QHBoxLayout(m_ui.m_pTitleBarContainer);
    title->setObjectName("horizontalLayout");
    title->setContentsMargins(10, 0, 5, 0);
    m_ui.m_pLabelTitle = NewLabel(m_ui.m_pTitleBarContainer, "m_pLabelTitle");
    title->addWidget(m_ui.m_pLabelTitle);
    title->addStretch();
    m_ui.m_pBtnExit = NewButton(m_ui.m_pTitleBarContainer, "m_pBtnExit", QSize(24, 24));
    title->addWidget(m_ui.m_pBtnExit);
    frame->addWidget(m_ui.m_pTitleBarContainer);

    m_ui.m_pClientContainer = new QWidget(border);
    m_ui.m_pClientContainer->setObjectName("m_pClientContainer");
    m_ui.m_pClientContainer->setStyleSheet("background: rgb(0, 28, 39);");
    QWidget* client = m_ui.m_pClientContainer;
    auto* column = new QVBoxLayout(client);
    column->setObjectName("verticalLayout_2");
    column->setSpacing(0);
    column->setContentsMargins(0, 10, 0, 10);
    column->addSpacing(5);
    m_ui.m_pComboURL = FieldRow<QComboBoxEx>(column, client, "horizontalLayout_2", m_ui.m_pLabelURL,
                                             "m_pLabelURL", "m_pComboURL", 6);
    m_ui.m_pComboURL->setEditable(true);
    m_ui.m_pComboURL->setFocusPolicy(Qt::StrongFocus);
    m_ui.m_pComboURL->setContextMenuPolicy(Qt::NoContextMenu);
    m_ui.m_pComboURL->setIconSize(QSize(30, 30));
    // Entries stay in the order the history gives; typed text is not added on Return.
    m_ui.m_pComboURL->setInsertPolicy(QComboBox::NoInsert);
    // Enter opens what the field holds. The field's completer would otherwise take the Enter that
    // follows a history entry's text, shown selected, for accepting its completion. The keys come
    // to the field, which hands them to its line edit directly.
    m_ui.m_pComboURL->installEventFilter(this);
    column->addSpacing(8);
    m_ui.m_pComboTransmitMode =
        FieldRow<QComboBoxEx>(column, client, "horizontalLayout_3", m_ui.m_pLabelTransmitMode,
                              "m_pLabelTransmitMode", "m_pComboTransmitMode", -1);
    m_ui.m_pComboTransmitMode->addItems({"TCP", "UDP", "HTTP"});
    m_strTransmitModeStyle = m_ui.m_pComboTransmitMode->styleSheet();
    column->addSpacing(8);
    m_ui.m_pEditPort = FieldRow<QLineEditEx>(column, client, "horizontalLayout_5",
                                             m_ui.m_pLabelPort, "m_pLabelPort", "m_pEditPort", 6);
    m_ui.m_pEditPort->setStyleSheet("border:1px solid #213A44;");
    column->addSpacing(14);

    auto* example = new QHBoxLayout();
    example->setObjectName("horizontalLayout_7");
    example->setSpacing(0);
    example->addStretch();
    m_ui.labExample = NewLabel(client, "labExample", QString(), kGrey);
    m_ui.labExample->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ui.label = NewLabel(client, "label", ExampleRichText(ExampleUrl()), kGrey);
    m_ui.label->setTextFormat(Qt::RichText);
    m_ui.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_ui.btnCopy = NewButton(client, "btnCopy", QSize(24, 24));
    example->addWidget(m_ui.labExample);
    example->addWidget(m_ui.label);
    example->addWidget(m_ui.btnCopy);
    example->addSpacing(40);
    column->addLayout(example);

    auto* explanation = new QHBoxLayout();
    explanation->setObjectName("horizontalLayout_8");
    explanation->setSpacing(0);
    explanation->addStretch();
    m_ui.labUser = NewLabel(client, "labUser", QString(), kGrey);
    m_ui.labPassword = NewLabel(client, "labPassword", QString(), kGrey);
    m_ui.labIPAddress = NewLabel(client, "labIPAddress", QString(), kGrey);
    explanation->addWidget(NewLabel(client, "label_2", "rtsp://", kGrey));
    explanation->addWidget(m_ui.labUser);
    explanation->addWidget(NewLabel(client, "label_3", ":", kGrey));
    explanation->addWidget(m_ui.labPassword);
    explanation->addWidget(NewLabel(client, "label_4", "@", kGrey));
    explanation->addWidget(m_ui.labIPAddress);
    explanation->addWidget(NewLabel(client, "label_5", "/Stream/Channels/101", kGrey));
    explanation->addSpacing(64);
    column->addLayout(explanation);
    column->addSpacing(5);
    frame->addWidget(client);

    m_ui.m_pModalBtnsContainer = new QWidget(border);
    m_ui.m_pModalBtnsContainer->setObjectName("m_pModalBtnsContainer");
    m_ui.m_pModalBtnsContainer->setFixedHeight(40);
    m_ui.m_pModalBtnsContainer->setStyleSheet("background: rgb(0, 28, 39);");
    auto* buttons = new QHBoxLayout(m_ui.m_pModalBtnsContainer);
    buttons->setObjectName("horizontalLayout_4");
    m_ui.m_pLabelBusy = NewLabel(m_ui.m_pModalBtnsContainer, "m_pLabelBusy", QString(), kGrey);
    buttons->addWidget(m_ui.m_pLabelBusy);
    buttons->addStretch();
    m_ui.m_pBtnOK = NewButton(m_ui.m_pModalBtnsContainer, "m_pBtnOK", QSize(60, 24));
    m_ui.m_pBtnCancel = NewButton(m_ui.m_pModalBtnsContainer, "m_pBtnCancel", QSize(60, 24));
    m_ui.m_pBtnOK->setDefault(true);
    m_ui.m_pBtnCancel->setAutoFillBackground(false);
    buttons->addWidget(m_ui.m_pBtnOK);
    buttons->addWidget(m_ui.m_pBtnCancel);
    frame->addWidget(m_ui.m_pModalBtnsContainer);
}

bool InputURLDlg::ConnectSignals()
{
    connect(m_ui.m_pComboURL, &QComboBox::editTextChanged, this, &InputURLDlg::On_URLTextChanged);
    connect(m_ui.m_pComboURL, &QComboBox::currentIndexChanged, this,
            &InputURLDlg::On_URLIndexChanged);
    connect(m_ui.m_pComboTransmitMode, &QComboBox::currentIndexChanged, this,
            &InputURLDlg::On_TransmitModeChanged);
    connect(m_ui.m_pBtnExit, &QPushButton::clicked, this, &InputURLDlg::On_Exit);
    connect(m_ui.m_pBtnOK, &QPushButton::clicked, this, &InputURLDlg::On_OK);
    connect(m_ui.m_pBtnCancel, &QPushButton::clicked, this, &InputURLDlg::On_Cancel);
    connect(m_ui.btnCopy, &QPushButton::clicked, this, &InputURLDlg::On_Copy);
    return true;
}

void InputURLDlg::RetranslateUi()
{
    m_ui.m_pLabelTitle->setText(dialogs::Text("IDS_Global_OpenURL", "Open URL"));
    m_ui.m_pLabelURL->setText(dialogs::Text("IDS_Global_URL", "URL") + ":");
    m_ui.m_pLabelTransmitMode->setText(dialogs::Text("IDS_Global_TransmitMode", "Transmit Mode") +
                                       ":");
    m_ui.m_pLabelPort->setText(dialogs::Text("IDS_Global_Port", "Port") + ":");
    m_ui.m_pBtnOK->setText(dialogs::Text("IDS_Global_OK", "OK"));
    m_ui.m_pBtnCancel->setText(dialogs::Text("IDS_Global_Cancel", "Cancel"));
    m_ui.labExample->setText(dialogs::Text("IDS_NetStream_Example", "Example") + ": ");
    m_ui.labUser->setText(dialogs::Text("IDS_NetStream_UserName", "User Name"));
    m_ui.labPassword->setText(dialogs::Text("IDS_NetStream_Password", "Password"));
    m_ui.labIPAddress->setText(dialogs::Text("IDS_NetStream_IPAddress", "IP Address"));
    m_ui.m_pLabelBusy->setText(dialogs::Text("IDS_NetStream_Connecting", "Connecting..."));
}

void InputURLDlg::SetURLHistory(std::vector<QString>* history)
{
    if (!history)
        return;
    m_pURLHistory = history;
    FillURLList();
}

void InputURLDlg::FillURLList()
{
    QComboBox* combo = m_ui.m_pComboURL;
    const QSignalBlocker block(combo);
    combo->clear();
    for (const QString& url : *m_pURLHistory)
        combo->addItem(urlhistory::ForDisplay(url), url);
    combo->insertSeparator(1);
    combo->addItem(dialogs::Text("IDS_NetStream_ClearURLRecords", "Clear URL Records"));
    combo->setItemData(combo->count() - 1, QBrush(QColor("#e6c013")), Qt::ForegroundRole);
    combo->setCurrentIndex(m_pURLHistory->empty() ? -1 : 0);
}

bool InputURLDlg::GetURLInfo(QString& url, int& transmitMode, int& port) const
{
    const QComboBox* combo = m_ui.m_pComboURL;
    url = combo->currentText();
    // A history entry's text, however it came into the field (chosen, completed, typed), stands
    // for its full URL, password included.
    const int entry = combo->findText(url, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QVariant full = entry >= 0 ? combo->itemData(entry) : QVariant();
    if (full.isValid())
        url = full.toString();
    transmitMode = m_ui.m_pComboTransmitMode->currentIndex();
    port = transmitMode == TRANSMIT_HTTP ? m_ui.m_pEditPort->text().toInt() : 0;
    return true;
}

int32_t InputURLDlg::TestStreamUrl(const QString& url, int transmitMode, int port)
{
    return StreamTrial::Run(url, transmitMode, port, nullptr);
}

bool InputURLDlg::IsTesting() const
{
    return m_pTrial->IsRunning();
}

void InputURLDlg::On_URLTextChanged(const QString& text)
{
    const bool hls = text.contains("http://") && text.contains(".m3u8");
    m_ui.m_pComboTransmitMode->setEnabled(!hls);
    const char* colour = hls ? "rgb(96,114,120)" : "rgb(152,158,160)";
    // The text colour goes on top of the styled control's own sheet.
    m_ui.m_pComboTransmitMode->setStyleSheet(
        m_strTransmitModeStyle + QString("\n#m_pComboTransmitMode{color: %1;}").arg(colour));
    m_ui.m_pLabelTransmitMode->setStyleSheet(
        QString("#m_pLabelTransmitMode{color: %1;}").arg(colour));
}

void InputURLDlg::On_TransmitModeChanged(int index)
{
    const bool http = index == TRANSMIT_HTTP;
    m_ui.m_pLabelPort->setVisible(http);
    m_ui.m_pEditPort->setVisible(http);
    if (http)
        m_ui.m_pEditPort->setText("80");
    m_ui.m_pComboURL->setFocus();
}

void InputURLDlg::On_URLIndexChanged(int index)
{
    if (!m_pURLHistory || index != int(m_pURLHistory->size()) + 1)
        return;
    m_pURLHistory->clear();
    FillURLList();
}

void InputURLDlg::On_Copy()
{
    // Only the text being edited changes: no history entry is hidden behind the example.
    m_ui.m_pComboURL->setCurrentIndex(-1);
    m_ui.m_pComboURL->setEditText(ExampleUrl());
}

bool InputURLDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui.m_pComboURL && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_ui.m_pBtnOK->isEnabled())
                m_ui.m_pBtnOK->click();
            return true;
        }
    }
    return CustomDialog::eventFilter(watched, event);
}

void InputURLDlg::SetBusy(bool busy)
{
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_ui.m_pComboURL, m_ui.m_pComboTransmitMode,
                                         m_ui.m_pEditPort, m_ui.btnCopy, m_ui.m_pBtnOK})
        widget->setEnabled(!busy);
    if (!busy) {
        On_URLTextChanged(m_ui.m_pComboURL->currentText());
        // The field lost the focus while it was disabled; the next thing typed, and the Enter after
        // a refusal box, belong to it again.
        m_ui.m_pComboURL->setFocus();
    }
    m_ui.m_pLabelBusy->setVisible(busy);
}

bool InputURLDlg::On_OK()
{
    if (IsTesting())
        return false;
    QString url;
    int mode = 0;
    int port = 0;
    GetURLInfo(url, mode, port);
    if (url.isEmpty()) {
        dialogs::ShowRefusal(this, "IDS_NetStream_URLIsEmpty", "URL is empty!");
        return false;
    }
    m_strTestedUrl = url;
    SetBusy(true);
    m_pTrial->Start(url, mode, port);
    return false;
}

void InputURLDlg::On_TrialFinished(int result)
{
    SetBusy(false);
    // The boxes belong to the dialog, which is modal: over anything else they would stand behind
    // it.
    if (result != 0) {
        dialogs::ShowInformation(this, TrialErrorText(result));
        return;
    }
    if (m_strTestedUrl.contains("rtmp://")) {
        dialogs::ShowRefusal(this, "IDS_NetStream_ProtocolTypeUnSupport",
                             "Protocol Type UnSupport");
        return;
    }
    if (m_pURLHistory)
        urlhistory::Accept(*m_pURLHistory, m_strTestedUrl);
    CustomDialog::On_OK();
}

void InputURLDlg::done(int result)
{
    // However the dialog is left without accepting (Cancel, the close button, Escape), a trial
    // still running is closed and its result dropped.
    if (result != QDialog::Accepted && IsTesting()) {
        m_pTrial->Cancel();
        SetBusy(false);
    }
    CustomDialog::done(result);
}

bool InputURLDlg::On_Cancel()
{
    return CustomDialog::On_Cancel();
}

bool InputURLDlg::On_Exit()
{
    return CustomDialog::On_Exit();
}

void InputURLDlg::mousePressEvent(QMouseEvent* event)
{
    const QWidget* bar = m_ui.m_pTitleBarContainer;
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    if (event->button() == Qt::LeftButton && !m_bDragging &&
        barOnScreen.contains(event->globalPosition().toPoint())) {
        m_ptDragOffset = event->globalPosition().toPoint() - normalGeometry().topLeft();
        m_bDragging = true;
    }
    QDialog::mousePressEvent(event);
}

void InputURLDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_ptDragOffset);
    QDialog::mouseMoveEvent(event);
}

void InputURLDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        m_bDragging = false;
        if (y() < 0)
            move(x(), 1);
    }
    QDialog::mouseReleaseEvent(event);
}

void InputURLDlg::UpdateSkin()
{
    dialogs::ApplySkinStyleSheet(this, kSkinGroup);
}
