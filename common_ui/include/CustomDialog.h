// The frameless, skinned dialog base of the suite: a bordered container with a 30-pixel title bar
// (icon, title, minimize, maximize and close buttons), a client area and a 38-pixel bottom row with
// the base's OK, Cancel and Apply buttons. Subclasses build their content through the virtual
// operations below, in this order: SetupUI, content, InitBkgs, ConnectSignals, ReTranslateUI.
// The dialog moves by dragging its title bar. GUI thread.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QSize>

#include "IObserverBase.h"
#include "TitleBarDrag.h"

class CSkinButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class CustomDialog : public QDialog, public IObserverBase {
    Q_OBJECT

public:
    explicit CustomDialog(QWidget* parent = nullptr);
    ~CustomDialog() override;

    // The virtual operations, in the slot order that subclasses override them by.
    // Builds the frame; a second call creates nothing new. False when a child cannot be created.
    virtual bool SetupUI(QDialog* dialog);
    // The base's own texts (the captions of OK, Cancel and Apply); subclasses call it first.
    virtual void ReTranslateUI(QDialog* dialog);
    // Close -> On_Exit, OK -> On_OK, Cancel -> On_Cancel, Apply -> On_Apply, minimize ->
    // On_ShowMinimized. False when the close button's connection cannot be made.
    virtual bool ConnectSignals();
    // Object names, style sheets and images of the frame. False without the title bar, the close
    // button or the icon label.
    virtual bool InitBkgs();

    bool SetIcon(QSize size, QString path);
    bool SetTitleText(const QString& text);
    QHBoxLayout* GetBottomHLayout() const { return m_pBottomHLayout; }
    // The widget under the title bar that takes a dialog's own layout (null before SetupUI).
    QWidget* GetClientWidget() const { return m_pClientWidget; }
    // Whether Escape closes the dialog; true until set.
    bool SetAllowEscClose(bool allow);
    bool IsDragging() const { return m_drag.m_bDragging; }
    // Showing a dialog that has no place of its own (none set before, not dragged) puts it over
    // the middle of its parent's window, inside that window's screen, as an explicit place: a
    // window manager may otherwise put a window that names none wherever its policy says.
    void setVisible(bool visible) override;

public slots:
    bool On_ShowMinimized();
    bool On_ShowMaximized();
    virtual bool On_Exit();
    virtual bool On_OK();
    virtual bool On_Cancel();
    virtual bool On_Apply();

public:
    // The frame's images follow the active skin.
    void UpdateSkin() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    QVBoxLayout* m_pClientLayout = nullptr;
    QHBoxLayout* m_pBottomHLayout = nullptr;
    QVBoxLayout* m_pSubContainerLayout = nullptr;
    QWidget* m_pSubContainer = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;
    QWidget* m_pTitleBar = nullptr;
    QLabel* m_pLabelIcon = nullptr;
    QLabel* m_pLabelTitle = nullptr;
    CSkinButton* m_pBtnExit = nullptr;
    QHBoxLayout* m_pTitleHLayout = nullptr;
    QWidget* m_pModalBtnsContainer = nullptr;
    // The parts the player's and the publisher's windows use beside the converter's frame.
    QWidget* m_pClientWidget = nullptr;
    CSkinButton* m_pBtnMinimize = nullptr;
    CSkinButton* m_pBtnMaximize = nullptr;
    CSkinButton* m_pBtnBaseOK = nullptr;
    CSkinButton* m_pBtnBaseCancel = nullptr;
    CSkinButton* m_pBtnBaseApply = nullptr;
    bool m_bAllowEscClose = true;
    TitleBarDrag m_drag;

private:
    // Moves the dialog over its parent's window; false when it has no shown parent.
    bool PlaceOverParent();
    bool CreateChildren();
    void LayOutFrame(QDialog* dialog);
    void LoadFrameImages();
};
