// A camera's transport stream whose program map changes while it sends, made by ffmpeg at test
// time: parts written on one time line, each with its own map (pictures on PID 0x100, sound
// 0x101, a camera's metadata as private data from 0x102 on), joined end to end.
#pragma once

#include <string>
#include <vector>

namespace testhttp {

struct MapPart {
    int seconds;                 // 320x240 H.264 with B pictures at 25 a second
    bool sound;                  // 44.1 kHz AAC beside the pictures
    int metadataPids;            // streams of private data, a 100-byte packet each second
    bool metadataFirst = false;  // the first metadata half a second ahead of the pictures
    // When above 0, the map lists this many more streams of private data, none of them sent, as
    // a recorder that declares a stream for every input it may carry does.
    int declaredOnly = 0;
};

// The joined parts, empty when ffmpeg failed; `folder` holds the files made meanwhile.
std::string MakeMapChangingStream(const std::vector<MapPart>& parts, const std::string& folder);

// The seconds the parts last.
int MapChangingSeconds(const std::vector<MapPart>& parts);

}  // namespace testhttp
