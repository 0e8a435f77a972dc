// Test helper: media made at test time with the ffmpeg command line, for the odd files no shared
// fixture holds (a file with sound only, say).
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Makes `path` with the ffmpeg CLI from `arguments`; false when it fails.
inline bool MakeClip(const QStringList& arguments, const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} +
                               arguments + QStringList{path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}
