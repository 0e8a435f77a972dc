#include "MapChangingStream.h"

#include <fstream>
#include <iterator>

#include "HlsMedia.h"
#include "TestEnv.h"

namespace testhttp {

std::string MakeMapChangingStream(const std::vector<MapPart>& parts, const std::string& folder)
{
    if (!RunCommand("mkdir -p '" + folder + "'"))
        return {};
    std::ofstream(folder + "/metadata.bin", std::ios::binary) << std::string(500, '\0');
    std::string stream;
    int seconds = 0;
    for (const MapPart& part : parts) {
        std::string command =
            "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
            "testsrc2=size=320x240:rate=25:duration=" +
            std::to_string(part.seconds);
        std::string maps = " -map 0";
        int input = 1;
        if (part.sound) {
            command +=
                " -f lavfi -i sine=sample_rate=44100:duration=" + std::to_string(part.seconds);
            maps += " -map " + std::to_string(input++);
        }
        if (part.metadataPids > 0) {
            command += " -f data -raw_packet_size 100 -i '" + folder + "/metadata.bin'";
            for (int pid = 0; pid < part.metadataPids; ++pid)
                maps += " -map " + std::to_string(input);
        }
        const std::string file = folder + "/part.ts";
        command += maps +
                   " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -bf 2 -c:a aac "
                   "-c:d copy -bsf:d 'setts=ts=" +
                   std::string(part.metadataFirst ? "(N-0.5)/TB" : "N/TB") + "' -t " +
                   std::to_string(part.seconds) + " -output_ts_offset " + std::to_string(seconds) +
                   " -f mpegts '" + file + "'";
        if (!RunCommand(command))
            return {};
        if (part.declaredOnly > 0 &&
            !RunCommand("'" + testenv::BinDir() + "/make_wide_program_map' '" + file + "' '" +
                        file + ".wide' " + std::to_string(part.declaredOnly) + " && mv '" + file +
                        ".wide' '" + file + "'"))
            return {};
        std::ifstream in(file, std::ios::binary);
        stream.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        seconds += part.seconds;
    }
    return stream;
}

int MapChangingSeconds(const std::vector<MapPart>& parts)
{
    int seconds = 0;
    for (const MapPart& part : parts)
        seconds += part.seconds;
    return seconds;
}

}  // namespace testhttp
