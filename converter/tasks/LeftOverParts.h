// What conversions cut off by the end of the program (a kill, a power cut) leave in an output
// folder: the conversion layer's temporary output ("<name>.part-" and eight hex digits), which no
// player opens since it was never finished, and the empty claim of its name ("<name>.part").
// A temporary output that a running conversion writes is locked by it and never counts. Any
// thread.
#pragma once

#include <QString>
#include <QStringList>

// The temporary outputs in `folder` that no running conversion holds, sorted.
QStringList FindLeftOverParts(const QString& folder);
// Removes those `parts` that no conversion holds, with their names' empty claims; the number
// removed.
int RemoveLeftOverParts(const QStringList& parts);
