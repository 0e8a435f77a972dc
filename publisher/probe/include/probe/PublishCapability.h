// Whether the stream server can publish a source's media by a protocol: the constant tables of
// accepted system format, video and audio combinations per protocol, the check over them, and
// the check of a local file through the media probe.
#pragma once

#include <cstdint>

#include "probe/ProbeRecords.h"

namespace mediaprobe {

// Check results.
enum PublishCheck : int {
    PUBLISH_CHECK_WITH_AUDIO = 0,  // accepted whole: the video and its audio, if it has any
    PUBLISH_CHECK_VIDEO_ONLY = 1,  // accepted; the video is published without the audio it has
    PUBLISH_CHECK_NO_ROW = 2,
    PUBLISH_CHECK_BAD_TYPE = 3,
    PUBLISH_CHECK_NOT_RECOGNISED = 4,  // the probe does not recognise the file
    PUBLISH_CHECK_AUDIO = 5,           // the protocol does not take the audio codec
    PUBLISH_CHECK_SYSTEM = 259,        // no protocol takes the system format
};

// Any thread.
int CheckPublishCompat(uint16_t systemFormat, uint16_t videoCodec, uint16_t audioCodec,
                       int publishType);
// Whether a check result lets the source be published (with or without its audio).
bool IsPublishAccepted(int check);

// Probes the file at `path` (UTF-8) and checks its media. Any thread: probes are serialised.
int DetectLocalFile(const char* path, int publishType);
// What the probe finds in the file at `path` (UTF-8); false when it recognises nothing. Any
// thread: probes are serialised.
bool ProbeLocalFile(const char* path, ProbeResult* result);

}  // namespace mediaprobe
