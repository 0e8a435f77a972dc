// One window of a synchronized playback: which window, the port and file it had when playback
// started, and the recording's recorder-time range.
#pragma once

#include <cstdint>

#include <QString>

#include "FileInfoSync.h"

struct SyncWndInfo {
    int nWndIndex = -1;
    long lPort = -1;
    QString strFilePath;
    FILE_INFO_SYNC stFileTime{};
    uint64_t nBeginStamp = 0;
    uint64_t nEndStamp = 0;
};
