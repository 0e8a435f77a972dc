// What the library learns from inside a media file: its streams through FFmpeg's probing (after
// our 40-byte media header, when the file starts with one), and the recording questions that
// CPlayHelper asks. Pure functions over the file; any thread.
#pragma once

#include <cstdint>

#include <QDateTime>
#include <QString>

#include "FileAnalysisInfo.h"

namespace pendula {

struct MediaFileFacts {
    bool hasMediaHeader = false;  // the file starts with our media header
    int headerSystemFormat = 0;   // its system format code
    _FA_FILE_INFO_ streams;       // codes, picture size, frame rate, duration
    QDateTime creationTime;       // the container's creation time (UTC), invalid when absent
};

// Opens and probes `path`; false when it is not a readable media file.
bool ProbeMediaFile(const QString& path, MediaFileFacts* facts);

// The recording questions, one function each. Today they answer from the container's own
// information; the recording extensions carried in the video (recorder time, fisheye marking,
// encryption descriptor) are read in these three places once sdk/media reads them.
bool ReadEncryption(const QString& path, const MediaFileFacts& facts, bool* encrypted);
bool ReadFisheyeMarking(const QString& path, const MediaFileFacts& facts, bool* fisheye);
// Begin and end recorder time in milliseconds since 1970 (wall clock).
bool ReadRecorderTimeRange(const QString& path, const MediaFileFacts& facts, uint64_t* beginMs,
                           uint64_t* endMs);

}  // namespace pendula
