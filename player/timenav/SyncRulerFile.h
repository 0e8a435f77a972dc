// One synchronized recording as the time-ruler panels show it: its play window, its path and its
// recorder-time range. The main window fills these from the play area's synchronized set.
#pragma once

#include <QString>

#include "Kinetra.h"

struct SyncRulerFile {
    int nWndIndex = 0;
    QString strFilePath;
    KNTR4_SYSTEM_TIME stBeginTime{};
    KNTR4_SYSTEM_TIME stEndTime{};
};
