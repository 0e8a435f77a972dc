/*
 * Runs ffprobe as a child process, waits for it to end and turns its JSON stream list into a
 * ProbedFile.
 */
#include "MediaFileProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace devicetest {

namespace {

constexpr int kProbeMs = 60000;

}  // namespace

ProbedFile ProbeWithFfprobe(const QString& path)
{
    ProbedFile probed;
    QProcess ffprobe;
    ffprobe.start(
        QStringLiteral("ffprobe"),
        {"-v", "error", "-count_frames", "-show_entries",
         "stream=codec_type,codec_name,nb_read_frames,width,height", "-of", "json", path});
    // A failed start, a run longer than kProbeMs or a non-zero exit code returns the defaults:
    // opened false, empty codec names, zero counts.
    if (!ffprobe.waitForFinished(kProbeMs) || ffprobe.exitCode() != 0) {
        return probed;
    }
    const QJsonArray streams = QJsonDocument::fromJson(ffprobe.readAllStandardOutput())
                                   .object()
                                   .value("streams")
                                   .toArray();
    probed.opened = !streams.isEmpty();
    for (const auto& value : streams) {
        const QJsonObject stream = value.toObject();
        // With several streams of one type, the last one in the list overwrites the earlier
        // values.
        if (stream.value("codec_type").toString() == QLatin1String("video")) {
            probed.videoCodec = stream.value("codec_name").toString();
            // ffprobe writes nb_read_frames as a JSON string, unlike width and height, so it is
            // converted from text.
            probed.videoFrames = stream.value("nb_read_frames").toString().toInt();
            probed.width = stream.value("width").toInt();
            probed.height = stream.value("height").toInt();
        } else if (stream.value("codec_type").toString() == QLatin1String("audio")) {
            probed.audioCodec = stream.value("codec_name").toString();
        }
    }
    return probed;
}

}  // namespace devicetest
