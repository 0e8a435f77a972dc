// CPU time of a host pulling a 4 Mbit/s H.264 + PCMA stream over interleaved TCP through the
// plug-in, against GStreamer's RTSP source pulling the same stream into fake sinks. Both sides do
// the same work: the RTSP session, receiving the interleaved packets of both media and handing
// each packet on whole, without depacketising, decoding or muxing (our host counts the packets
// the plug-in hands it; rtspsrc orders them in its jitter buffer and hands them to a fakesink).
// Both are child processes, each pulling its own run of one generated file from the
// gst-rtsp-server peer, taking turns. Each side's CPU time is read from /proc over the same
// window of the stream (from kWarmUpSeconds after the start to kTailSeconds before its end), so
// process start-up, the session set-up and the end weigh on neither side and both count the same
// pictures. The window covers threads that live through it: both sides receive on threads that
// do. Both sides' figures drift together with the machine's load by 10-20 % over a run, so each
// side runs five times by default, one turn each, and the medians are compared; --cores pins the
// benchmark, the peer server and both sides to the same cores.
// Run it from a Release tree (sanitizers distort the figure):
//   gorvik_bench [--seconds 60] [--rounds 5] [--cores LIST]
//     prints cpu_ratio_vs_gst_rtspsrc=<gorvik/rtspsrc, medians>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CorePinning.h"
#include "GorvikHost.h"
#include "GstRtspPeerProcess.h"
#include "PeerComparison.h"

namespace {

constexpr int kWarmUpSeconds = 5;
constexpr int kTailSeconds = 3;

// The time every thread of process pid has run so far, in seconds, from the scheduler's
// nanosecond counts (the clock-tick counts of /proc/PID/stat are too coarse for a receiver that
// spends a tenth of a second a minute); 0 when the process is gone.
double RunSeconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
        return 0;
    }
    unsigned long long totalNs = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        FILE* file = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
        unsigned long long ns = 0;
        if (file != nullptr && std::fscanf(file, "%llu", &ns) == 1) {
            totalNs += ns;
        }
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    closedir(dir);
    return static_cast<double>(totalNs) / 1e9;
}

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    const std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/'));
}

// The host side: pulls until the server ends the stream (or the limit), then closes.
int RunHost(const std::string& url, int seconds)
{
    testpeer::GorvikHost host;
    if (!host.Loaded()) {
        return 2;
    }
    auto stream = host.NewStream(url, TRANSMIT_TCP, 5000);
    stream->SetCountOnly(true);
    if (stream->Open() != 0) {
        return 3;
    }
    stream->WaitForMessage(std::chrono::seconds(seconds + 15));
    stream->Close();
    std::fprintf(stderr, "gorvik_bench: host received %zu packets\n", stream->MediaCount());
    return 0;
}

// An argument list from words separated by single spaces (no shell in between).
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t end = std::min(text.find(' ', pos), text.size());
        words.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

struct ChildRun {
    bool ok = false;               // ended by itself (with status 0 where that is asked)
    double windowCpuSeconds = -1;  // user + system within the window, -1 when not reached
};

// Whether a child's exit status decides whether its run counts.
enum class Exit { MustSucceed, Ignored };

// Runs args as a child (interrupted after limitSeconds); measures the CPU time it spends between
// windowFrom and windowTo seconds after its start when windowTo > windowFrom.
ChildRun RunChild(std::vector<std::string> args, int limitSeconds, int windowFrom = 0,
                  int windowTo = 0, Exit exit = Exit::MustSucceed)
{
    ChildRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        return run;
    }
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(limitSeconds);
    double cpuAtFrom = -1;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (windowTo > windowFrom) {
            if (cpuAtFrom < 0 && now >= start + std::chrono::seconds(windowFrom)) {
                cpuAtFrom = RunSeconds(pid);
            } else if (cpuAtFrom >= 0 && run.windowCpuSeconds < 0 &&
                       now >= start + std::chrono::seconds(windowTo)) {
                run.windowCpuSeconds = RunSeconds(pid) - cpuAtFrom;
            }
        }
        if (now > deadline) {
            kill(pid, SIGINT);  // gst-launch stops its pipeline on SIGINT
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.ok = WIFEXITED(status) && (exit == Exit::Ignored || WEXITSTATUS(status) == 0);
    if (!run.ok) {
        std::fprintf(stderr, "gorvik_bench: %s ended with status %d\n", args[0].c_str(), status);
    }
    return run;
}

// The CPU seconds a child spent in the measuring window of the stream, or -1 when it failed or
// ended before the window closed.
double CpuOfRun(const std::vector<std::string>& args, int streamSeconds, Exit exit)
{
    const ChildRun run =
        RunChild(args, streamSeconds + 30, kWarmUpSeconds, streamSeconds - kTailSeconds, exit);
    if (run.ok && run.windowCpuSeconds < 0) {
        std::fprintf(stderr, "gorvik_bench: %s ended before the measuring window closed\n",
                     args[0].c_str());
    }
    return run.ok ? run.windowCpuSeconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    int rounds = 5;
    std::string hostUrl;
    std::string coreList;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--host") == 0) {
            hostUrl = argv[i + 1];
        } else if (std::strcmp(argv[i], "--cores") == 0) {
            coreList = argv[i + 1];
        }
    }
    if (seconds <= kWarmUpSeconds + kTailSeconds || rounds < 1) {
        std::fprintf(stderr, "gorvik_bench: --seconds must be over %d, --rounds at least 1\n",
                     kWarmUpSeconds + kTailSeconds);
        return 1;
    }
    if (!coreList.empty() && !bench::PinToCores(bench::ParseCores(coreList))) {
        std::fprintf(stderr, "gorvik_bench: cannot pin to cores %s\n", coreList.c_str());
        return 1;
    }
    if (!coreList.empty()) {
        std::printf("pinned_cores=%s\n", coreList.c_str());
    }
    // NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread runs yet
    setenv("SUITE_BIN_DIR", ProgramFolder().c_str(), 0);
    if (!hostUrl.empty()) {
        return RunHost(hostUrl, seconds);
    }

    char dir[] = "/tmp/gorvikbenchXXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return 1;
    }
    const std::string media = std::string(dir) + "/stream.mkv";
    std::vector<std::string> make = Words(
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -f lavfi -i "
        "sine=frequency=440:sample_rate=8000 -c:v libx264 -preset ultrafast -b:v 4M -maxrate 4M "
        "-bufsize 4M -g 25 -c:a pcm_alaw -ac 1 -t");
    make.push_back(std::to_string(seconds));
    make.push_back(media);
    if (!RunChild(make, seconds * 10).ok) {
        std::fprintf(stderr, "gorvik_bench: cannot make %s\n", media.c_str());
        return 1;
    }
    int status = 1;
    {
        testpeer::GstRtspPeerProcess peer({"--file", media});
        if (peer.Port() == 0) {
            std::fprintf(stderr, "gorvik_bench: the peer did not start\n");
            return 1;
        }
        const std::string url = peer.Url();
        // Two fake sinks take the video and the audio pad. gst-launch ends with an error now and
        // then when the server closes the session at the end before the source's own teardown,
        // after the window: its status says nothing about the reception measured.
        std::vector<std::string> gst = {"gst-launch-1.0", "-q",    "rtspsrc", "location=" + url,
                                        "protocols=tcp",  "name=s"};
        for (const char* word : {"s.", "!", "fakesink", "s.", "!", "fakesink"}) {
            gst.emplace_back(word);
        }
        const std::vector<std::string> host = {argv[0], "--host", url, "--seconds",
                                               std::to_string(seconds)};
        bench::PeerComparison cpu(
            {"gorvik_cpu_seconds", "gst_rtspsrc_cpu_seconds", "cpu_ratio_vs_gst_rtspsrc"});
        status = cpu.Run([&] { return CpuOfRun(host, seconds, Exit::MustSucceed); },
                         [&] { return CpuOfRun(gst, seconds, Exit::Ignored); }, rounds)
                     ? 0
                     : 1;
    }
    std::remove(media.c_str());
    rmdir(dir);
    return status;
}
