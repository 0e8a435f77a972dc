// Names of saved pictures: "picture<date>_<time><ms>_<window>.bmp" or ".jpeg" in the capture
// folder, and their exclusive creation, so that two windows, or two pictures of one millisecond,
// never write over each other or over a file already there.
#pragma once

#include <QDateTime>
#include <QString>

class CaptureFileName {
public:
    // The wanted path of a picture taken at `when` by window `wndIndex`: type 0 BMP, else JPEG.
    static QString Make(const QString& folder, int picType, int wndIndex, const QDateTime& when);
    // Creates `wanted` empty, or when it exists "<name>_1<ext>", "<name>_2<ext>"... and returns the
    // path created; empty when none can be created (a missing or read-only folder).
    static QString Reserve(const QString& wanted);
};
