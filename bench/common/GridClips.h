// The media of the grid benchmarks: a 1280x720 25 fps H.264 clip (a key picture a second, B
// pictures) made by the ffmpeg CLI, and one copy of it per window, so that no two windows share
// a file.
#pragma once

#include <QStringList>
#include <QTemporaryDir>

namespace bench {

// The paths of `count` copies in `dir`; empty when ffmpeg or a copy failed.
QStringList MakeGridClips(const QTemporaryDir& dir, int count, int seconds);

}  // namespace bench
