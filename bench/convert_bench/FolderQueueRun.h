// A folder of short clips converted by the file task table's queue, against the same clips each
// converted on its own by the file runner the queue uses: wall seconds of each way. Qt objects on
// the calling (GUI) thread.
#pragma once

#include <QString>
#include <QStringList>

namespace convertbench {

// The wall seconds the task table takes from its start to its end for `clips` converted into
// `folder` (ending in '/'); negative when a task failed or the queue did not end within a bound.
double QueueSeconds(const QStringList& clips, const QString& folder);

// The sum of the wall seconds of each clip converted alone, start to 100 %; negative on a failure.
double SingleSeconds(const QStringList& clips, const QString& folder);

}  // namespace convertbench
