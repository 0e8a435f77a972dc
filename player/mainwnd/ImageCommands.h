// The picture commands on the selected play window: a single capture, continuous capture and the
// partial zoom, with the capture settings the main window keeps. Owned by the main window, which
// connects its state signal to the control state. GUI thread.
#pragma once

#include <QObject>

class CDlgShow;
class QWidget;
struct PlayerSettingConfig;

class ImageCommands : public QObject {
    Q_OBJECT

public:
    // The commands reach `area`'s selected window and capture as `setting` says at the time;
    // `setting` outlives this part.
    ImageCommands(QWidget* window, CDlgShow* area, const PlayerSettingConfig& setting);

    // Saves the shown picture; false while nothing is shown or the capture failed.
    bool CapPic();
    // Starts or stops continuous capture; false while nothing is shown.
    bool ConCapPic();
    // Turns the partial zoom on or off; false unless the window plays or pauses.
    bool PartZoom();

signals:
    // A command changed what the window's controls show.
    void Sig_StateChanged();

private:
    // A picture is shown: the selected window is neither closed nor stopped.
    bool PictureShown() const;

    CDlgShow* m_pDlgShow;
    const PlayerSettingConfig& m_setting;
};
