// Output names of file tasks that no other task, instance or earlier run can share: a name that no
// file holds is claimed by creating an empty file beside it (the name and ".part") exclusively, so
// two tasks never write one file and an existing file is never opened for writing. Nothing is
// under the name itself until the conversion layer moves the finished output there: a conversion
// killed part-way leaves nothing that looks finished. Any thread.
#pragma once

#include <QString>

// Claims `stem` + `extension`, else the first free of `stem`_1, `stem`_2, ... + `extension`
// (`separator` in place of '_') whose UTF-8 form is shorter than `fieldBytes`. Empty when no name
// could be claimed (the folder is not writable, or no candidate fits the field).
QString ClaimOutputPath(const QString& stem, const QString& extension, int fieldBytes,
                        QChar separator = QLatin1Char('_'));
// Gives a claim back once its conversion has ended: the empty file beside the name is removed,
// and so is an empty file under the name; a file with content is kept.
void ReleaseEmptyClaim(const QString& path);
// Moves the output of a conversion cut short under a name that says it is a part: its name without
// the extension, "_part", a counter when that is taken (never over another file), the extension.
// The path it is under afterwards: `output` itself when no part name fits `fieldBytes` or the move
// failed.
QString KeepAsPart(const QString& output, int fieldBytes);
