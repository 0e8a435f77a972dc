// What the library learns from inside a media file: its streams through FFmpeg's probing (after
// our 40-byte media header, when the file starts with one), and the recording questions that
// CPlayHelper asks. Pure functions over the file; any thread.
#pragma once

#include <cstdint>

#include <QDateTime>
#include <QString>

#include "FileAnalysisInfo.h"

namespace pendula {

// What the key frames of one of our recordings carry (the first one, and the last one near the
// end).
struct RecordingFacts {
    bool hasRecorderTime = false;
    uint64_t beginMs = 0;  // recorder time of the first key frame, ms since 1970 (wall clock)
    uint64_t endMs = 0;    // of the last picture: the last key frame's time plus what follows it
    bool fisheye = false;
    bool encrypted = false;
};

struct MediaFileFacts {
    bool hasMediaHeader = false;  // the file starts with our media header
    int headerSystemFormat = 0;   // its system format code
    _FA_FILE_INFO_ streams;       // codes, picture size, frame rate, duration
    QDateTime creationTime;       // the container's creation time (UTC), invalid when absent
    RecordingFacts recording;     // our extensions in H.264/H.265 video; all unset otherwise
};

// Opens and probes `path`; false when it is not a readable media file.
bool ProbeMediaFile(const QString& path, MediaFileFacts* facts);

// The marks of the first key frame of `path` (fisheye, encryption; `fisheye` and `encrypted` of
// `marks`), read without probing the streams: opening a file to play it asks them, and the
// playback layer probes the file itself. False when it is not a readable media file.
bool ReadFirstKeyFrameMarks(const QString& path, RecordingFacts* marks);

// The recording questions that need the whole probe: from the extensions carried in the video
// where the file has them, else from the container.
// Begin and end recorder time in milliseconds since 1970 (wall clock).
bool ReadRecorderTimeRange(const QString& path, const MediaFileFacts& facts, uint64_t* beginMs,
                           uint64_t* endMs);

}  // namespace pendula
