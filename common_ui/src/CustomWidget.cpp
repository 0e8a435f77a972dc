/*
 * Provides a frameless window that draws its own title bar above an empty client area. The
 * constructor first creates the widgets, then gives them their texts and last connects the three
 * title buttons, since the later steps work on the pointers the first one fills. Without a system
 * frame, minimizing, maximizing, closing and dragging all go through handlers here, and the mouse
 * events share one drag object.
 */
#include "CustomWidget.h"

#include <new>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Leaves an existing button untouched, so SetupUI can run again. Equal minimum and maximum sizes
// fix the button at 30 x 30, and without a focus policy a click on it does not take the keyboard
// focus from the client area.
bool MakeTitleButton(QPushButton*& button, QWidget* titleBar, const char* name)
{
    if (button != nullptr)
        return true;
    button = new (std::nothrow) QPushButton(titleBar);
    if (button == nullptr)
        return false;
    button->setObjectName(name);
    button->setMinimumSize(30, 30);
    button->setMaximumSize(30, 30);
    button->setFocusPolicy(Qt::NoFocus);
    return true;
}

}  // namespace

CustomWidget::CustomWidget(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint)
{
    CustomWidget::SetupUI(this);
    CustomWidget::ReTranslateUI(this);
    CustomWidget::ConnectSignals();
}

// Creates just what is still null, so a call after a failed one carries on where that one stopped
// and adds nothing twice. The title bar enters the vertical layout before the client area and
// therefore lies above it.
bool CustomWidget::SetupUI(QWidget* w)
{
    if (w->objectName().isEmpty())
        w->setObjectName("pThis");
    w->resize(614, 460);
    if (verticalLayout == nullptr && !(verticalLayout = new (std::nothrow) QVBoxLayout(w)))
        return false;
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    if (m_pTitleBarContainer == nullptr) {
        if (!(m_pTitleBarContainer = new (std::nothrow) QWidget(w)))
            return false;
        m_pTitleBarContainer->setObjectName("m_pTitleBarContainer");
        m_pTitleBarContainer->setMinimumSize(0, 30);
        // The width is left at Qt's upper limit for widgets, while the height is held at 30 by
        // both bounds.
        m_pTitleBarContainer->setMaximumSize(16777215, 30);
    }
    if (horizontalLayout == nullptr &&
        !(horizontalLayout = new (std::nothrow) QHBoxLayout(m_pTitleBarContainer)))
        return false;
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(1);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    if (m_pLabelTitle == nullptr) {
        if (!(m_pLabelTitle = new (std::nothrow) QLabel(m_pTitleBarContainer)))
            return false;
        m_pLabelTitle->setObjectName("m_pLabelTitle");
        horizontalLayout->addWidget(m_pLabelTitle);
    }
    // The expanding spacer sits between title and buttons and pushes the buttons to the right
    // edge. The layout owns it once it is added.
    if (m_pTitleSpacer == nullptr) {
        if (!(m_pTitleSpacer = new (std::nothrow)
                  QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum)))
            return false;
        horizontalLayout->addItem(m_pTitleSpacer);
    }
    // The exit button is made last, so if it exists, the other two do as well. When an earlier
    // call failed at the maximize button, this is false and all three are placed now, in the right
    // order.
    const bool hadButtons = m_pBtnExit != nullptr;
    if (!MakeTitleButton(m_pBtnMinimize, m_pTitleBarContainer, "m_pBtnMinimize") ||
        !MakeTitleButton(m_pBtnMaximize, m_pTitleBarContainer, "m_pBtnMaximize") ||
        !MakeTitleButton(m_pBtnExit, m_pTitleBarContainer, "m_pBtnExit"))
        return false;
    if (!hadButtons) {
        QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // setSizePolicy replaces the whole policy, so the height-for-width flag is carried over
        // from the old one.
        policy.setHeightForWidth(m_pBtnMinimize->sizePolicy().hasHeightForWidth());
        m_pBtnMinimize->setSizePolicy(policy);
        horizontalLayout->addWidget(m_pBtnMinimize);
        horizontalLayout->addWidget(m_pBtnMaximize);
        horizontalLayout->addWidget(m_pBtnExit);
        verticalLayout->addWidget(m_pTitleBarContainer);
    }
    if (m_pClientContainer == nullptr) {
        if (!(m_pClientContainer = new (std::nothrow) QWidget(w)))
            return false;
        m_pClientContainer->setObjectName("m_pClientContainer");
        verticalLayout->addWidget(m_pClientContainer);
    }
    return true;
}

void CustomWidget::ReTranslateUI(QWidget* w)
{
    w->setWindowTitle(QCoreApplication::translate("pThis", "Form"));
    if (m_pLabelTitle)
        m_pLabelTitle->setText(QCoreApplication::translate("pThis", "标题栏"));
    if (m_pBtnMinimize)
        m_pBtnMinimize->setText(QCoreApplication::translate("pThis", "小"));
    if (m_pBtnMaximize)
        m_pBtnMaximize->setText(QCoreApplication::translate("pThis", "大"));
    if (m_pBtnExit)
        m_pBtnExit->setText(QCoreApplication::translate("pThis", "X"));
}

// Meant to run once per object: a second call would connect everything again, and one click on
// maximize would then switch the state and switch it back.
bool CustomWidget::ConnectSignals()
{
    if (!m_pBtnMinimize || !m_pBtnMaximize || !m_pBtnExit)
        return false;
    connect(m_pBtnMinimize, &QPushButton::clicked, this, &CustomWidget::On_ShowMinimized);
    connect(m_pBtnMaximize, &QPushButton::clicked, this, &CustomWidget::On_ShowMaximized);
    connect(m_pBtnExit, &QPushButton::clicked, this, &CustomWidget::On_Exit);
    return true;
}

bool CustomWidget::On_ShowMinimized()
{
    showMinimized();
    return true;
}

bool CustomWidget::On_ShowMaximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
    return true;
}

bool CustomWidget::On_Exit()
{
    close();
    return true;
}

// Presses on the title label reach this handler because a plain label ignores them and Qt passes
// them up to the parent; the title buttons keep their own clicks.
void CustomWidget::mousePressEvent(QMouseEvent* event)
{
    m_drag.Press(this, m_pTitleBarContainer, event);
}

void CustomWidget::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.Move(this, event);
}

void CustomWidget::mouseReleaseEvent(QMouseEvent*)
{
    m_drag.Release(this);
}
