// Why a local file the play window could not open failed, in words a user can act on: it is
// missing, it cannot be read, it is no media at all, it holds sound only, or it looks like media
// but is damaged or cut short. Reads only the file itself; GUI thread or any other.
#pragma once

#include <QString>

struct OpenFailureReason {
    const char* key;      // language key
    const char* english;  // its English text
};

// The reason for `path`, which the play window refused to open.
OpenFailureReason ReasonOpenFailed(const QString& path);
