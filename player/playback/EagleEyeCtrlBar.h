// The main window's fisheye control panel: a title bar with a button that folds the panel, eight
// direction buttons that repeat while held, the auto-scan button and the scan speed slider. It only
// emits signals; the main window hands them to the selected play window. GUI thread.
#pragma once

#include <QWidget>

#include "IObserverBase.h"

class CCustomSlider;
class CSkinButton;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TextLabel;

class EagleEyeCtrlBar : public QWidget, public IObserverBase {
    Q_OBJECT

public:
    explicit EagleEyeCtrlBar(QWidget* parent);
    ~EagleEyeCtrlBar() override;

    bool Init();
    void RetranslateUi();
    // Shows the auto-scan button pressed or released, as the selected window scans or not.
    void SetPTZAutoState(bool bOn);
    void UpdateSkin() override;

signals:
    void SigPTZBtn(int nCode);
    void SigViewMode(int nMode);
    void SigPTZAutoSpeed(int nSpeed);

public slots:
    void On_BtnArrow();
    void On_BtnPTZLeftUp();
    void On_BtnPTZUp();
    void On_BtnPTZRightUp();
    void On_BtnPTZLeft();
    void On_BtnPTZAuto();
    void On_BtnPTZRight();
    void On_BtnPTZLeftDown();
    void On_BtnPTZDown();
    void On_BtnPTZRightDown();
    void On_SldChangeValue(int nValue);
    void On_BtnPTZRelease();

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool SetupUi();
    bool ConnectSignals();
    void ReleaseUi();
    QPushButton* MakeDirectionButton(const char* name);
    // A panel that the skin's style sheet paints by its object name.
    static QWidget* MakePanel(const char* name);
    // A direction button went down: its step once, then again at the repeat interval.
    void PressDirection(int nCode);
    // Ends the repeat of every direction.
    void StopRepeats();
    void ShowAutoDown(bool bDown);
    void UpdateSpeedToolTip();

    static constexpr int kCodes = 9;

    bool m_bInited = false;
    bool m_bExpanded = false;
    QVBoxLayout* m_pMainLayout = nullptr;
    QWidget* m_pWgtTitleBar = nullptr;
    QHBoxLayout* m_pTitleLayout = nullptr;
    TextLabel* m_pLblTitle = nullptr;
    CSkinButton* m_pBtnArrow = nullptr;
    QWidget* m_pWgtCtrlBar = nullptr;
    QVBoxLayout* m_pCtrlLayout = nullptr;
    QStackedWidget* m_pStackedWidget = nullptr;
    QWidget* m_pPagePTZ = nullptr;
    QVBoxLayout* m_pPageLayout = nullptr;
    QGridLayout* m_pGridLayout = nullptr;
    QPushButton* m_pBtnLeftUp = nullptr;
    QPushButton* m_pBtnUp = nullptr;
    QPushButton* m_pBtnRightUp = nullptr;
    QPushButton* m_pBtnLeft = nullptr;
    QPushButton* m_pBtnAuto = nullptr;
    QPushButton* m_pBtnRight = nullptr;
    QPushButton* m_pBtnLeftDown = nullptr;
    QPushButton* m_pBtnDown = nullptr;
    QPushButton* m_pBtnRightDown = nullptr;
    QHBoxLayout* m_pSpeedLayout = nullptr;
    CCustomSlider* m_pSldAutoSpeed = nullptr;
    int m_nTimerIds[kCodes] = {};
    bool m_bAutoDown = false;
    int m_nSpeed = 0;
};
