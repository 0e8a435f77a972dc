/*
 * Builds the key form in code and hands the typed key to the caller. The constructor creates the
 * widgets, fills in their texts and connects the buttons, in that order, because the later steps
 * dereference what the first one creates. OK checks the key and accepts the dialog; the caller
 * then fetches the key, which is read again from the same edit through the same normalisation, so
 * the checked and the delivered bytes agree. The mouse handlers share a drag flag and an offset to
 * move the window, which has no system title bar.
 */
#include "SecrytKeyDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cstring>

#include "CustomMessageBox.h"
#include "LanguageTables.h"

namespace {

// Hands the object back with its own type, so that creating, naming and storing it fit in one
// expression.
template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The layout that receives the item through addItem owns it and deletes it.
QSpacerItem* Spacer(int width, int height, QSizePolicy::Policy h, QSizePolicy::Policy v)
{
    return new QSpacerItem(width, height, h, v);
}

constexpr auto kFixed = QSizePolicy::Fixed;
constexpr auto kExpanding = QSizePolicy::Expanding;
constexpr auto kMinimum = QSizePolicy::Minimum;

}  // namespace

SecrytKeyDlg::SecrytKeyDlg(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    SetupForm();
    ReTranslateUI();
    ConnectSignals();
}

// Widgets and layouts hang below the dialog in Qt's parent tree and are deleted with it, so the
// raw member pointers need no delete.
SecrytKeyDlg::~SecrytKeyDlg() = default;

void SecrytKeyDlg::SetupForm()
{
    setObjectName("SetSecretKey");
    resize(254, 160);
    // A style without a selector also reaches the child widgets, which is why the title bar and
    // the body set backgrounds of their own below.
    setStyleSheet("background-color: rgb(0, 0, 0);");
    m_pVerticalLayout2 = Named(new QVBoxLayout(this), "verticalLayout_2");
    m_pVerticalLayout2->setSpacing(0);
    // The one-pixel margin lets the dialog's black background show as a border around the window.
    m_pVerticalLayout2->setContentsMargins(1, 1, 1, 1);

    m_pWgTitle = Named(new QWidget(this), "wgTitle");
    m_pWgTitle->setMinimumSize(0, 30);
    // 16777215 is Qt's largest widget size, so the width stays unlimited while the equal minimum
    // and maximum fix the height at 30.
    m_pWgTitle->setMaximumSize(16777215, 30);
    m_pWgTitle->setStyleSheet("background-color: #002D3E;");
    m_pHorizontalLayout3 = Named(new QHBoxLayout(m_pWgTitle), "horizontalLayout_3");
    m_pHorizontalLayout3->setSpacing(0);
    m_pHorizontalLayout3->setContentsMargins(6, 0, 6, 0);
    m_pLabSecretKey = Named(new QLabel(m_pWgTitle), "labSecretKey");
    m_pLabSecretKey->setStyleSheet("color: rgb(255, 255, 255);");
    m_pBtnClose = Named(new QPushButton(m_pWgTitle), "btnClose");
    m_pBtnClose->setFixedSize(12, 12);
    m_pBtnClose->setStyleSheet(
        "border-image: url(:/Quintar/Resources/realstream/list_error_close.png);");
    m_pHorizontalLayout3->addWidget(m_pLabSecretKey);
    m_pHorizontalLayout3->addItem(Spacer(243, 9, kExpanding, kMinimum));
    m_pHorizontalLayout3->addWidget(m_pBtnClose);
    m_pVerticalLayout2->addWidget(m_pWgTitle);

    m_pWidget2 = Named(new QWidget(this), "widget_2");
    m_pWidget2->setStyleSheet("background-color: rgb(255, 255, 255);");
    m_pVerticalLayout = Named(new QVBoxLayout(m_pWidget2), "verticalLayout");
    m_pVerticalLayout->setSpacing(0);
    m_pVerticalLayout->setContentsMargins(0, 0, 0, 0);
    // This spacer and the one after the key row both expand, which keeps the two rows near the
    // middle of the body.
    m_pVerticalLayout->addItem(Spacer(20, 39, kMinimum, kExpanding));

    // Created without a parent; addLayout below makes the vertical layout its owner.
    m_pHorizontalLayout4 = Named(new QHBoxLayout, "horizontalLayout_4");
    m_pLabName = Named(new QLabel(m_pWidget2), "labName");
    m_pLabFileName = Named(new QLabel(m_pWidget2), "labFileName");
    m_pHorizontalLayout4->addItem(Spacer(20, 20, kFixed, kMinimum));
    m_pHorizontalLayout4->addWidget(m_pLabName);
    m_pHorizontalLayout4->addWidget(m_pLabFileName);
    m_pHorizontalLayout4->addItem(Spacer(40, 20, kExpanding, kMinimum));
    m_pVerticalLayout->addLayout(m_pHorizontalLayout4);
    m_pVerticalLayout->addItem(Spacer(20, 8, kMinimum, kFixed));

    m_pHorizontalLayout2 = Named(new QHBoxLayout, "horizontalLayout_2");
    m_pLabEnterKey = Named(new QLabel(m_pWidget2), "labEnterKey");
    m_pEditKeyValue = Named(new QLineEdit(m_pWidget2), "editKeyValue");
    m_pEditKeyValue->setEchoMode(QLineEdit::Password);
    // A character is at least one byte, so no acceptable key is longer than this.
    m_pEditKeyValue->setMaxLength(kKeyFieldSize - 1);
    m_pHorizontalLayout2->addItem(Spacer(20, 20, kFixed, kMinimum));
    m_pHorizontalLayout2->addWidget(m_pLabEnterKey);
    m_pHorizontalLayout2->addWidget(m_pEditKeyValue);
    m_pHorizontalLayout2->addItem(Spacer(40, 20, kExpanding, kMinimum));
    m_pVerticalLayout->addLayout(m_pHorizontalLayout2);
    m_pVerticalLayout->addItem(Spacer(20, 40, kMinimum, kExpanding));

    m_pWidget3 = Named(new QWidget(m_pWidget2), "widget_3");
    m_pWidget3->setMinimumSize(0, 40);
    m_pWidget3->setMaximumSize(16777215, 40);
    m_pWidget3->setStyleSheet("background-color: #EDEDED;");
    m_pHorizontalLayout = Named(new QHBoxLayout(m_pWidget3), "horizontalLayout");
    m_pHorizontalLayout->setSpacing(6);
    m_pHorizontalLayout->setContentsMargins(0, 0, 6, 0);
    m_pHorizontalLayout->addItem(Spacer(93, 19, kExpanding, kMinimum));
    m_pBtnEnsure = Named(new QPushButton(m_pWidget3), "btnEnsure");
    m_pBtnCancel = Named(new QPushButton(m_pWidget3), "btnCancel");
    m_pBtnEnsure->setStyleSheet(
        "border-image: url(:/Quintar/Resources/realadd/btnEnsure.png);\ncolor: rgb(255, 255, "
        "255);");
    m_pBtnCancel->setStyleSheet(
        "border-image: url(:/Quintar/Resources/realadd/btnCancel.png);\ncolor: rgb(255, 255, "
        "255);");
    for (QPushButton* button : {m_pBtnEnsure, m_pBtnCancel}) {
        button->setFixedSize(80, 23);
        m_pHorizontalLayout->addWidget(button);
    }
    m_pVerticalLayout->addWidget(m_pWidget3);
    m_pVerticalLayout2->addWidget(m_pWidget2);
}

// The file name label is left out here, since its text comes from SetFileName.
void SecrytKeyDlg::ReTranslateUI()
{
    m_pLabSecretKey->setText(GetLanguageText("FMT_SetSecretKey"));
    m_pLabName->setText(GetLanguageText("FMT_FileName"));
    m_pLabEnterKey->setText(GetLanguageText("FMT_PleaseEnterSecretKey"));
    m_pBtnEnsure->setText(GetLanguageText("FMT_OK"));
    m_pBtnCancel->setText(GetLanguageText("FMT_Cancel"));
}

void SecrytKeyDlg::ConnectSignals()
{
    connect(m_pBtnClose, &QPushButton::clicked, this, &SecrytKeyDlg::SlotClose);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &SecrytKeyDlg::SlotClose);
    connect(m_pBtnEnsure, &QPushButton::clicked, this, &SecrytKeyDlg::SlotSetKeyValue);
    // OK is the default button, so Return and keypad Enter press it from the key edit too.
    m_pBtnEnsure->setFocus();
    m_pBtnEnsure->setDefault(true);
}

void SecrytKeyDlg::SetFileName(const QString& name)
{
    m_pLabFileName->setText(name);
}

// Trims the ends and reduces inner runs of white space to one space: "  a   b " becomes "a b", 3
// bytes. The OK check and GetKeyValue both go through here, so they judge the same bytes.
QByteArray SecrytKeyDlg::KeyBytes() const
{
    return m_pEditKeyValue->text().simplified().toUtf8();
}

void SecrytKeyDlg::SlotSetKeyValue()
{
    const QByteArray key = KeyBytes();
    // A key of nothing but spaces is empty too after simplification; the dialog just stays open.
    if (key.isEmpty())
        return;
    // The edit limits characters, this limits bytes. Eleven characters of three UTF-8 bytes make
    // 33 and are refused, ten make 30 and pass; 31 is the longest key that leaves room for the
    // terminating zero.
    if (key.size() >= kKeyFieldSize) {
        // Refused here rather than accepted and silently dropped: the caller would otherwise
        // mark the task as decrypted with no key.
        QString text = GetLanguageText("FMT_SecretKeyTooLong");
        if (text.isEmpty())
            text = QStringLiteral("The secret key cannot be longer than 31 bytes.");
        CustomMessageBox::MsgBox(this, GetLanguageText("FMT_Tip"), text, 0);
        // Without accept() the dialog stays open with the typed key, which the user can shorten.
        return;
    }
    accept();
}

void SecrytKeyDlg::SlotClose()
{
    emit rejected();
    close();
}

void SecrytKeyDlg::GetKeyValue(char* buffer)
{
    if (buffer == nullptr)
        return;
    const QByteArray key = KeyBytes();
    if (key.size() >= kKeyFieldSize)
        return;
    // Clearing the whole field first zeroes what follows the key: a 5-byte key leaves 27 zero
    // bytes. At most 31 bytes are copied, so the last one remains the terminator.
    std::memset(buffer, 0, kKeyFieldSize);
    std::memcpy(buffer, key.constData(), static_cast<size_t>(key.size()));
}

void SecrytKeyDlg::mousePressEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    // The title bar is a child widget, so its rectangle is converted to screen coordinates to be
    // compared with the cursor's.
    const QRect title(m_pWgTitle->mapToGlobal(QPoint(0, 0)), m_pWgTitle->size());
    if (event->button() == Qt::LeftButton && !m_bDragging && title.contains(global)) {
        // Remembers where the window was gripped. With the window at (100, 100) and a press at
        // (150, 110) the offset is (50, 10); a move to (170, 130) then puts the window at (120,
        // 120).
        m_dragOffset = global - normalGeometry().topLeft();
        m_bDragging = true;
    }
    QDialog::mousePressEvent(event);
}

void SecrytKeyDlg::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no single button, so the held ones are tested through buttons().
    if ((event->buttons() & Qt::LeftButton) && m_bDragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void SecrytKeyDlg::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing whichever button ends the drag.
    m_bDragging = false;
    QDialog::mouseReleaseEvent(event);
}
