// Whether a local recording can be published over a protocol, decided as its task decides it:
// the probe and the capability table, the shared library's file check, and whether the stream
// transform can start from the file. The new-task dialog asks it before a task exists. Any thread.
#pragma once

#include <QString>

// The task's detection code for the file and the publish type: 0 or 1 when it can be published,
// else the reason it cannot (a check code, kDetFileMissing, kDetCannotOpen, kDetEncrypted,
// kDetNoTransform).
int CheckLocalFile(const QString& path, int publishType);
