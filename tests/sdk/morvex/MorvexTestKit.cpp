/*
 * Sets up a transform that reports to a Collector, moves whole files between disk and memory, and
 * counts a file's video frames from the first line ffprobe prints.
 */
#include "MorvexTestKit.h"

#include "RunCommand.h"

#include <fstream>
#include <iterator>

namespace morvextest {

void* CreateTransform(const MediaHeader& header, int target, Collector& collector)
{
    MorvexCreateParam param{&header, 40, target, 0, 0, {}};
    void* handle = nullptr;
    if (MORVEX_Create(&handle, &param) != MORVEX_OK)
        return nullptr;
    // The collector is registered by address and OnPacket casts it back, so it must outlive the
    // callbacks.
    if (MORVEX_RegisterDetailDataCallBack(handle, &Collector::OnPacket, &collector) != MORVEX_OK) {
        // The caller gets only nullptr on this path, so the handle has to be released here.
        MORVEX_Release(handle);
        return nullptr;
    }
    return handle;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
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
    const std::string out = testnet::RunCommand(command);
    // Cuts at the first CR or LF, so "250\r\n" gives "250"; with neither, npos keeps the whole
    // output.
    return out.substr(0, out.find_first_of("\r\n"));
}

int FfprobeVideoFrames(const std::string& path)
{
    const std::string count = CommandOutput(
        "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "
        "-of csv=p=0 '" +
        path + "'");
    // -1 marks no output, apart from a count of 0.
    return count.empty() ? -1 : std::stoi(count);
}

}  // namespace morvextest
