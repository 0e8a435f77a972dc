// Copies of the generated H.264 clip (four seconds) with a container creation time, which is the
// recorder time of such files, for the tests of synchronized playback.
#pragma once

#include <QProcess>
#include <QString>

#include "TestEnv.h"

namespace testenv {

// Writes the copy to `out`; `created` is an ISO 8601 time such as "2024-03-04T05:06:07.000000Z".
// `repeats` plays the clip that many times in a row, for a longer recording.
inline bool StampedCopy(const QString& out, const QString& created, int repeats = 1)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-stream_loop",
                            QString::number(repeats - 1), "-i",
                            QString::fromStdString(Fixture("h264_aac.mp4")), "-c", "copy",
                            "-metadata", "creation_time=" + created, out});
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

}  // namespace testenv
