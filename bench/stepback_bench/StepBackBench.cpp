// stepback_bench [--cores LIST] [--group-seconds N] [--container mp4|ps|ts]
// Makes a 720p25 H.264 clip (MP4 by default) with the ffmpeg tool, a key picture every N seconds
// (20 by default), opens it in a port without display, plays into the second group and pauses some
// 175 pictures past its key picture, as a user stops at an incident, then steps back 20 times. The
// first step decodes the group from its key picture; the steps after it must come from what that
// kept. Compares the first step's wall time with the ffmpeg tool decoding the same pictures from
// the same key picture (`-ss` to it, `-frames:v`, `-f null`), both with their decoders' own thread
// counts, the sides taking turns, three runs each, and prints the further steps' median and
// worst time of each run. Goals: first_step_ratio_vs_ffmpeg <= 1.2, further steps under 50 ms.
// --cores pins the run (and ffmpeg) to those cores ("2-3"). Build in Release.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CorePinning.h"
#include "Kinetra.h"
#include "PeerComparison.h"
#include "SideRuns.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 25;
constexpr uint32_t kPastKey = 175;  // where the pause lands, counted from the key picture
constexpr int kFurtherSteps = 20;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs a program with its output to /dev/null and waits; false when it failed.
bool Run(const std::vector<std::string>& args)
{
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0) {
            _exit(127);
        }
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The ffmpeg muxer of a container named by its file extension.
std::string MuxerOf(const std::string& container)
{
    return container == "ps" ? "mpeg" : container == "ts" ? "mpegts" : container;
}

bool MakeClip(const std::string& path, const std::string& container, int groupSeconds)
{
    const std::string group = std::to_string(groupSeconds * kRate);
    return Run({"ffmpeg",
                "-hide_banner",
                "-loglevel",
                "error",
                "-nostdin",
                "-y",
                "-f",
                "lavfi",
                "-i",
                "testsrc2=size=1280x720:rate=25:duration=" + std::to_string(groupSeconds * 2),
                "-c:v",
                "libx264",
                "-preset",
                "veryfast",
                "-pix_fmt",
                "yuv420p",
                "-bf",
                "2",
                "-g",
                group,
                "-keyint_min",
                group,
                "-sc_threshold",
                "0",
                "-f",
                MuxerOf(container),
                path});
}

void OnFileRef(int32_t, void* user)
{
    static_cast<std::atomic<bool>*>(user)->store(true);
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds bound = std::chrono::seconds(60))
{
    const auto end = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct StepFigures {
    double firstMs = -1;
    uint32_t decoded = 0;  // pictures the first step decodes: its key picture up to its target
    std::vector<double> furtherMs;
};

// Our side: the pause lands past the key picture of the second group by playing into it, so
// that nothing of the group is kept from before, as when a user stops playback.
StepFigures OurSteps(const std::string& clip, uint32_t key)
{
    StepFigures figures;
    int32_t port = -1;
    std::atomic<bool> indexed{false};
    if (Kntr4_GetPort(&port) == 0) {
        return figures;
    }
    const bool ready = Kntr4_SetFileRefCallBack(port, &OnFileRef, &indexed) != 0 &&
                       Kntr4_OpenFile(port, clip.c_str()) != 0 &&
                       WaitFor([&] { return indexed.load(); }) && Kntr4_Play(port, nullptr) != 0 &&
                       Kntr4_SetCurrentFrameNum(port, key + kPastKey - 12) &&
                       Kntr4_Pause(port, 0) != 0 &&
                       WaitFor([&] { return Kntr4_GetCurrentFrameNum(port) >= key + kPastKey; }) &&
                       Kntr4_Pause(port, 1) != 0;
    if (ready) {
        figures.decoded = Kntr4_GetCurrentFrameNum(port) - key;
        auto start = Clock::now();
        if (Kntr4_OneByOneBack(port) != 0) {
            figures.firstMs = MsSince(start);
        }
        for (int i = 0; i < kFurtherSteps && figures.firstMs >= 0; ++i) {
            const uint32_t before = Kntr4_GetCurrentFrameNum(port);
            start = Clock::now();
            if (Kntr4_OneByOneBack(port) == 0 || Kntr4_GetCurrentFrameNum(port) + 1 != before) {
                figures.firstMs = -1;  // a step that failed or missed its picture
            }
            figures.furtherMs.push_back(MsSince(start));
        }
    }
    Kntr4_Stop(port);
    Kntr4_CloseFile(port);
    Kntr4_FreePort(port);
    return figures;
}

double PeerMs(const std::string& clip, uint32_t key, uint32_t pictures)
{
    const auto start = Clock::now();
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", static_cast<double>(key) / kRate);
    const bool ok = Run({"ffmpeg", "-hide_banner", "-nostdin", "-ss", at, "-i", clip, "-an",
                         "-frames:v", std::to_string(pictures), "-f", "null", "-"});
    return ok ? MsSince(start) : -1;
}

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int groupSeconds = 20;
    std::string coreList;
    std::string container = "mp4";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--group-seconds") == 0 && i + 1 < argc) {
            groupSeconds = std::max(8, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--cores") == 0 && i + 1 < argc) {
            coreList = argv[++i];
        } else if (std::strcmp(argv[i], "--container") == 0 && i + 1 < argc) {
            container = argv[++i];
        }
    }
    if (!coreList.empty() && !bench::PinToCores(bench::ParseCores(coreList))) {
        std::fprintf(stderr, "stepback_bench: cannot pin to cores %s\n", coreList.c_str());
        return 1;
    }
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("stepback_bench_" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dir);
    const std::string clip = dir + "/group." + container;
    if (!MakeClip(clip, container, groupSeconds)) {
        std::fprintf(stderr, "stepback_bench: cannot make the clip with ffmpeg\n");
        return 1;
    }
    const auto key = static_cast<uint32_t>(groupSeconds * kRate);
    std::printf("group_s=%d container=%s%s%s\n", groupSeconds, container.c_str(),
                coreList.empty() ? "" : " pinned=", coreList.c_str());
    uint32_t decoded = kPastKey;
    std::vector<double> further;
    bench::PeerComparison first(
        {"ours_first_step_ms", "ffmpeg_group_decode_ms", "first_step_ratio_vs_ffmpeg"});
    const bool done = first.Run(
        [&] {
            const StepFigures figures = OurSteps(clip, key);
            decoded = std::max<uint32_t>(decoded, figures.decoded);
            std::printf("further_steps_ms median=%.2f worst=%.2f\n", Median(figures.furtherMs),
                        figures.furtherMs.empty() ? -1.0
                                                  : *std::max_element(figures.furtherMs.begin(),
                                                                      figures.furtherMs.end()));
            further.insert(further.end(), figures.furtherMs.begin(), figures.furtherMs.end());
            return figures.firstMs;
        },
        [&] { return PeerMs(clip, key, decoded); }, bench::PeerComparison::kRounds,
        bench::PeerComparison::Order::Alternating);
    std::printf("pictures_decoded_by_first_step=%u\n", decoded);
    std::printf("further_step_ms_median=%.2f further_step_ms_worst=%.2f\n", Median(further),
                further.empty() ? -1.0 : *std::max_element(further.begin(), further.end()));
    std::filesystem::remove_all(dir);
    return done ? 0 : 1;
}
