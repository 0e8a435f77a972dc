// convert_bench [--seconds N]
// Makes a recording with the ffmpeg tool (1080p25 H.264 without B pictures, G.711 A-law, 60 s by
// default), then times two jobs done by the conversion layer and by the ffmpeg tool, alternately,
// three times each, and prints the ratios of the median wall times (ours / ffmpeg's):
//   remux_ratio_vs_ffmpeg=      the recording copied into AVI
//   transcode_ratio_vs_ffmpeg=  the video re-encoded by libx264 (veryfast, 2000 kbit/s, a key
//                               frame every 2 s), the sound copied, into AVI
// Goal: both at most 1.05. Build in Release.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Trevox.h"
#include "stream_server/RunCommand.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;
constexpr int32_t kAvi = 7;
constexpr int32_t kH264 = 0x100;
constexpr int32_t kAlaw = 0x7111;
constexpr int32_t kTranscodeKbps = 2000;

// Runs the ffmpeg tool with `args` (quoted for the shell, which sees only our own paths) and says
// whether it made `output`.
bool RunFfmpeg(const std::vector<std::string>& args, const std::string& output)
{
    std::filesystem::remove(output);
    std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y";
    for (const std::string& arg : args) {
        command += " '" + arg + "'";
    }
    testnet::RunCommand(command + " " + "'" + output + "' </dev/null");
    return std::filesystem::exists(output) && std::filesystem::file_size(output) > 0;
}

bool MakeRecording(const std::string& path, int seconds)
{
    const std::string duration = std::to_string(seconds);
    return RunFfmpeg(
        {"-f",   "lavfi",    "-i",       "testsrc2=size=1920x1080:rate=25:duration=" + duration,
         "-f",   "lavfi",    "-i",       "sine=frequency=440:sample_rate=8000:duration=" + duration,
         "-c:v", "libx264",  "-preset",  "veryfast",
         "-g",   "50",       "-bf",      "0",
         "-b:v", "4000k",    "-pix_fmt", "yuv420p",
         "-c:a", "pcm_alaw", "-shortest"},
        path);
}

// Seconds our layer takes for the job; negative on failure.
double OursSeconds(const std::string& source, const std::string& target, bool transcode)
{
    MEDIA_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.dwSysFormat = kAvi;
    info.dwHasVideo = 1;
    info.dwVideoCodec = kH264;
    info.dwHasAudio = 1;
    info.dwAudioCodec = kAlaw;
    info.wAudioChannels = 1;
    info.wBitsPerSample = 16;
    info.dwVideoBitRate = transcode ? kTranscodeKbps : 0;
    TVX_HANDLE handle = TVX_CreateHandle();
    const auto start = Clock::now();
    float progress = 0.0f;
    bool ok = TVX_SetTargetMediaInfo(handle, &info) == 0 &&
              TVX_Start(handle, source.c_str(), target.c_str()) == 0;
    while (ok && progress < 1.0f) {
        ok = TVX_GetProgress(handle, &progress) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    TVX_DestroyHandle(handle);
    return ok ? seconds : -1.0;
}

double FfmpegSeconds(const std::string& source, const std::string& target, bool transcode)
{
    std::vector<std::string> args = {"-i", source};
    if (transcode) {
        args.insert(args.end(),
                    {"-c:v", "libx264", "-preset", "veryfast", "-b:v",
                     std::to_string(kTranscodeKbps) + "k", "-g", "50", "-bf", "0", "-c:a", "copy"});
    } else {
        // AVI holds H.264 in Annex B, as our layer writes it.
        args.insert(args.end(), {"-c", "copy", "-bsf:v", "h264_mp4toannexb"});
    }
    const auto start = Clock::now();
    const bool ok = RunFfmpeg(args, target);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ok ? seconds : -1.0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Our side and ffmpeg's alternately, three times each; the ratio of the medians, or -1.
double Ratio(const std::string& source, const std::filesystem::path& dir, bool transcode,
             const char* name)
{
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int run = 0; run < kRuns; ++run) {
        const double a = OursSeconds(source, (dir / "ours.avi").string(), transcode);
        const double b = FfmpegSeconds(source, (dir / "ffmpeg.avi").string(), transcode);
        if (a < 0 || b <= 0) {
            std::fprintf(stderr, "%s: a run failed\n", name);
            return -1.0;
        }
        std::fprintf(stderr, "%s run %d: ours %.2f s, ffmpeg %.2f s\n", name, run + 1, a, b);
        ours.push_back(a);
        theirs.push_back(b);
    }
    return Median(ours) / Median(theirs);
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("convert_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string source = (dir / "recording.mkv").string();
    if (!MakeRecording(source, seconds)) {
        std::fprintf(stderr, "could not make the recording\n");
        return 1;
    }
    const double remux = Ratio(source, dir, false, "remux");
    const double transcode = Ratio(source, dir, true, "transcode");
    std::printf("remux_ratio_vs_ffmpeg=%.3f\n", remux);
    std::printf("transcode_ratio_vs_ffmpeg=%.3f\n", transcode);
    std::filesystem::remove_all(dir);
    return remux > 0 && transcode > 0 ? 0 : 1;
}
