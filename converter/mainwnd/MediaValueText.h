// The seven texts of the media information panel for a task's source or target parameters, in
// the panel's row order: video format, video bit rate, resolution, frame rate, audio format,
// sample rate, audio bit rate. Bit rates read in kbit/s.
#pragma once

#include <QStringList>
#include <functional>

#include "ConvertTaskRecords.h"

struct MediaNames {
    std::function<QString(int)> video;  // the engine's name of a video codec index
    std::function<QString(int)> audio;  // ... of an audio codec index
    QString unknown;  // the text for a missing, non-positive or implausible value
};

// The target's texts; the video values fall back to the source's where the target has none.
QStringList TargetValueTexts(const MEDIA_PARA& source, const MEDIA_PARA& target,
                             const MediaNames& names);
QStringList SourceValueTexts(const MEDIA_PARA& source, const MediaNames& names);
// "%.4f" below 1, else "%.1f".
QString FrameRateText(float rate);
