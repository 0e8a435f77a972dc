#include "MorvexTestKit.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace morvextest {

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string CommandOutput(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    char line[512] = {};
    std::string out;
    if (fgets(line, sizeof line, pipe) != nullptr)
        out = line;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

int FfprobeVideoFrames(const std::string& path)
{
    const std::string count = CommandOutput(
        "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "
        "-of csv=p=0 '" +
        path + "'");
    return count.empty() ? -1 : std::stoi(count);
}

}  // namespace morvextest
