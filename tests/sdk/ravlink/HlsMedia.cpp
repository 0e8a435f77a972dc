/*
 * Cuts a fixture into HLS segments with ffmpeg, loads them into memory and derives a live playlist
 * from the finished one. The folder on disk is needed only while this runs.
 */
#include "HlsMedia.h"

#include <cstdlib>
#include <sstream>

#include "TestEnv.h"
#include "TestHttpServer.h"

namespace testhttp {

bool RunCommand(const std::string& command)
{
    return std::system(command.c_str()) == 0;  // NOLINT(concurrency-mt-unsafe): a test helper
}

const HlsMedia& HlsMedia::Get()
{
    // A function-local static is initialised once even when threads race to it, so a failed
    // attempt is not repeated either.
    static const HlsMedia media = [] {
        HlsMedia made;
        char folder[] = "/tmp/ravlink_hls_XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return made;
        const std::string dir = folder;
        if (!RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y -i '" +
                        testenv::Fixture("h264_aac.mp4") +
                        "' -c copy -f hls -hls_time 1 -hls_list_size 0 -hls_playlist_type vod "
                        "-hls_segment_filename '" +
                        dir + "/seg%d.ts' '" + dir + "/index.m3u8'"))
            return made;
        // Read before the folder is removed.
        made.files = TestHttpServer::ReadFolder(dir);
        RunCommand("rm -rf '" + dir + "'");
        std::istringstream lines(made.files["/index.m3u8"]);
        for (std::string line; std::getline(lines, line);) {
            // rfind from position 0 matches only at the line's start, so just these two tags are
            // dropped.
            if (line.rfind("#EXT-X-ENDLIST", 0) != 0 && line.rfind("#EXT-X-PLAYLIST-TYPE", 0) != 0)
                made.livePlaylist += line + "\n";
        }
        return made;
    }();
    return media;
}

}  // namespace testhttp
