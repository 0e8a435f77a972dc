/*
 * Encodes one synthetic clip with ffmpeg and copies the file, so the encoding is paid for once
 * whatever the count.
 */
#include "GridClips.h"

#include <QFile>
#include <QProcess>

namespace bench {

QStringList MakeGridClips(const QTemporaryDir& dir, int count, int seconds)
{
    const QString clip = dir.filePath("grid720.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                            "-i", QString("testsrc2=size=1280x720:rate=25:duration=%1").arg(seconds),
                            "-c:v", "libx264", "-preset", "veryfast", "-g", "25", "-bf", "2",
                            "-pix_fmt", "yuv420p", clip});
    // Allows 30 minutes, as waitForFinished would otherwise give up after 30 seconds.
    if (!ffmpeg.waitForFinished(30 * 60 * 1000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0)
        return {};
    QStringList copies;
    for (int i = 0; i < count; ++i) {
        copies << dir.filePath(QString("grid720_%1.mp4").arg(i));
        // QFile::copy does not overwrite, so a copy left in the directory by an earlier call makes
        // this one fail.
        if (!QFile::copy(clip, copies.back()))
            return {};
    }
    return copies;
}

}  // namespace bench
