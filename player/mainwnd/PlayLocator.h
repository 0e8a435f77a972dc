// Locating in the selected window's file: by a time offset or a frame number typed into the locate
// dialog, or by a recorder time inside the file's recorder-time range. Runs the dialogs over the
// window it is given and moves the play area; tells the window when it started a window to show
// the located picture. GUI thread.
#pragma once

#include <QObject>
#include <cstdint>

#include "Kinetra.h"

class CDlgShow;
class CPlaylist;
class QWidget;

class PlayLocator : public QObject {
    Q_OBJECT

public:
    PlayLocator(QWidget* window, CDlgShow* area, CPlaylist* playlist);

    bool ShowTimeStampLocateDlg();
    bool ShowFrameLocateDlg();
    bool ShowGlobalTimeLocateDlg();
    // Mode 0: `value` seconds into the file; mode 1: frame `value`.
    bool Locate(int mode, int value);
    bool LocateByGlobalTime(KNTR4_SYSTEM_TIME* time);

signals:
    // The selected window was started so that the locate shows its picture.
    void Sig_Resumed();

private:
    // Runs the locate dialog in `mode` (0 seconds, 1 frames) up to `maximum`.
    bool RunLocateDlg(int mode, uint32_t maximum);
    // Whether the selected file is shown and no network stream refuses locating.
    bool CanLocate();
    // Starts the selected window when nothing plays, so that a locate shows its picture.
    void ResumeBeforeLocate();

    QWidget* m_pWindow;
    CDlgShow* m_pDlgShow;
    CPlaylist* m_pPlaylist;
};
