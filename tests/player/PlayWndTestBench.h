// A play window inside a play area and a main window, over the call-recording fakes of the
// playback and stream-client layers, brought to a chosen play state.
#pragma once

#include <memory>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "CPlayWnd.h"

class PlayWndTestBench {
public:
    PlayWndTestBench();
    ~PlayWndTestBench();

    // Opens a local file and moves the window to `state` (0 none, 1 playing, 2 paused,
    // 3 stopped, 4 opened); the fake's call log is cleared afterwards.
    bool Reach(int state);
    // Opens a stream URL; the fake stream client then holds the window's callbacks.
    bool OpenStream(const QString& url);
    // Shows the main window, so that resizes reach the play window as they do in the player, and
    // gives the play window `size`.
    void Show(QSize size);
    // Opens a second local file in `other` and plays it.
    static bool PlayInOther(CPlayWnd& other);
    // Runs queued calls posted by the fakes' threads.
    static void Drain();

    CMirovoDlg main;
    CDlgShow* area;
    CPlayWnd* wnd;
};
