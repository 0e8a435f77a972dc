// Where a device-stream recording goes: the device address made into one safe file-name
// component, the file a new stream task proposes in the chosen folder, the check that a path stays
// in its folder, and the claim of a started recording's name. Any thread.
#pragma once

#include <QDateTime>
#include <QString>

// `text` as one file-name component: ASCII letters, digits, '.', '_' and '-' stay, every other
// character (separators included) becomes '_', and so do leading dots; "device" for an empty text.
QString SafeFileNameComponent(const QString& text);
// The output file of a new stream task: `folder`, a '/' unless it ends with one, the address as a
// safe component, ".mp4".
QString StreamItemOutputPath(const QString& folder, const QString& address);
// Whether `path` names something inside `folder` (at any depth) once both are cleaned.
bool IsPathInsideFolder(const QString& path, const QString& folder);
// Claims the first file of a recording started at `start`: the task's path without its
// extension, "_yyyyMMddhhmmss", then `extension` (with its dot). When another recording of the
// same second holds that name, a counter follows the time as "-1", "-2", ...: the conversion layer
// names a recording's next files "_1", "_2", ..., so the two recordings' files never meet. Empty
// when no name could be claimed.
QString ClaimStreamRecordingPath(const QString& taskPath, const QDateTime& start,
                                 const QString& extension);
