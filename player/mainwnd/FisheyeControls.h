// The fisheye-view controls of the main window: the mode menu of the fisheye button (the raw
// picture or the dewarped PTZ view), the PTZ control bar's commands and the state of both for the
// selected window. Acts on the play area it is given; tells the window through a signal when the
// view changed. GUI thread.
#pragma once

#include <QObject>

class CDlgShow;
class EagleEyeCtrlBar;
class QAction;
class QActionGroup;
class QMenu;
class QPushButton;
class QWidget;

class FisheyeControls : public QObject {
    Q_OBJECT

public:
    // What the selected window's fisheye state leaves to the window's other picture tools.
    enum class Shown {
        kNoFisheye,  // not a fisheye file: the other tools are the window's to set
        kOriginal,   // a fisheye file shown raw: only still capture stays
        kPTZ,        // a fisheye file shown dewarped: no capture either
        kStopped,    // a fisheye file neither playing nor paused: no panorama, no partial zoom
    };

    // Builds the mode menu (parented to `window`, which the skin styles) onto `button` and takes
    // the commands of `bar`.
    FisheyeControls(QWidget* window, CDlgShow* area, QPushButton* button, EagleEyeCtrlBar* bar);

    // Sets the button, the bar and the mode's check from the selected window.
    Shown Update();
    // Switches the selected window to view `mode` (0 raw, 1 PTZ) when it takes PTZ commands.
    void ChangeViewMode(int mode);
    void OnPTZButton(int code);
    void OnAutoSpeed(int speed);
    // The user chose a view in the button's menu.
    void OnModeChosen(QAction* action);

signals:
    // The selected window's view changed; the window's controls follow.
    void Sig_ViewModeChanged();

private:
    CDlgShow* m_pDlgShow;
    QPushButton* m_pBtnEagleEyeCtrl;
    EagleEyeCtrlBar* m_pEagleEyeCtrlBar;
    QMenu* m_pEagleEyeModeMenu = nullptr;
    QActionGroup* m_pEagleEyeModeGroup = nullptr;
    QAction* m_pActOriginalMode = nullptr;
    QAction* m_pActPTZMode = nullptr;
};
