// Play control that the hot keys and the play-window menu reach besides the buttons: the jumps to
// the file's ends, the return to the normal speed and reverse play on the selected window. Owned by
// the main window, which connects its state signal to the control state. GUI thread.
#pragma once

#include <QObject>

class CDlgShow;
class QWidget;

class PlayCommands : public QObject {
    Q_OBJECT

public:
    // Refusals show over `window`; the commands reach `area`'s selected window.
    PlayCommands(QWidget* window, CDlgShow* area);

    // Jumps to the file's start or end; refused for a stream, nothing shown does nothing.
    bool GoToBegin();
    bool GoToEnd();
    // Steps the speed back to normal; false when it is normal already.
    bool RestoreCommonSpeed();
    // Turns reverse play on or off once the file's index is built; not for streams or sync play.
    bool ReversePlay();

signals:
    // A command changed what the window's controls show.
    void Sig_StateChanged();

private:
    // `jump` on the play area unless a stream or nothing shown refuses it.
    bool JumpInFile(bool (CDlgShow::*jump)());

    QWidget* m_pWindow;
    CDlgShow* m_pDlgShow;
};
