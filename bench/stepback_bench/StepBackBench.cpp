// stepback_bench [--cores LIST] [--group-seconds N] [--container mp4|ps|ts] [--ports N]
//                [--height 720|1080]
// Makes a 25 fps H.264 clip (720p and MP4 by default) with the ffmpeg tool, a key picture every N
// seconds (20 by default), opens it in `ports` ports without display (1 by default), plays each
// into the second group and pauses it some 175 pictures past its key picture, as a user stops at
// an incident, then steps back once in each port in turn and 20 more times in each. The first
// step decodes the group from its key picture; the steps after it must come from what that kept.
// Compares the first step's wall time (the median over the ports) with the ffmpeg tool decoding
// the same pictures from the same key picture (`-ss` to it, `-frames:v`, `-f null`), both with
// their decoders' own thread counts, the sides taking turns, three runs each, and prints the
// further steps' median and worst time and the process's resident memory once every port
// stepped (stepback_rss_mb=, the median of the runs, and the peak). Goals:
// first_step_ratio_vs_ffmpeg <= 1.2, further steps under 50 ms, and with 16 ports of 1080p the
// process within about 1 GB. Then each port, paused there again, seeks to the middle of the first
// group, against the ffmpeg tool decoding from its key picture to that one (seek_ratio_vs_ffmpeg,
// goal <= 1.2). --cores pins the run (and ffmpeg) to those cores ("2-3"). Build in
// Release.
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
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CorePinning.h"
#include "HeapPolicy.h"
#include "Kinetra.h"
#include "PeerComparison.h"
#include "SideRuns.h"
#include "fixtures/H264ClipArgs.h"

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

bool MakeClip(const std::string& path, const std::string& container, int groupSeconds, int height)
{
    const std::string source =
        fixtures::PatternSource(height == 1080 ? "1920x1080" : "1280x720", groupSeconds * 2);
    return Run(fixtures::H264ClipArgs({source, container, groupSeconds * kRate}, path));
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

// The process's resident memory in MB, now ("VmRSS:") or at its peak ("VmHWM:").
double ResidentMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) {
            return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
        }
    }
    return -1;
}

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct StepFigures {
    double firstMs = -1;  // the median over the ports
    double worstFirstMs = -1;
    uint32_t decoded = 0;  // pictures a first step decodes: its key picture up to its target
    std::vector<double> furtherMs;
    double residentMb = -1;  // once every port stepped
};

// One port paused past the key picture of the second group by playing into it from there, so
// that nothing of the group is kept from before, as when a user stops playback; false when it
// failed. The seek to the key picture decodes that one picture only: a longer one could outlast
// the bound its caller waits for on a loaded machine, and be given up.
bool PauseInGroup(int32_t port, const std::string& clip, uint32_t key, std::atomic<bool>& indexed)
{
    const auto reached = [port](uint32_t number) {
        return WaitFor([=] { return Kntr4_GetCurrentFrameNum(port) >= number; },
                       std::chrono::seconds(300));
    };
    if (Kntr4_SetFileRefCallBack(port, &OnFileRef, &indexed) == 0 ||
        Kntr4_OpenFile(port, clip.c_str()) == 0 || !WaitFor([&] { return indexed.load(); }) ||
        Kntr4_Play(port, nullptr) == 0) {
        return false;
    }
    return Kntr4_SetCurrentFrameNum(port, key) != 0 && reached(key) && Kntr4_Pause(port, 0) != 0 &&
           reached(key + kPastKey) && Kntr4_Pause(port, 1) != 0;
}

// One step back in `port`, in `ms` until its picture is shown; false when it never was (a step
// that outlasts the bound its caller waits for is given up).
bool TimedStep(int32_t port, double& ms)
{
    const uint32_t before = Kntr4_GetCurrentFrameNum(port);
    const auto start = Clock::now();
    const bool shown =
        Kntr4_OneByOneBack(port) != 0 && Kntr4_GetCurrentFrameNum(port) + 1 == before;
    ms = MsSince(start);
    if (!shown) {
        std::fprintf(stderr, "stepback_bench: a step back failed, error %u\n",
                     Kntr4_GetLastError(port));
    }
    return shown;
}

// `count` ports, each paused in the second group by PauseInGroup, for as long as it lives.
class PausedPorts {
public:
    PausedPorts(const std::string& clip, uint32_t key, int count)
        : m_ports(count, -1), m_indexed(count)
    {
        for (int i = 0; i < count && m_ready; ++i) {
            m_ready = Kntr4_GetPort(&m_ports[i]) != 0 &&
                      PauseInGroup(m_ports[i], clip, key, m_indexed[i]);
        }
    }
    ~PausedPorts()
    {
        for (const int32_t port : m_ports) {
            if (port >= 0) {
                Kntr4_Stop(port);
                Kntr4_CloseFile(port);
                Kntr4_FreePort(port);
            }
        }
    }
    PausedPorts(const PausedPorts&) = delete;
    PausedPorts& operator=(const PausedPorts&) = delete;

    bool Ready() const { return m_ready; }
    int32_t operator[](int i) const { return m_ports[i]; }

private:
    std::vector<int32_t> m_ports;
    std::vector<std::atomic<bool>> m_indexed;
    bool m_ready = true;
};

// Our side: every port pauses in the group, then steps back once in each port in turn, then
// further steps in each.
StepFigures OurSteps(const std::string& clip, uint32_t key, int portCount)
{
    StepFigures figures;
    const PausedPorts ports(clip, key, portCount);
    bool ready = ports.Ready();
    std::vector<double> firstMs;
    for (int i = 0; i < portCount && ready; ++i) {
        figures.decoded = std::max(figures.decoded, Kntr4_GetCurrentFrameNum(ports[i]) - key);
        firstMs.push_back(0);
        ready = TimedStep(ports[i], firstMs.back());
    }
    for (int i = 0; i < portCount && ready; ++i) {
        for (int step = 0; step < kFurtherSteps && ready; ++step) {
            figures.furtherMs.push_back(0);
            ready = TimedStep(ports[i], figures.furtherMs.back());
        }
    }
    if (ready) {
        figures.firstMs = Median(firstMs);
        figures.worstFirstMs = *std::max_element(firstMs.begin(), firstMs.end());
        figures.residentMb = ResidentMb("VmRSS:");
    }
    return figures;
}

// A seek of `port` to picture `target`, in `ms` until its picture is shown; false when it never
// was (a seek that outlasts the bound its caller waits for is given up).
bool TimedSeek(int32_t port, uint32_t target, double& ms)
{
    const auto start = Clock::now();
    const bool shown =
        Kntr4_SetCurrentFrameNum(port, target) != 0 && Kntr4_GetCurrentFrameNum(port) == target;
    ms = MsSince(start);
    if (!shown) {
        std::fprintf(stderr, "stepback_bench: a seek failed, error %u\n", Kntr4_GetLastError(port));
    }
    return shown;
}

// Our side of the seek: every port pauses in the second group as for the steps, then seeks in
// turn to `target`, in the middle of the first group, where nothing is kept from before; the
// median over the ports.
double OurSeeks(const std::string& clip, uint32_t key, uint32_t target, int portCount)
{
    const PausedPorts ports(clip, key, portCount);
    bool ready = ports.Ready();
    std::vector<double> seekMs;
    for (int i = 0; i < portCount && ready; ++i) {
        seekMs.push_back(0);
        ready = TimedSeek(ports[i], target, seekMs.back());
    }
    return ready ? Median(seekMs) : -1;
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

}  // namespace

int main(int argc, char** argv)
{
    pendula::SetProgramHeapPolicy();  // as the programs' main, before any thread starts
    int groupSeconds = 20;
    int portCount = 1;
    int height = 720;
    std::string coreList;
    std::string container = "mp4";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--group-seconds") == 0 && i + 1 < argc) {
            groupSeconds = std::max(8, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--cores") == 0 && i + 1 < argc) {
            coreList = argv[++i];
        } else if (std::strcmp(argv[i], "--container") == 0 && i + 1 < argc) {
            container = argv[++i];
        } else if (std::strcmp(argv[i], "--ports") == 0 && i + 1 < argc) {
            portCount = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--height") == 0 && i + 1 < argc) {
            height = std::atoi(argv[++i]) == 1080 ? 1080 : 720;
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
    if (!MakeClip(clip, container, groupSeconds, height)) {
        std::fprintf(stderr, "stepback_bench: cannot make the clip with ffmpeg\n");
        return 1;
    }
    const auto key = static_cast<uint32_t>(groupSeconds * kRate);
    std::printf("group_s=%d container=%s ports=%d height=%d%s%s\n", groupSeconds, container.c_str(),
                portCount, height, coreList.empty() ? "" : " pinned=", coreList.c_str());
    uint32_t decoded = kPastKey;
    std::vector<double> further;
    std::vector<double> resident;
    bench::PeerComparison first(
        {"ours_first_step_ms", "ffmpeg_group_decode_ms", "first_step_ratio_vs_ffmpeg"});
    const bool done = first.Run(
        [&] {
            const StepFigures figures = OurSteps(clip, key, portCount);
            decoded = std::max<uint32_t>(decoded, figures.decoded);
            std::printf(
                "first_step_ms_worst=%.0f further_steps_ms median=%.2f worst=%.2f "
                "rss_mb=%.0f\n",
                figures.worstFirstMs, Median(figures.furtherMs),
                figures.furtherMs.empty()
                    ? -1.0
                    : *std::max_element(figures.furtherMs.begin(), figures.furtherMs.end()),
                figures.residentMb);
            further.insert(further.end(), figures.furtherMs.begin(), figures.furtherMs.end());
            resident.push_back(figures.residentMb);
            return figures.firstMs;
        },
        [&] { return PeerMs(clip, key, decoded); }, bench::PeerComparison::kRounds,
        bench::PeerComparison::Order::Alternating);
    std::printf("pictures_decoded_by_first_step=%u\n", decoded);
    // A seek to the middle of the first group decodes from its key picture (0) to the target.
    const uint32_t middle = key / 2;
    bench::PeerComparison seek({"ours_seek_ms", "ffmpeg_seek_decode_ms", "seek_ratio_vs_ffmpeg"});
    const bool sought =
        seek.Run([&] { return OurSeeks(clip, key, middle, portCount); },
                 [&] { return PeerMs(clip, 0, middle + 1); }, bench::PeerComparison::kRounds,
                 bench::PeerComparison::Order::Alternating);
    std::printf("pictures_decoded_by_seek=%u\n", middle + 1);
    std::printf("further_step_ms_median=%.2f further_step_ms_worst=%.2f\n", Median(further),
                further.empty() ? -1.0 : *std::max_element(further.begin(), further.end()));
    std::printf("stepback_rss_mb=%.0f stepback_peak_rss_mb=%.0f\n", Median(resident),
                ResidentMb("VmHWM:"));
    std::filesystem::remove_all(dir);
    return done && sought ? 0 : 1;
}
