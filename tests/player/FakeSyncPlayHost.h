// A main window for the synchronized-play panels' tests: answers from plain fields and counts the
// play/pause toggles, which flip the play state between playing (1) and paused (2).
#pragma once

#include <QString>

#include "Kinetra.h"
#include "SyncPlayHost.h"
#include "SyncRulerFile.h"

class FakeSyncPlayHost : public SyncPlayHost {
public:
    int GetSelWndIndex() override { return nSelWnd; }
    int GetPlayState() override { return nPlayState; }
    bool IsSyncPlay() override { return bSyncPlay; }
    bool On_PlayOrPause() override
    {
        ++nToggles;
        nPlayState = nPlayState == 2 ? 1 : 2;
        return true;
    }

    int nSelWnd = 0;
    int nPlayState = 1;
    bool bSyncPlay = true;
    int nToggles = 0;
};

inline KNTR4_SYSTEM_TIME RecorderTime(int year, int month, int day, int hour, int minute,
                                      int second)
{
    KNTR4_SYSTEM_TIME time{};
    time.dwYear = year;
    time.dwMon = month;
    time.dwDay = day;
    time.dwHour = hour;
    time.dwMin = minute;
    time.dwSec = second;
    return time;
}

// A recording of play window `window` from `fromHour` to `toHour` on 2024-03-05.
inline SyncRulerFile DayFile(int window, const QString& path, int fromHour, int toHour)
{
    SyncRulerFile file;
    file.nWndIndex = window;
    file.strFilePath = path;
    file.stBeginTime = RecorderTime(2024, 3, 5, fromHour, 0, 0);
    file.stEndTime = RecorderTime(2024, 3, 5, toHour, 0, 0);
    return file;
}
