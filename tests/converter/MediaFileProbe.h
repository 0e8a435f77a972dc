// Test helper: what ffprobe makes of a written file, every packet decoded.
#pragma once

#include <QString>

namespace devicetest {

struct ProbedFile {
    bool opened = false;
    QString videoCodec;
    QString audioCodec;
    int videoFrames = 0;  // frames ffprobe decoded
    int width = 0;
    int height = 0;
};

ProbedFile ProbeWithFfprobe(const QString& path);

}  // namespace devicetest
