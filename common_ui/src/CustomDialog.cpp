/*
 * Provides the frame of a dialog without a system title bar: its own title bar with icon, text and
 * buttons, a client area, and a bottom row with OK, Cancel and Apply. SetupUI creates and lays out
 * the parts, and the other set-up steps work on those parts, so it comes first; ConnectSignals,
 * InitBkgs, ReTranslateUI and the title setters then add behaviour, look and texts. Most of them
 * check for missing parts and skip or fail. Dragging is handed to a helper, and setVisible centres
 * the dialog over its parent's window at each showing unless it has been moved.
 */
#include "CustomDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "CreateIfMissing.h"
#include "FrameSkin.h"
#include "SkinManager.h"

CustomDialog::CustomDialog(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint) {}

CustomDialog::~CustomDialog() = default;

// The chain stops at the first part that cannot be made. Parts created without a parent get one in
// LayOutFrame, when an installed layout takes them in.
bool CustomDialog::CreateChildren()
{
    return CreateIfMissing(m_pTitleBar, this) && CreateIfMissing(m_pTitleHLayout) &&
           CreateIfMissing(m_pLabelIcon) && CreateIfMissing(m_pLabelTitle) &&
           CreateIfMissing(m_pBtnMinimize) && CreateIfMissing(m_pBtnMaximize) &&
           CreateIfMissing(m_pBtnExit) && CreateIfMissing(m_pSubContainer, this) &&
           CreateIfMissing(m_pMainLayout) && CreateIfMissing(m_pSubContainerLayout) &&
           CreateIfMissing(m_pClientLayout) && CreateIfMissing(m_pClientWidget, this) &&
           CreateIfMissing(m_pModalBtnsContainer, this) && CreateIfMissing(m_pBottomHLayout) &&
           CreateIfMissing(m_pBtnBaseOK) && CreateIfMissing(m_pBtnBaseCancel) &&
           CreateIfMissing(m_pBtnBaseApply);
}

bool CustomDialog::SetupUI(QDialog* dialog)
{
    if (!CreateChildren())
        return false;
    // A second call finds every child in place and its layouts installed: nothing is added twice.
    if (dialog->layout() != m_pMainLayout)
        LayOutFrame(dialog);
    return true;
}

// Nests the parts: the main layout holds the sub-container, which stacks title bar, client area
// and button row. Adding a widget to an installed layout also makes it a child of that layout's
// widget, so the title bar ends up inside the sub-container.
void CustomDialog::LayOutFrame(QDialog* dialog)
{
    dialog->setLayout(m_pMainLayout);
    m_pMainLayout->setContentsMargins(1, 1, 1, 1);
    m_pMainLayout->addWidget(m_pSubContainer);

    m_pSubContainer->setLayout(m_pSubContainerLayout);
    m_pSubContainerLayout->setContentsMargins(1, 1, 1, 1);
    m_pSubContainerLayout->setSpacing(0);
    m_pSubContainerLayout->addWidget(m_pTitleBar);
    m_pSubContainerLayout->addLayout(m_pClientLayout);
    m_pClientLayout->setContentsMargins(0, 0, 0, 0);
    m_pClientLayout->addWidget(m_pClientWidget);
    m_pSubContainerLayout->addWidget(m_pModalBtnsContainer);

    m_pTitleBar->setLayout(m_pTitleHLayout);
    // 30 pixels less the margins of 3 above and below leave exactly the 24 pixels of the title
    // buttons.
    m_pTitleBar->setFixedHeight(30);
    m_pModalBtnsContainer->setFixedHeight(38);
    m_pModalBtnsContainer->setLayout(m_pBottomHLayout);

    m_pTitleHLayout->addWidget(m_pLabelIcon);
    m_pTitleHLayout->addWidget(m_pLabelTitle);
    // The stretch takes up the free width, which pushes the three buttons to the right edge.
    m_pTitleHLayout->addStretch();
    m_pTitleHLayout->addWidget(m_pBtnMinimize);
    m_pTitleHLayout->addWidget(m_pBtnMaximize);
    m_pTitleHLayout->addWidget(m_pBtnExit);
    m_pTitleHLayout->setContentsMargins(15, 3, 1, 3);
    m_pBtnExit->setFixedSize(24, 24);
    m_pBtnMinimize->setFixedSize(24, 24);
    m_pBtnMaximize->setFixedSize(24, 24);

    m_pBottomHLayout->addStretch();
    m_pBottomHLayout->addWidget(m_pBtnBaseOK);
    m_pBottomHLayout->addWidget(m_pBtnBaseCancel);
    m_pBottomHLayout->addWidget(m_pBtnBaseApply);
}

// Can be called again after a change of language: each call looks the texts up anew. Buttons that
// do not exist yet are skipped.
void CustomDialog::ReTranslateUI(QDialog*)
{
    const struct {
        CSkinButton* button;
        const char* key;
        const char* english;
    } captions[] = {{m_pBtnBaseOK, "IDS_Global_OK", "OK"},
                    {m_pBtnBaseCancel, "IDS_Global_Cancel", "Cancel"},
                    {m_pBtnBaseApply, "IDS_Global_Apply", "Apply"}};
    for (const auto& caption : captions) {
        if (caption.button == nullptr)
            continue;
        pendula::SetButtonCaption(caption.button, pendula::FrameText(caption.key, caption.english));
    }
}

// Call this once. Qt keeps duplicate connections, so after a second call every click would run its
// slot twice. The result reports on the exit button alone; the other buttons are optional.
bool CustomDialog::ConnectSignals()
{
    if (m_pBtnExit == nullptr)
        return false;
    const bool connected =
        static_cast<bool>(connect(m_pBtnExit, &QPushButton::clicked, this, &CustomDialog::On_Exit));
    if (m_pBtnMinimize)
        connect(m_pBtnMinimize, &QPushButton::clicked, this, &CustomDialog::On_ShowMinimized);
    if (m_pBtnMaximize)
        connect(m_pBtnMaximize, &QPushButton::clicked, this, &CustomDialog::On_ShowMaximized);
    if (m_pBtnBaseOK)
        connect(m_pBtnBaseOK, &QPushButton::clicked, this, &CustomDialog::On_OK);
    if (m_pBtnBaseCancel)
        connect(m_pBtnBaseCancel, &QPushButton::clicked, this, &CustomDialog::On_Cancel);
    if (m_pBtnBaseApply)
        connect(m_pBtnBaseApply, &QPushButton::clicked, this, &CustomDialog::On_Apply);
    return connected;
}

// The object names let each style sheet address its widget by "#name", so that border and
// background do not spread to the child widgets. A false return can come after part of the styling
// has been applied.
bool CustomDialog::InitBkgs()
{
    if (m_pSubContainer) {
        m_pSubContainer->setObjectName("DialogSubContainer");
        m_pSubContainer->setStyleSheet("#DialogSubContainer{border: 1px solid rgb(33,58,68);}");
    }
    if (m_pTitleBar == nullptr)
        return false;
    m_pTitleBar->setObjectName("TitleBar");
    m_pTitleBar->setStyleSheet(
        "#TitleBar{background-color: rgb(0,45,62);border-bottom:1px solid rgb(33,58,68)}");
    // The exit button stands for the whole set of buttons here, as it does in UpdateSkin.
    if (m_pBtnExit == nullptr || m_pLabelIcon == nullptr)
        return false;
    LoadFrameImages();
    if (m_pModalBtnsContainer) {
        m_pModalBtnsContainer->setObjectName("ModalBtnsContainer");
        m_pModalBtnsContainer->setStyleSheet(
            "#ModalBtnsContainer{background: rgb(237,237,237);border-top: 1px solid "
            "rgb(196,196,196)}");
    }
    return true;
}

void CustomDialog::LoadFrameImages()
{
    pendula::LoadTitleButtonImages(m_pBtnMinimize, m_pBtnMaximize, m_pBtnExit);
    pendula::LoadDialogButtonImages(m_pBtnBaseOK, m_pBtnBaseCancel, m_pBtnBaseApply);
}

void CustomDialog::UpdateSkin()
{
    // Before SetupUI there is nothing to load images into, so a skin change is ignored; InitBkgs
    // loads them later.
    if (m_pBtnExit)
        LoadFrameImages();
}

bool CustomDialog::SetIcon(QSize size, QString path)
{
    if (m_pLabelIcon == nullptr)
        return false;
    m_pLabelIcon->setFixedSize(size);
    m_pLabelIcon->setObjectName("Icon");
    // A background image is not scaled, so the size should match the picture.
    m_pLabelIcon->setStyleSheet("#Icon{background-image: url(" + path + ");}");
    return true;
}

bool CustomDialog::SetTitleText(const QString& text)
{
    if (m_pLabelTitle == nullptr)
        return false;
    m_pLabelTitle->setText(text);
    m_pLabelTitle->setObjectName("LabelTitle");
    m_pLabelTitle->setStyleSheet("#LabelTitle{color: rgb(255,255,255);}");
    return true;
}

// Governs the Escape key alone; the exit and Cancel buttons close the dialog regardless.
bool CustomDialog::SetAllowEscClose(bool allow)
{
    m_bAllowEscClose = allow;
    return true;
}

bool CustomDialog::On_ShowMinimized()
{
    showMinimized();
    return true;
}

// A dialog is never maximized.
bool CustomDialog::On_ShowMaximized()
{
    return true;
}

bool CustomDialog::On_Exit()
{
    // QDialog treats a close as a rejection, so a caller waiting in exec() gets the same result as
    // from Cancel.
    close();
    return true;
}

bool CustomDialog::On_OK()
{
    // Stores the result, hides the dialog and ends a running exec().
    done(QDialog::Accepted);
    return true;
}

bool CustomDialog::On_Cancel()
{
    done(QDialog::Rejected);
    return true;
}

bool CustomDialog::On_Apply()
{
    // Apply leaves the dialog open.
    return true;
}

void CustomDialog::mousePressEvent(QMouseEvent* event)
{
    // With no system title bar to drag by, the press, move and release handlers pass the gesture
    // to m_drag; the title bar is handed over with the press.
    m_drag.Press(this, m_pTitleBar, event);
}

void CustomDialog::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.Move(this, event);
}

void CustomDialog::mouseReleaseEvent(QMouseEvent*)
{
    m_drag.Release(this);
}

// A double click on the title bar is the maximize request of a title bar; elsewhere it does
// nothing.
void CustomDialog::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The event's own position is relative to the dialog, so the point goes through global
    // coordinates into those of the title bar, however deeply that is nested.
    if (m_pTitleBar && event->button() == Qt::LeftButton &&
        m_pTitleBar->rect().contains(m_pTitleBar->mapFromGlobal(event->globalPosition().toPoint())))
        On_ShowMaximized();
}

void CustomDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape, so the key is consumed before it gets there. Other keys,
    // Enter included, keep their usual effect.
    if (event->key() == Qt::Key_Escape && !m_bAllowEscClose) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CustomDialog::setVisible(bool visible)
{
    // True when this call has not placed the dialog. The order of the tests matters:
    // PlaceOverParent moves the dialog, so it runs last, and just for a hidden dialog that is
    // being shown and has no position of its own.
    const bool placed =
        !visible || isVisible() || testAttribute(Qt::WA_Moved) || !PlaceOverParent();
    QDialog::setVisible(visible);
    // As for any dialog: put over its parent again at its next showing unless dragged meanwhile.
    if (!placed)
        setAttribute(Qt::WA_Moved, false);
}

// Returns false, without moving anything, when there is no visible window to centre on; QDialog
// then picks the position itself.
bool CustomDialog::PlaceOverParent()
{
    const QWidget* parent = parentWidget();
    if (parent == nullptr || !parent->window()->isVisible())
        return false;
    // The window's own geometry, not a mapping through its window-system handle: right after a
    // window manager has framed a window, the handle can report the frame's inner corner (0, 0)
    // for a while, which would put the dialog at the screen's corner.
    const QWidget* owner = parent->window();
    QRect area(QPoint(0, 0), size());
    area.moveCenter(owner->geometry().center());
    if (const QScreen* screen = owner->screen()) {
        const QRect available = screen->availableGeometry();
        // Keeps the dialog on the screen of its owner. With an available area from 0 to 1919 and a
        // dialog 400 wide, the left edge may lie between 0 and 1520. For a dialog wider than the
        // screen the upper limit would fall below the lower one; qMax prevents that and the left
        // edge is lined up with the area.
        area.moveLeft(qBound(available.left(), area.left(),
                             qMax(available.left(), available.right() + 1 - area.width())));
        // The same limits for the top edge, so that the title bar of an overly tall dialog stays
        // within reach.
        area.moveTop(qBound(available.top(), area.top(),
                            qMax(available.top(), available.bottom() + 1 - area.height())));
    }
    // Moving sets WA_Moved, which makes QDialog::setVisible keep this position; setVisible clears
    // the flag afterwards.
    move(area.topLeft());
    return true;
}
