/*
 * Builds a modal message box on top of a dialog frame and turns the user's answer into 1 or 0. The
 * static call makes the box on the stack, and the constructor has it complete before exec() runs:
 * first the base frame, then icon and text, then the buttons, and last the pictures and signals.
 * The box type decides whether a second button is made.
 */
#include "CustomMessageBox.h"

#include <new>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "FrameSkin.h"

CustomMessageBox::CustomMessageBox(QString title, QString text, QWidget* parent, int type)
    : CustomDialog(parent), m_strTitle(title), m_strText(text), m_nType(type)
{
    Init();
}

CustomMessageBox::~CustomMessageBox()
{
    UnInit();
}

// Runs from the constructor, so an override in a derived class would not be reached. The order
// counts: the two build steps add to layouts that must exist by then, and the pictures need the
// buttons.
bool CustomMessageBox::Init()
{
    // The box is shown as far as it could be built, so a failed step only ends the building.
    CustomDialog::SetupUI(this);
    if (!BuildContent() || !BuildButtons())
        return false;
    InitBkgs();
    CustomDialog::ConnectSignals();
    SetTitleText(m_strTitle);
    m_pLabelContent->setText(m_strText);
    resize(300, 150);
    return true;
}

bool CustomMessageBox::BuildContent()
{
    if (m_pContentHLayout == nullptr)
        m_pContentHLayout = new (std::nothrow) QHBoxLayout();
    if (m_pLabelPromptIcon == nullptr)
        m_pLabelPromptIcon = new (std::nothrow) QLabel(this);
    if (m_pLabelContent == nullptr)
        m_pLabelContent = new (std::nothrow) QLabel(this);
    // A failed nothrow allocation gives null, so one test covers the three objects made above and
    // the client layout.
    if (!m_pContentHLayout || !m_pLabelPromptIcon || !m_pLabelContent || !m_pClientLayout)
        return false;
    m_pLabelPromptIcon->setFixedSize(34, 34);
    m_pLabelPromptIcon->setObjectName("LabelPromptIcon");
    // At a width of 300, two margins of 20, the 34-pixel icon and the gap of 10 leave at most 300
    // - 84 = 216 for the text.
    m_pContentHLayout->setContentsMargins(20, 0, 20, 0);
    m_pContentHLayout->addWidget(m_pLabelPromptIcon);
    m_pContentHLayout->addSpacing(10);
    m_pContentHLayout->addWidget(m_pLabelContent);
    m_pClientLayout->addLayout(m_pContentHLayout);
    m_pLabelContent->setObjectName("LabelContent");
    // The selector works through the object name set above, so the two must change together.
    m_pLabelContent->setStyleSheet("#LabelContent{color: rgb(73, 73, 73);}");
    m_pLabelContent->setAlignment(Qt::AlignCenter);
    m_pLabelContent->setWordWrap(true);
    return true;
}

bool CustomMessageBox::BuildButtons()
{
    if (m_pBtnOK == nullptr)
        m_pBtnOK = new (std::nothrow) CSkinButton(this);
    if (m_pBtnOK == nullptr || m_pBottomHLayout == nullptr)
        return false;
    connect(m_pBtnOK, &QPushButton::clicked, this, &CustomMessageBox::OnBtnOKClicked);
    pendula::SetButtonCaption(m_pBtnOK, pendula::FrameText("IDS_Global_OK", "OK"));
    m_pBottomHLayout->addStretch();
    m_pBottomHLayout->addWidget(m_pBtnOK);
    // Other types stop at OK and make no Cancel button; the image loader called from InitBkgs
    // skips a null one.
    if (m_nType != MSGBOX_CONFIRM)
        return true;
    if (m_pBtnCancel == nullptr)
        m_pBtnCancel = new (std::nothrow) CSkinButton(this);
    if (m_pBtnCancel == nullptr)
        return false;
    connect(m_pBtnCancel, &QPushButton::clicked, this, &CustomMessageBox::OnBtnCancelClicked);
    pendula::SetButtonCaption(m_pBtnCancel, pendula::FrameText("IDS_Global_Cancel", "Cancel"));
    m_pBottomHLayout->addWidget(m_pBtnCancel);
    return true;
}

// The box shows its own OK and Cancel; the frame's other parts stay hidden.
bool CustomMessageBox::InitBkgs()
{
    CustomDialog::InitBkgs();
    for (QWidget* part :
         {static_cast<QWidget*>(m_pBtnMinimize), static_cast<QWidget*>(m_pBtnMaximize),
          static_cast<QWidget*>(m_pBtnBaseOK), static_cast<QWidget*>(m_pBtnBaseCancel),
          static_cast<QWidget*>(m_pBtnBaseApply), m_pClientWidget}) {
        if (part)
            part->setVisible(false);
    }
    if (m_pLabelPromptIcon)
        m_pLabelPromptIcon->setStyleSheet("#LabelPromptIcon{background-image: url(" +
                                          pendula::FrameImagePath(pendula::FRAME_IMG_PROMPT) +
                                          ");}");
    pendula::LoadDialogButtonImages(m_pBtnOK, m_pBtnCancel, nullptr);
    return true;
}

bool CustomMessageBox::UnInit()
{
    return true;
}

void CustomMessageBox::OnBtnOKClicked()
{
    accept();
}

void CustomMessageBox::OnBtnCancelClicked()
{
    emit rejected();
    close();
}

namespace {

// A box asked for by a window that is not on the screen (a wizard working hidden) stands over the
// nearest window that is, not over the hidden one's unplaced corner.
QWidget* ShownAnchor(QWidget* parent)
{
    QWidget* anchor = parent;
    // A child widget is judged by its window, and the walk goes on from that window's own parent.
    // If none is shown, the caller's parent is used after all.
    while (anchor != nullptr && !anchor->window()->isVisible())
        anchor = anchor->window()->parentWidget();
    return anchor != nullptr ? anchor : parent;
}

}  // namespace

int CustomMessageBox::MsgBox(QWidget* parent, QString title, QString text, int type)
{
    CustomMessageBox box(title, text, ShownAnchor(parent), type);
    // exec() blocks until the box is closed, and every result but Accepted counts as 0.
    return box.exec() == QDialog::Accepted ? 1 : 0;
}
