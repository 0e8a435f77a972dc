// The file information of one play-list row, and one file's play progress. Plain values, shared by
// the play list, its rows, its worker and the play window's thumbnail report.
#pragma once

#include <cstdint>

#include <QImage>
#include <QMetaType>
#include <QString>

#include "Kinetra.h"

struct PlayProgressInfo {
    uint32_t nPlayedTime = 0;    // seconds played
    uint32_t nTotalTime = 0;     // seconds in total
    bool bShowProgress = false;  // kept by the row: the played time is not 0
};

struct Item_FileInfo {
    int32_t nMediaType = 0;  // 0 local file not (successfully) examined, 1 examined, 2 stream
    QString strPath;         // local path with '/' separators, or the stream URL as added
    int32_t nTransmitMode = 0;
    int32_t nPort = 0;
    bool bEncrypted = false;
    KNTR4_SYSTEM_TIME stBeginTime{};
    KNTR4_SYSTEM_TIME stEndTime{};
    uint32_t nDuration = 0;  // seconds
    bool bEncryptChecked = false;
    uint64_t nFileSize = 0;
    QString strKey;
    bool bInvalid = false;
    QImage imgThumbnail;
    PlayProgressInfo stPlayProgress;

    // Every field but the thumbnail and the progress, which travel on their own.
    void CopyInfoFrom(const Item_FileInfo& other)
    {
        QImage thumbnail = imgThumbnail;
        const PlayProgressInfo progress = stPlayProgress;
        *this = other;
        imgThumbnail = thumbnail;
        stPlayProgress = progress;
    }
};

Q_DECLARE_METATYPE(PlayProgressInfo)
