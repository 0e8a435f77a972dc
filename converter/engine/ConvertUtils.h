// Path, size and text helpers that the converter's task tables, runners, pages and main window
// share. Texts are UTF-8; paths use '/'. Stateless; any thread.
#pragma once

#include <cstdint>

#include <QString>

class QWidget;

// The file-name part of `path`; empty for an empty path.
QString GetFileName(const QString& path);
// `path` cut after its last '/' (which stays); empty for an empty path or one without '/'.
QString GetFileDir(const QString& path);
// The text without the extension of its file-name part: a '.' in a folder name is left alone, so
// an extension-less file in a dotted folder keeps its name and its folder.
QString RemoveFileExtension(const QString& path);
// The text of the 256-byte field cut to `position` characters, the last three "...", when it is
// longer; else unchanged. Counts characters, never cutting one in half. The field is not changed.
QString TruncateWithEllipsis(const char* field, int position);
// Size in bytes of a readable file; 0 otherwise and for an empty path.
int64_t GetFileSize(const QString& path);
// "1023 B", "1.00 KB", "1.00 MB", "1.00 GB"; negative sizes as "-5 B".
QString FormatFileSize(int64_t size);
// "HH:mm:ss" of a length in milliseconds (within a day).
QString FormatDuration(int64_t milliseconds);
// A file's average bit rate in kbit/s: its size over the length of its media; 0 when the length
// is unknown.
int32_t AverageBitRateKbps(int64_t bytes, int64_t durationMs);
// The folder the user picks in a folder dialog over `owner`; empty when cancelled, for a null
// owner or an empty title.
QString BrowseForFolder(QWidget* owner, const QString& title);
// UTF-8 bytes of `text` (or the reverse) into `buffer` with a terminating zero. False for a null
// text or buffer, a capacity of 0 or less, or a result that does not fit with its zero.
bool WideToAnsi(const QString* text, char* buffer, int capacity);
bool AnsiToWide(const char* text, QString* buffer, int capacity);
