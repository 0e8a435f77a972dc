// HLS media for the stream-client tests, cut by the ffmpeg CLI from a generated fixture into a
// fresh folder: a finished (VOD) playlist with one-second segments.
#pragma once

#include <map>
#include <string>

namespace testhttp {

struct HlsMedia {
    // Made once per process from testenv::Fixture("h264_aac.mp4"); empty files when ffmpeg failed.
    static const HlsMedia& Get();

    std::map<std::string, std::string> files;  // "/index.m3u8" and its segments
    // The same playlist without its end mark and type, as a live stream that stopped growing.
    std::string livePlaylist;
};

// Runs a command line through the shell; true when it exits with 0.
bool RunCommand(const std::string& command);

}  // namespace testhttp
