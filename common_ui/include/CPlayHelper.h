// The player's and the publisher's helpers on recorder times, file paths, media files and texts.
// Stateless; any thread (SetTextLabelElidedText: GUI thread).
//
// Recorder times are wall-clock fields without a time zone; they are compared and counted as such.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

#include "FileAnalysisInfo.h"
#include "FileInfoSync.h"
#include "Kinetra.h"

class QLabel;

// The steps of the synchronized-play ruler; only the minute is a step of this library.
enum RulerGradeType { RULER_GRADE_MINUTE = 4 };

class CPlayHelper {
public:
    // --- recorder times ---
    // Valid calendar date and clock time, year 1970 to 9999.
    static bool IsSystemTimeValid(const KNTR4_SYSTEM_TIME* time);
    // Milliseconds since 1970-01-01 00:00:00.000 of the fields; 0 for an invalid time.
    static uint64_t GetGlobalTimeStamp(const KNTR4_SYSTEM_TIME* time);
    // True when a lies before b; equal times and invalid ones give false.
    static bool IsOneTimeEarly(const KNTR4_SYSTEM_TIME* a, const KNTR4_SYSTEM_TIME* b);
    // The milliseconds (seconds) from a to b; 0 when b is not after a or a time is invalid.
    static uint64_t GetTimeSpanMS(const KNTR4_SYSTEM_TIME* a, const KNTR4_SYSTEM_TIME* b);
    static uint64_t GetTimeSpan_Second(const KNTR4_SYSTEM_TIME* a, const KNTR4_SYSTEM_TIME* b);
    // Calendar days from a's date to b's date; 0 on the same day or when b's date is earlier.
    static int GetTimeSpan_Day(const KNTR4_SYSTEM_TIME* a, const KNTR4_SYSTEM_TIME* b);
    // Moves `time` one step of `gradeType` on, carrying into hours, days, months and years.
    static bool AddGlobalTime(KNTR4_SYSTEM_TIME* time, int gradeType);
    // The time at `fraction` (0..1) of begin..end; false for a fraction outside 0..1, invalid
    // times or an end before the begin.
    static bool GetGlobalTimeByPrecent(double fraction, KNTR4_SYSTEM_TIME* out,
                                       const KNTR4_SYSTEM_TIME* begin,
                                       const KNTR4_SYSTEM_TIME* end);
    // The fraction (0..1) of `time` within begin..end; false outside the range, for an empty range
    // or invalid times.
    static bool GetPrecentByGlobalTime(const KNTR4_SYSTEM_TIME* time, double& fraction,
                                       const KNTR4_SYSTEM_TIME* begin,
                                       const KNTR4_SYSTEM_TIME* end);

    // --- paths and files ---
    static bool IsFileExist(QString path, bool* exists);
    // A local file the player takes as media: a known media extension or our media header.
    static bool CheckFile(QString path);
    static bool GetFileDiskSize(QString path, uint64_t& size);
    // Bytes free for this user on the file system of `folder` (or of its nearest existing parent).
    static bool GetDiskFreeSpaceW(QString folder, uint64_t* freeBytes);
    static QString GetFileNameFormPath(QString path);
    // The folder part, without a trailing separator.
    static QString GetFolderFromPath(QString path);
    // `name` (which may hold a sub-folder, '\' read as '/') inside `folder`, one separator between.
    static QString LinkFolderAndFileName(QString folder, QString name);

    // --- media files ---
    // The answers below come from the file itself; false when it cannot be read as media (the
    // flags are then left as they were).
    static bool IsEncryption(QString path, bool* encrypted);
    // Whether the file is a fisheye (panoramic) recording.
    static bool IsSRFile(QString path, bool* isFisheye);
    static bool GetFileGlobalTimeRange(QString path, FILE_INFO_SYNC* range);
    static bool AnalyzeFileInfo(QString path, _FA_FILE_INFO_* info);
    // Whether the recordings can play in step on one recorder-time scale: every file has a time
    // range and the scale spans at most kMaxSyncDays. Then `ranges` holds each file's range in
    // list order, `range1` the range of the file that begins first and `range2` of the one that
    // ends last.
    static bool IsSynchronizeFiles(const QStringList& paths, FILE_INFO_SYNC* range1,
                                   FILE_INFO_SYNC* range2, std::vector<FILE_INFO_SYNC>& ranges);
    static constexpr int kMaxSyncDays = 31;

    // --- texts ---
    // `text` as UTF-8 with a closing zero into `buffer`; false, writing nothing, when it does not
    // fit.
    static bool UnicodeToAscii(const QString& text, char* buffer, int bufferSize);
    // Up to 1024 characters of the UTF-8 `text`.
    static bool AsciiToUnicode(const char* text, QString& out);
    static constexpr int kMaxTextCharacters = 1024;
    // Shows `text` on `label`, elided at the right when it is wider than the label.
    static bool SetTextLabelElidedText(QLabel* label, QString text);
};
