// Clips the tests make with the ffmpeg CLI: the test pattern at a size and length of their own, and
// copies of the generated H.264 clip (four seconds) with a container creation time, which is the
// recorder time of such files, for the tests of synchronized playback.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "TestEnv.h"

namespace testenv {

// Writes to `out` `seconds` of the moving test pattern at `size` ("1280x720"), 25 pictures a second
// in H.264 with a key picture every second.
inline bool PatternClip(const QString& out, const QString& size, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  QString("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds), "-c:v",
                  "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", out});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// Writes to `out` the clip `source` played `repeats` times in a row, with `extra` output options.
inline bool LoopedCopy(const QString& source, const QString& out, int repeats,
                       const QStringList& extra = {})
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-stream_loop",
                             QString::number(repeats - 1), "-i", source, "-c", "copy"} +
                     extra + QStringList{out});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// Writes the copy to `out`; `created` is an ISO 8601 time such as "2024-03-04T05:06:07.000000Z".
// `repeats` plays the clip that many times in a row, for a longer recording.
inline bool StampedCopy(const QString& out, const QString& created, int repeats = 1)
{
    return LoopedCopy(QString::fromStdString(Fixture("h264_aac.mp4")), out, repeats,
                      {"-metadata", "creation_time=" + created});
}

}  // namespace testenv
