// The main window's tools: the sibling programs (clip, convert, merge, streaming) started from the
// toolbox popup and from the play-window menu, the file-information window and the panorama window
// of the selected window. Reads the play area, the play list and the settings the window passes
// down; calls nothing of the window. GUI thread.
#pragma once

#include <QObject>
#include <QString>

class CDlgShow;
class CPlaylist;
class CToolsMenu;
class QWidget;
struct PlayerConfig;

class ToolLauncher : public QObject {
    Q_OBJECT

public:
    // `window` parents the popups, dialogs and messages; `config` outlives this.
    ToolLauncher(QWidget* window, const PlayerConfig& config);

    // The play area and play list the tools read; null until the window's form is built.
    void SetPlayArea(CDlgShow* area, CPlaylist* playlist);

    // Starts the sibling program at `relativePath` below the program folder with the language,
    // optionally the selected window's file, and the skin as separate arguments.
    bool Launch(const QString& relativePath, bool withFile);
    bool LaunchTrimova(bool withFile);
    bool LaunchQuintara(bool withFile);
    bool LaunchFusendo(bool withFile);
    bool LaunchSendaro(bool withFile);
    // From the play-window menu: the program gets the selected window's file when it is a local
    // file shown.
    bool LaunchTrimovaForSelected();
    bool LaunchQuintaraForSelected();
    bool LaunchFusendoForSelected();
    bool LaunchSendaroForSelected();

    // Opens the toolbox under `anchor`, or closes it.
    bool ToggleToolbox(QWidget* anchor);
    // The toolbox lost the focus: the play area paints again.
    bool OnToolboxFocusOut();
    bool ShowFileInfo();
    // Runs the panorama window over the selected window's file, pausing the others meanwhile.
    bool ShowPanorama();
    // The panorama window, when a window plays or is paused.
    bool OpenPanoramaOfSelected();
    void RetranslateUi();

private:
    bool LaunchForSelected(bool (ToolLauncher::*launch)(bool));

    QWidget* m_pWindow;
    const PlayerConfig& m_config;
    CDlgShow* m_pDlgShow = nullptr;
    CPlaylist* m_pPlaylist = nullptr;
    CToolsMenu* m_pToolsMenu = nullptr;
};
