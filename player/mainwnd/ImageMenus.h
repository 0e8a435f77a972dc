// The picture sub-menus that the main menu and the play-window menu share: the rotation, the
// analysis overlays, the dropped frames and the motion flow of the selected window. Their entries
// act on the play area they are given and take their checks from it each time the menu opens.
// GUI thread.
#pragma once

#include <QObject>
#include <array>
#include <utility>

class CDlgShow;
class QAction;
class QActionGroup;
class QMenu;
class QWidget;

class ImageMenus : public QObject {
    Q_OBJECT

public:
    // Builds the sub-menus and their entries parented to `window`, which labels them on a language
    // change and which the skin styles.
    ImageMenus(QWidget* window, CDlgShow* area);

    QMenu* RotateMenu() const { return m_pImgTurnMenu; }
    QMenu* OverlayMenu() const { return m_pIVSInfoMenu; }
    QMenu* ThrowFrameMenu() const { return m_pThrowFrameMenu; }
    QMenu* MotionFlowMenu() const { return m_pMotionFlowMenu; }

    // Checks the entries that match the selected window.
    void Update();

private:
    // Each overlay entry with the bit of the window's overlays it switches.
    std::array<std::pair<QAction*, int>, 6> OverlayBits() const;
    bool OnRotate(QAction* action);
    bool OnThrowFrame(QAction* action);
    bool OnMotionFlow(QAction* action);
    bool OnOverlay(QAction* action);

    CDlgShow* m_pDlgShow;
    QMenu* m_pImgTurnMenu;
    QMenu* m_pIVSInfoMenu;
    QMenu* m_pThrowFrameMenu;
    QMenu* m_pMotionFlowMenu;
    QAction* m_pActTurn0;
    QAction* m_pActTurnLeft90;
    QAction* m_pActTurnRight90;
    QAction* m_pActTurn180;
    QAction* m_pActDonotThrow;
    QAction* m_pActThrowB1;
    QAction* m_pActThrowB2;
    QAction* m_pActMotionFlowNo;
    QAction* m_pActMotionFlowCPU;
    QAction* m_pActMotionFlowGPU;
    QAction* m_pActIVSIntelData;
    QAction* m_pActIVSMoveDetect;
    QAction* m_pActIVSPos;
    QAction* m_pActIVSTemperature;
    QAction* m_pActIVSPicture;
    QAction* m_pActIVSFireDetect;
};
