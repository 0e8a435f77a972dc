// What a play window asks of the area that holds it: the window its messages sit over, the hint text
// of the volume-up key, which window is selected and whether the area plays its windows in step.
// The area overrides all of it; this base is the host of a window that stands in no area, which has
// nothing to show messages over, no hot key, no selection and plays on its own.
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
};
