// Where a local recording's publishing starts: the media header its transform is made from and
// the offset its data begins at. A recording carries its own header; a stream without one (a
// plain transport or program stream) gets the header that the probe's findings make, and its
// data starts at its first byte.
#pragma once

#include <QString>

#include <cstdio>

#include "media/MediaHeader.h"

struct LocalFileStart {
    MediaHeader header;
    long dataOffset = 0;
};

// Reads the start of `file`, open at `path`, and leaves it at the data; false when the file has
// neither a header nor a stream the probe recognises.
bool ReadLocalFileStart(std::FILE* file, const QString& path, LocalFileStart* start);
// Whether the stream transform starts from `header`.
bool TransformStartsFrom(const MediaHeader& header);
