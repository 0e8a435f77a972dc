// Output names of file tasks that no other task, instance or earlier run can share: a name is
// claimed by creating it empty and exclusively, so two tasks never write one file and an existing
// file is never opened for writing. The conversion layer later moves the finished output over the
// empty claim. Any thread.
#pragma once

#include <QString>

// Claims `stem` + `extension`, else the first free of `stem`_1, `stem`_2, ... + `extension`
// (`separator` in place of '_') whose UTF-8 form is shorter than `fieldBytes`. Empty when no name
// could be claimed (the folder is not writable, or no candidate fits the field).
QString ClaimOutputPath(const QString& stem, const QString& extension, int fieldBytes,
                        QChar separator = QLatin1Char('_'));
// Gives a claim back when nothing was written into it: an empty claimed file is removed, a file
// with content is kept.
void ReleaseEmptyClaim(const QString& path);
// Moves the output of a conversion cut short under a name that says it is a part: its name without
// the extension, "_part", a counter when that is taken (never over another file), the extension.
// The path it is under afterwards: `output` itself when no part name fits `fieldBytes` or the move
// failed.
QString KeepAsPart(const QString& output, int fieldBytes);
