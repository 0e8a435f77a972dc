// What a play window asks of the area that holds it: the window its messages sit over, the hint
// text of the volume-up key, which window is selected, whether the area plays its windows in step,
// and that the memory of pictures it let go of goes back to the system. The area overrides all of
// it; this base is the host of a window that stands in no area, which has nothing to show messages
// over, no hot key, no selection, plays on its own and leaves the heap to its program.
#pragma once

#include <QString>

class QWidget;

class PlayWndHost {
public:
    virtual ~PlayWndHost() = default;

    virtual QWidget* GetMainWnd() const;
    virtual QString GetVolumeUpHotKeyText() const;
    virtual int GetSelWndIndex() const;
    virtual bool IsSyncPlay() const;
    // The window stopped, ended or closed its medium: its pictures and decoder are freed.
    virtual void PicturesReleased();
};
