// A frameless widget window with a 30-pixel title bar (title, minimize, maximize, exit) over a
// client area, moved by dragging its title bar. Builds itself at construction. GUI thread.
#pragma once

#include <QWidget>

#include "TitleBarDrag.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class CustomWidget : public QWidget {
    Q_OBJECT

public:
    explicit CustomWidget(QWidget* parent = nullptr);

    virtual bool SetupUI(QWidget* w);
    virtual void ReTranslateUI(QWidget* w);
    // Minimize, maximize and exit to their slots; true.
    virtual bool ConnectSignals();

    bool IsDragging() const { return m_drag.m_bDragging; }

public slots:
    bool On_ShowMinimized();
    // Alternates between maximized and normal.
    bool On_ShowMaximized();
    bool On_Exit();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    QVBoxLayout* verticalLayout = nullptr;
    QWidget* m_pTitleBarContainer = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* m_pLabelTitle = nullptr;
    QSpacerItem* m_pTitleSpacer = nullptr;
    QPushButton* m_pBtnMinimize = nullptr;
    QPushButton* m_pBtnMaximize = nullptr;
    QPushButton* m_pBtnExit = nullptr;
    QWidget* m_pClientContainer = nullptr;
    TitleBarDrag m_drag;
};
